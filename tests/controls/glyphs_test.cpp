// Every character the pages show is in the font atlas once the page texts are registered.
#include "controls/pages/glyphs.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "controls/recording.hpp"
#include "platform/ui/context.hpp"

namespace velmora {
namespace {

std::u32string code_points(std::string_view utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = length == 1 ? c : c & (0x7F >> length);
    for (int k = 1; k < length; ++k)
      cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out.push_back(cp);
    i += static_cast<std::size_t>(length);
  }
  return out;
}

TEST(PageGlyphsTest, EveryPageAndLogCharacterIsBaked) {
  const ui::Context before{};
  EXPECT_FALSE(before.has_glyph(U'閾'));  // outside the library's Japanese range
  register_page_glyphs();
  const ui::Context context{};
  for (const auto& texts : {page_texts(), log_texts()}) {
    for (std::string_view text : texts) {
      for (char32_t cp : code_points(text)) {
        EXPECT_TRUE(context.has_glyph(cp))
            << std::string(text) << " U+" << std::hex << static_cast<uint32_t>(cp);
      }
    }
  }
}

// The recording's lines of the system log are among the log texts, word for word: the atlas
// baked at start holds their characters, and the first such line costs no rebuild.
TEST(PageGlyphsTest, EveryRecordingLogTextIsALogTextBakedAtStart) {
  register_page_glyphs();
  const ui::Context context{};
  for (std::string_view text : kRecordingLogTexts) {
    EXPECT_NE(std::find(log_texts().begin(), log_texts().end(), text), log_texts().end())
        << "not among the log texts: " << text;
    for (char32_t cp : code_points(text)) {
      EXPECT_TRUE(context.has_glyph(cp))
          << std::string(text) << " U+" << std::hex << static_cast<uint32_t>(cp);
    }
  }
}

}  // namespace
}  // namespace velmora
