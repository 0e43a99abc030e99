// A seeded random-mutation loop over valid settings files: whatever the text, the reader
// either fails with a one-line error (load_settings then gives the defaults) or returns a
// record whose every field is in range.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <string_view>

#include "settings/io_toml.hpp"

namespace velmora {
namespace {

// With the checks at the end, each outcome must occur more than 10,000 times in these 200,000
// inputs.
constexpr int kIterations = 200'000;

// Every input starts from one of these valid files. Between them they use basic, literal and
// multi-line strings, a hex integer, inf, a byte-order mark, inline tables, dotted keys, nested
// arrays and a date. This lets mutations begin from many kinds of syntax.
const std::string_view kSeeds[] = {
    "api = \"default\"\nprovider = \"default\"\nencode = \"UTF-8\"\n\n[fps_threshold]\n\n"
    "[graphics]\napi = \"default\"\nchart = \"default\"\nmsaa = 4\n",
    "api = \"dx12\"\nprovider = \"DXGI\"\nencode = \"UTF-8N\"\n\n[fps_threshold]\n"
    "upper = 144.5\nlower = 30\n\n[graphics]\napi = \"vulkan\"\nchart = \"gpu_spline\"\n"
    "msaa = 8\n",
    "# comment\nprovider = 'd3d9' # literal\n[graphics]\nchart = \"\"\"CPU_MESH\"\"\"\n"
    "msaa = 0x10\n[fps_threshold]\nupper = inf\nlower = 1e3\n",
    "\xEF\xBB\xBF"
    "fps_threshold = { upper = 60.0, lower = -5 }\ngraphics.msaa = 2\n"
    "graphics.chart = \"empty\"\nlist = [1, [2.5, \"x\"], { a = 1 }]\n[[array]]\nx = 1979-05-27\n",
};

// Pieces of TOML syntax, so mutations reach past the first token more often than random bytes.
const std::string_view kTokens[] = {
    "[",
    "]",
    "[[",
    "]]",
    "=",
    "\"",
    "'",
    "\"\"\"",
    "'''",
    "{",
    "}",
    ",",
    ".",
    "#",
    "\n",
    "\r\n",
    "\\",
    "\\u00e9",
    "\\U0001F600",
    "inf",
    "-inf",
    "nan",
    "+nan",
    "1e400",
    "-0.0",
    "0x",
    "0o7",
    "0b1",
    "_",
    "9223372036854775808",
    "-9223372036854775809",
    "true",
    "1979-05-27T07:32:00Z",
    "[graphics]",
    "[fps_threshold]",
    "msaa = ",
    "upper = ",
    "provider = ",
    "\xE2\x84\xAA",
    "\xC3\xA9",
    "\xE3\x81\x82",
    "\xC3\x28",
    "\xFF",
    std::string_view("\0", 1),
    "\t",
    " ",
};

// The same seed gives the same input sequence only with the same standard library, since
// uniform_int_distribution's output is not fixed across implementations.
class Mutator {
 public:
  explicit Mutator(uint32_t seed) : rng_(seed) {}

  // pick(4) is 0 to 3, so each input gets 1 to 4 mutations applied to a copy of the chosen seed.
  std::string next() {
    std::string text(kSeeds[pick(std::size(kSeeds))]);
    for (size_t n = 1 + pick(4); n > 0; --n)
      mutate(text);
    return text;
  }

 private:
  // The result is in [0, bound - 1]. Every caller passes a bound of at least 1.
  size_t pick(size_t bound) { return std::uniform_int_distribution<size_t>(0, bound - 1)(rng_); }

  void mutate(std::string& text) {
    // at may equal the size, which insert and resize accept. The cases that index the string check
    // at < size first.
    size_t at = pick(text.size() + 1);
    switch (pick(6)) {
      case 0:
        // Flips one of the byte's eight bits; for example, 'a' (0x61) with bit 1 flipped becomes
        // 'c' (0x63).
        if (at < text.size()) text[at] = static_cast<char>(text[at] ^ (1 << pick(8)));
        break;
      case 1:
        if (at < text.size()) text[at] = static_cast<char>(pick(256));
        break;
      case 2:
        text.insert(at, kTokens[pick(std::size(kTokens))]);
        break;
      case 3:
        // erase clamps the count to the bytes that remain, and at == size erases nothing.
        text.erase(at, pick(16));
        break;
      case 4:
        // Copies up to 31 bytes starting at at and inserts them at a second random position. This
        // duplicates headers, keys and quotes.
        if (at < text.size()) text.insert(pick(text.size() + 1), text.substr(at, pick(32)));
        break;
      case 5:
        // Cuts the text off at at, leaving files that end mid-token. When at == size, the text is
        // unchanged.
        text.resize(at);
        break;
    }
  }

  std::mt19937 rng_;
};

// An absent threshold counts as in range. A present one must be positive and finite, because the
// reader drops zero, negatives and nan and turns inf into the largest finite double.
bool threshold_in_range(const std::optional<double>& t) {
  return !t || (*t > 0.0 && std::isfinite(*t));
}

TEST(ReadConfigFuzzTest, MalformedInputsGiveAnErrorLineOrAValidRecord) {
  // A fixed seed makes any failure replay with the same input. PrintToString shows that input with
  // its bytes escaped.
  Mutator mutator(20240601);
  int records = 0;
  int errors = 0;
  for (int i = 0; i < kIterations; ++i) {
    std::string input = mutator.next();
    auto result = parse_config(input);
    if (!result.ok()) {
      // The error text must be non-empty and hold no line break, because load_settings writes it
      // as a single system-log line.
      const std::string& text = display(result.error());
      ASSERT_FALSE(text.empty()) << ::testing::PrintToString(input);
      ASSERT_EQ(text.find('\n'), std::string::npos) << ::testing::PrintToString(input);
      ++errors;
      continue;
    }
    const Settings& s = result.value();
    ASSERT_GE(s.msaa, 1u) << ::testing::PrintToString(input);
    ASSERT_TRUE(threshold_in_range(s.upper)) << ::testing::PrintToString(input);
    ASSERT_TRUE(threshold_in_range(s.lower)) << ::testing::PrintToString(input);
    // DwmCore is never a result of reading, even when the text names it.
    ASSERT_NE(s.provider, etw::Provider::DwmCore);
    // Comparing the underlying values checks that no enum field holds a value above its Default.
    ASSERT_LE(static_cast<uint8_t>(s.provider), static_cast<uint8_t>(etw::Provider::Default));
    ASSERT_LE(static_cast<uint8_t>(s.api), static_cast<uint8_t>(Backend::Default));
    ASSERT_LE(static_cast<uint8_t>(s.chart), static_cast<uint8_t>(Chart::Default));
    // The reader copies provider into previous_provider and never fills the target program.
    ASSERT_EQ(s.previous_provider, s.provider);
    ASSERT_EQ(s.target_program, TargetProgram{});
    ++records;
  }
  // Both outcomes must be common, or the loop is not exploring what it claims to.
  EXPECT_GT(records, kIterations / 20);
  EXPECT_GT(errors, kIterations / 20);
}

}  // namespace
}  // namespace velmora
