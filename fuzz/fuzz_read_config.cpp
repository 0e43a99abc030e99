// libFuzzer entry for the settings reader: any text gives a one-line error or a record whose
// every field is in range.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "settings/io_toml.hpp"

namespace {

bool threshold_in_range(const std::optional<double>& t) {
  return !t || (*t > 0.0 && std::isfinite(*t));
}

bool record_in_range(const velmora::Settings& s) {
  using velmora::Backend;
  using velmora::Chart;
  return s.msaa >= 1 && threshold_in_range(s.upper) && threshold_in_range(s.lower) &&
         s.provider != etw::Provider::DwmCore && s.provider <= etw::Provider::Default &&
         s.api <= Backend::Default && s.chart <= Chart::Default &&
         s.previous_provider == s.provider && s.target_program == velmora::TargetProgram{};
}

// toml++ 3.3.0 reaches __builtin_unreachable() when it asks whether a character of
// U+00A1..U+0499, U+2C5E..U+3057 or U+FB26..U+FEFE is whitespace (its generated
// is_non_ascii_horizontal_whitespace). The shipped library, built without that check, answers
// "no", which is right; the instrumented headers here would stop on the library's fault every
// time, so inputs with such characters are skipped.
bool hits_known_parser_fault(std::string_view text) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    char32_t c = 0;
    if ((byte(i) & 0xE0) == 0xC0) {
      c = static_cast<char32_t>(((byte(i) & 0x1Fu) << 6) | (byte(i + 1) & 0x3Fu));
    } else if ((byte(i) & 0xF0) == 0xE0 && i + 2 < text.size()) {
      c = static_cast<char32_t>(((byte(i) & 0x0Fu) << 12) | ((byte(i + 1) & 0x3Fu) << 6) |
                                (byte(i + 2) & 0x3Fu));
    }
    if ((c >= 0xA1 && c <= 0x499) || (c >= 0x2C5E && c <= 0x3057 && c != 0x3000) ||
        (c >= 0xFB26 && c <= 0xFEFE)) {
      return true;
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  if (hits_known_parser_fault(input)) return 0;
  auto result = velmora::parse_config(input);
  if (result.ok()) {
    if (!record_in_range(result.value())) __builtin_trap();
  } else {
    std::string_view text = display(result.error());
    if (text.empty() || text.find('\n') != std::string_view::npos) __builtin_trap();
  }
  return 0;
}
