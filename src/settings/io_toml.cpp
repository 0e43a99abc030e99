// Reading "config.toml" with toml++ and writing it with a writer of our own, which keeps the
// keys in the file's fixed order.

#include "settings/io_toml.hpp"

#include <toml++/toml.h>
#include <charconv>
#include <cmath>
#include <limits>

#include "settings/config_file_os.hpp"
#include "settings/toml_nesting.hpp"

namespace velmora {
namespace {

// ---- reading ----------------------------------------------------------------------------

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

}  // namespace

ConfigResult<Settings> parse_config(std::string_view text) {
  if (const Nesting nesting = deepest_nesting(text); nesting.depth > kConfigDepthLimit) {
    return etw::err(ConfigError{"TOML nested " + std::to_string(nesting.depth) +
                                " levels deep at line " + std::to_string(nesting.line) +
                                ", deeper than the limit of " + std::to_string(kConfigDepthLimit)});
  }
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
  auto text = os::read_config_file();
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

etw::Result<void, ConfigError> write_config(const Settings& settings) {
  return os::replace_config_file(config_text(settings));
}

}  // namespace velmora
