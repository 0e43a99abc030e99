// The embedded font and the glyphs baked from it.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string_view>
#include <vector>

#include "platform/ui/context.hpp"
#include "platform/ui/font.hpp"

namespace ui = velmora::ui;

namespace {

std::vector<char32_t> code_points(std::string_view utf8) {
  std::vector<char32_t> out;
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

// Texts the program shows: labels, log lines, console lines.
constexpr std::string_view program_texts[] = {"記録開始",
                                              "記録中",
                                              "待機中",
                                              "閾値",
                                              "上位閾値: ",
                                              "下位閾値: ",
                                              "数値を入力して下さい",
                                              "終了処理に入ります",
                                              "window: 初期化しました(12ms)",
                                              "設定を記録しました",
                                              "設定の記録に失敗しました: ",
                                              "上位閾値をSome(60.0)に設定しました",
                                              "記録中はproviderを変更できません",
                                              "記録中は測定対象を変更できません",
                                              "記録中はencodeを変更できません",
                                              "provider selected messageを送信しました",
                                              "game.exeを測定します",
                                              "1234: game.exeが終了しています",
                                              "API: vulkanを選択しました",
                                              "Encode: UTF-8Nを選択しました",
                                              "Provider: ",
                                              "Program: ",
                                              "Encode: ",
                                              "SysLog",
                                              "Config",
                                              "Main",
                                              "Save",
                                              "inf NaN 59.99 0 ",
                                              "exitcode 259"};

ui::Settings one_size() {
  ui::Settings s;
  s.font.sizes = {10.0F};
  return s;
}

}  // namespace

TEST(UiFont, EmbedsTheWholeFontFile) {
  std::ifstream file("/usr/share/fonts/opentype/ipaexfont-mincho/ipaexm.ttf", std::ios::binary);
  ASSERT_TRUE(file.good());
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
  const auto embedded = ui::embedded_font();
  ASSERT_EQ(embedded.size(), bytes.size());
  EXPECT_EQ(std::memcmp(embedded.data(), bytes.data(), bytes.size()), 0);
}

// One test, because the registry is process-wide: first without the program's texts, then with.
TEST(UiFont, RegisteredTextsAreBakedBesideLatinAndKana) {
  {
    const ui::Context plain(one_size());
    EXPECT_TRUE(plain.has_glyph(U'A'));
    EXPECT_TRUE(plain.has_glyph(U'é'));
    EXPECT_TRUE(plain.has_glyph(U'ま'));
    EXPECT_TRUE(plain.has_glyph(U'。'));
    // Kanji only as registered texts hold them.
    EXPECT_FALSE(plain.has_glyph(U'記'));
    EXPECT_FALSE(plain.has_glyph(U'閾'));
  }
  for (std::string_view text : program_texts)
    ui::add_glyphs(text);
  ui::add_glyphs(u8"①");  // the char8_t form
  const ui::Context context(one_size());
  for (std::string_view text : program_texts) {
    for (char32_t cp : code_points(text)) {
      EXPECT_TRUE(context.has_glyph(cp)) << text << " U+" << std::hex << static_cast<unsigned>(cp);
    }
  }
  EXPECT_TRUE(context.has_glyph(U'①'));
}

TEST(UiFont, AtlasIsBakedForEverySizeWithinTheTextureLimit) {
  ui::Settings settings;  // sizes 10, 20 and 40
  const ui::Context context(settings);
  const ui::AtlasImage atlas = context.atlas();
  EXPECT_GT(atlas.width, 0U);
  EXPECT_LE(atlas.width, 8192U);
  EXPECT_LE(atlas.height, 8192U);
  EXPECT_EQ(atlas.alpha.size(), std::size_t{atlas.width} * atlas.height);
}
