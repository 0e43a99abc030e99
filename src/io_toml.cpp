// Reading "config.toml" with toml++ and writing it with a writer of our own, which keeps the
// keys in the file's fixed order.

#include "io_toml.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <toml++/toml.h>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <limits>
#include <system_error>

namespace velmora {
namespace {

ConfigError os_error(int code) {
  return {std::generic_category().message(code)};
}

// ---- reading ----------------------------------------------------------------------------

ConfigResult<std::string> read_whole_file(const char* path) {
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return etw::err(os_error(errno));
  std::string text;
  char chunk[4096];
  for (;;) {
    ssize_t n = ::read(fd, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int code = errno;
      ::close(fd);
      return etw::err(os_error(code));
    }
    if (n == 0) break;
    text.append(chunk, static_cast<size_t>(n));
  }
  ::close(fd);
  return text;
}

// Whether `value`, lower-cased, equals the ASCII lower-case `name`. Of all non-ASCII
// characters only the Kelvin sign (U+212A) lower-cases to an ASCII letter, 'k'; any other
// one can never match.
bool lowercase_equals(std::string_view value, std::string_view name) {
  constexpr std::string_view kKelvin = "\xE2\x84\xAA";
  size_t i = 0;
  for (char want : name) {
    if (i >= value.size()) return false;
    if (value.substr(i, kKelvin.size()) == kKelvin) {
      if (want != 'k') return false;
      i += kKelvin.size();
      continue;
    }
    unsigned char c = static_cast<unsigned char>(value[i]);
    if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
    if (c != static_cast<unsigned char>(want)) return false;
    ++i;
  }
  return i == value.size();
}

// The parser quotes the text it stumbled on, line breaks included; the system log takes the
// message as one line.
std::string one_line(std::string_view message) {
  std::string out;
  for (char c : message) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else {
      out += c;
    }
  }
  return out;
}

const std::string* string_at(const toml::table& table, std::string_view key) {
  const toml::node* node = table.get(key);
  if (node == nullptr) return nullptr;
  const auto* value = node->as_string();
  return value ? &value->get() : nullptr;
}

etw::Provider read_provider(const toml::table& doc) {
  using etw::Provider;
  const std::string* s = string_at(doc, "provider");
  if (s == nullptr) return Provider::Default;
  for (Provider p : {Provider::D3D9, Provider::DXGKRNL, Provider::DXGI}) {
    if (lowercase_equals(*s, etw::name(p))) return p;
  }
  return Provider::Default;
}

Encode read_encode(const toml::table& doc) {
  const std::string* s = string_at(doc, "encode");
  if (s == nullptr) return Encode::Utf8;
  // "utf-8n" is what the writer saves; accepting it keeps a saved choice.
  return lowercase_equals(*s, "utf8n") || lowercase_equals(*s, "utf-8n") ? Encode::Utf8N
                                                                         : Encode::Utf8;
}

Backend read_backend(const toml::table& graphics) {
  const std::string* s = string_at(graphics, "api");
  if (s == nullptr) return Backend::Default;
  for (Backend b : {Backend::Vulkan, Backend::Dx11, Backend::Dx12}) {
    if (lowercase_equals(*s, name(b))) return b;
  }
  return Backend::Default;
}

Chart read_chart(const toml::table& graphics) {
  const std::string* s = string_at(graphics, "chart");
  if (s == nullptr) return Chart::Default;
  for (uint8_t v = 0; v < static_cast<uint8_t>(Chart::Default); ++v) {
    auto chart = static_cast<Chart>(v);
    if (lowercase_equals(*s, name(chart))) return chart;
  }
  // The reader's own name for 6, beside the writer's "gpu_spline_with_barpoly" matched above.
  if (lowercase_equals(*s, "gpu_spline_with_cpu_barpoly")) return Chart::GpuSplineWithCpuBarPoly;
  return Chart::Default;
}

uint32_t read_msaa(const toml::table& graphics) {
  constexpr uint32_t kDefault = 4;
  const toml::node* node = graphics.get("msaa");
  const auto* value = node ? node->as_integer() : nullptr;
  if (value == nullptr) return kDefault;
  int64_t n = value->get();
  // A count that does not fit in 32 bits is out of range like 0 is.
  if (n < 1 || n > std::numeric_limits<uint32_t>::max()) return kDefault;
  return static_cast<uint32_t>(n);
}

std::optional<double> read_threshold(const toml::table& thresholds, std::string_view key) {
  const toml::node* node = thresholds.get(key);
  if (node == nullptr) return std::nullopt;
  if (const auto* i = node->as_integer()) {
    if (i->get() > 0) return static_cast<double>(i->get());
    return std::nullopt;
  }
  if (const auto* f = node->as_floating_point()) {
    double v = f->get();
    if (!(v > 0.0)) return std::nullopt;  // also not-a-number
    return std::min(v, std::numeric_limits<double>::max());
  }
  return std::nullopt;
}

const toml::table& table_or_empty(const toml::table& doc, std::string_view key) {
  static const toml::table kEmpty;
  const toml::node* node = doc.get(key);
  const toml::table* table = node ? node->as_table() : nullptr;
  return table ? *table : kEmpty;
}

// ---- writing ----------------------------------------------------------------------------

// Shortest text that reads back as the same value; whole numbers get ".0" so that TOML
// reads a float, infinities and not-a-number use TOML's inf and nan.
std::string toml_float(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  std::string text(buf, end);
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

// Every string the file holds is one of our own ASCII names, so no escapes are needed.
void put_string(std::string& out, std::string_view key, std::string_view value) {
  out.append(key).append(" = \"").append(value).append("\"\n");
}

long write_some(int fd, std::string_view bytes) {
  return ::write(fd, bytes.data(), bytes.size());
}

// Writes all of `text`, retrying short writes; or why not. A write that takes no byte sets no
// error number, so it has a reason of its own.
std::optional<ConfigError> write_all(int fd, std::string_view text, const ConfigFileCalls& calls) {
  while (!text.empty()) {
    long n = calls.write_some(fd, text);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return os_error(errno);
    if (n == 0) return ConfigError{"write accepted no byte"};
    text.remove_prefix(static_cast<size_t>(n));
  }
  return std::nullopt;
}

struct TempFile {
  int fd = -1;
  std::filesystem::path path;
};

// The file a save goes to: "config.toml", or where its symbolic links lead, so that the link
// stays a link. A relative link target is taken from the link's own folder.
ConfigResult<std::filesystem::path> save_target() {
  std::filesystem::path path = kConfigFile;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
      if (errno == ENOENT) return path;
      return etw::err(os_error(errno));
    }
    if (!S_ISLNK(info.st_mode)) return path;
    std::error_code ec;
    std::filesystem::path target = std::filesystem::read_symlink(path, ec);
    if (ec) return etw::err(ConfigError{ec.message()});
    path = target.is_absolute() ? target : path.parent_path() / target;
  }
  return etw::err(os_error(ELOOP));
}

// A new file beside `target`, made with O_EXCL so it is never someone else's; or the error
// number.
etw::Result<TempFile, int> create_temp_file(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path path = target;
    path.replace_filename("." + target.filename().string() + "." + std::to_string(::getpid()) +
                          "." + std::to_string(counter++) + ".tmp");
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return TempFile{fd, std::move(path)};
    if (errno != EEXIST) return etw::err(errno);
  }
  return etw::err(EEXIST);
}

// Fails with the reason when an existing file must not be replaced. The mode bits are checked
// as well as the caller's access, because a privileged caller passes the access check for any
// file while a file without write bits is meant to be read-only.
std::optional<int> replace_refused(const std::filesystem::path& path, const struct stat& target) {
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return errno;
  if ((target.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return EACCES;
  return std::nullopt;
}

// Fills the temporary file and flushes it to disk; it takes the old file's mode.
std::optional<ConfigError> fill_temp_file(const TempFile& temp, std::string_view text,
                                          const struct stat* target, const ConfigFileCalls& calls) {
  if (target != nullptr && ::fchmod(temp.fd, target->st_mode & 07777) != 0) return os_error(errno);
  if (auto failure = write_all(temp.fd, text, calls)) return failure;
  if (::fsync(temp.fd) != 0) return os_error(errno);
  return std::nullopt;
}

// For a writable file in a folder that takes no new files: the text replaces the content
// where it is. A failed write can leave the file cut short, so this is the last resort.
etw::Result<void, ConfigError> write_in_place(const std::filesystem::path& path,
                                              std::string_view text, const ConfigFileCalls& calls) {
  int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0) return etw::err(os_error(errno));
  std::optional<ConfigError> failure = write_all(fd, text, calls);
  if (!failure && ::fsync(fd) != 0) failure = os_error(errno);
  if (::close(fd) != 0 && !failure) failure = os_error(errno);
  if (failure) return etw::err(*failure);
  return {};
}

// Only a refusal to make the file makes writing in place worth it; on a full disk it would cut
// the old file short.
bool refused(int code) {
  return code == EACCES || code == EPERM;
}

}  // namespace

ConfigResult<Settings> parse_config(std::string_view text) {
  toml::table doc;
  try {
    doc = toml::parse(text);
  } catch (const toml::parse_error& e) {
    const auto& at = e.source().begin;
    return etw::err(ConfigError{"TOML parse error at line " + std::to_string(at.line) +
                                ", column " + std::to_string(at.column) + ": " +
                                one_line(e.description())});
  }
  Settings s;
  s.provider = read_provider(doc);
  s.encode = read_encode(doc);
  const toml::table& graphics = table_or_empty(doc, "graphics");
  s.api = read_backend(graphics);
  s.chart = read_chart(graphics);
  s.msaa = read_msaa(graphics);
  const toml::table& thresholds = table_or_empty(doc, "fps_threshold");
  s.upper = read_threshold(thresholds, "upper");
  s.lower = read_threshold(thresholds, "lower");
  s.previous_provider = s.provider;
  return s;
}

ConfigResult<Settings> read_config() {
  auto text = read_whole_file(kConfigFile);
  if (!text) return etw::err(text.error());
  return parse_config(text.value());
}

Settings load_settings(const etw::SysLog& log) {
  auto settings = read_config();
  if (settings) return std::move(settings.value());
  etw::log_line(*log, display(settings.error()));
  return Settings{};
}

std::string config_text(const Settings& s) {
  std::string out;
  put_string(out, "api", name(s.api));
  put_string(out, "provider", etw::name(s.provider));
  put_string(out, "encode", name(s.encode));
  out += "\n[fps_threshold]\n";
  if (s.upper) out += "upper = " + toml_float(*s.upper) + "\n";
  if (s.lower) out += "lower = " + toml_float(*s.lower) + "\n";
  out += "\n[graphics]\n";
  put_string(out, "api", name(s.api));
  put_string(out, "chart", name(s.chart));
  out += "msaa = " + std::to_string(s.msaa) + "\n";
  return out;
}

ConfigFileCalls system_config_file_calls() {
  return {.write_some = write_some};
}

etw::Result<void, ConfigError> write_config(const Settings& settings,
                                            const ConfigFileCalls& calls) {
  auto target = save_target();
  if (!target) return etw::err(target.error());
  const std::filesystem::path& path = target.value();
  struct stat info {};
  bool exists = ::stat(path.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) return etw::err(os_error(errno));
  const std::string text = config_text(settings);

  auto temp = create_temp_file(path);
  if (!temp) {
    if (exists && refused(temp.error()) && !replace_refused(path, info)) {
      return write_in_place(path, text, calls);
    }
    return etw::err(os_error(temp.error()));
  }
  std::optional<ConfigError> failure =
      fill_temp_file(temp.value(), text, exists ? &info : nullptr, calls);
  if (::close(temp.value().fd) != 0 && !failure) failure = os_error(errno);
  if (!failure && exists) {
    if (auto code = replace_refused(path, info)) failure = os_error(*code);
  }
  if (!failure && ::rename(temp.value().path.c_str(), path.c_str()) != 0) failure = os_error(errno);
  if (failure) {
    ::unlink(temp.value().path.c_str());
    return etw::err(*failure);
  }
  return {};
}

}  // namespace velmora
