// The embedded font and the glyphs baked from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/context.hpp"
#include "platform/ui/font.hpp"
#include "platform/ui/program.hpp"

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

std::string utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// The CJK ideographs from `first` on, `count` code points (the font has about half of them),
// in lines of 40.
std::string ideographs(char32_t first, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += utf8(first + static_cast<char32_t>(i));
    if (i % 40 == 39) text += "\n";
  }
  return text;
}

// A page of white texts; a message puts others in their place.
struct Texts {
  using Message = std::vector<std::string>;
  std::vector<std::string> lines;
  ui::Command update(Message next) {
    lines = std::move(next);
    return ui::Command::none();
  }
  ui::Element<Message> view() {
    ui::Column<Message> column;
    for (const std::string& line : lines)
      column.push(ui::Text(line).size(10).color(ui::Color::white()));
    return column;
  }
};

struct Page {
  ui::Debug debug;
  ui::ProgramState<Texts> state;
  Page(ui::Context& context, std::vector<std::string> lines)
      : state(Texts{std::move(lines)}, {240.0F, 120.0F}, {-1.0F, -1.0F}, context, debug) {}
  void show(ui::Context& context, std::vector<std::string> lines) {
    state.queue_message(std::move(lines));
    update(context);
  }
  void update(ui::Context& context) {
    (void)state.update({240.0F, 120.0F}, {-1.0F, -1.0F}, context, ui::Clipboard{}, debug);
  }
};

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

// Texts drawn with characters outside the atlas: the atlas gains those the font has (at once,
// in one rebuild for the whole page), before the page is drawn; the others stay the font's
// missing-glyph mark. Drawing the same page again rebuilds nothing.
TEST(UiFont, ShownTextsBakeTheCharactersTheFontHasAndTheAtlasLacks) {
  struct Case {
    const char* name;
    std::vector<std::string> lines;
    int rebuilds;
    std::vector<char32_t> lacking;  // in the font, so in the atlas
  };
  const Case cases[] = {
      {"names and a system error in kanji",
       {"2377 原神.exe", "4242 Игра.exe", "アクセスが拒否されました。", "原神.exeを測定します"},
       1,
       {}},
      {"characters baked from the start", {"ゲーム.exe", "SysLog: Café"}, 0, {}},
      {"a character the font lacks", {"ก.exe"}, 0, {U'ก'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::Context context(one_size());
    const std::uint64_t start = context.atlas_generation();
    Page page(context, c.lines);
    EXPECT_EQ(context.atlas_generation() - start, std::uint64_t(c.rebuilds));
    for (const std::string& line : c.lines) {
      for (char32_t cp : code_points(line)) {
        const bool lacking = std::find(c.lacking.begin(), c.lacking.end(), cp) != c.lacking.end();
        EXPECT_EQ(context.has_glyph(cp), !lacking)
            << line << " U+" << std::hex << static_cast<unsigned>(cp);
      }
    }
    const std::uint64_t drawn = context.atlas_generation();
    page.update(context);  // nothing queued: drawn again as it is
    page.show(context, c.lines);
    EXPECT_EQ(context.atlas_generation(), drawn);
  }
}

// An atlas that would not fit even with the characters it starts with is refused.
TEST(UiFont, AContextRefusesAnAtlasLargerThanTheTextureLimit) {
  ui::Settings settings;  // sizes 10, 20 and 40
  settings.max_atlas_dimension = 256;
  EXPECT_THROW(ui::Context{settings}, std::runtime_error);
}

// A nearly full atlas given many new characters, more than the room it has left and fewer than
// its whole texture takes: it grows by those that fit, in the order they were met, and holds
// afterwards what an atlas given all of them at once holds; its own characters stay in it.
TEST(UiFont, ANearlyFullAtlasGrowsAsFarAsItHasRoomAndKeepsWhatItHolds) {
  ui::Settings settings;  // sizes 10, 20 and 40
  settings.max_atlas_dimension = 2048;
  constexpr char32_t first = 0x4E00;
  constexpr int flood = 6000;              // code points, far more kanji than the texture holds
  const ui::Context from_start(settings);  // with the kanji of any registered texts
  ui::Context at_once(settings);
  Page all(at_once, {ideographs(first, flood)});
  std::vector<char32_t> held;  // those the flood added
  for (char32_t c = first; c < first + flood; ++c) {
    if (at_once.has_glyph(c) && !from_start.has_glyph(c)) held.push_back(c);
  }
  ASSERT_GT(held.size(), 600U);
  ASSERT_LT(held.back(), first + flood - 1000);  // the texture was full before the flood's end

  // Room left for about 100 of them; then the next 1000 code points (about 500 kanji).
  const char32_t split = held[held.size() - 100];
  const int more = 1000;
  ui::Context step(settings);
  Page page(step, {ideographs(first, static_cast<int>(split - first))});
  EXPECT_TRUE(step.has_glyph(held[held.size() - 101]));
  EXPECT_FALSE(step.has_glyph(split));
  const std::uint64_t nearly_full = step.atlas_generation();
  page.show(step, {ideographs(split, more)});
  EXPECT_EQ(step.atlas_generation(), nearly_full + 1);
  const ui::AtlasImage atlas = step.atlas();
  EXPECT_LE(atlas.width, 2048U);
  EXPECT_LE(atlas.height, 2048U);
  EXPECT_TRUE(step.has_glyph(split));
  EXPECT_TRUE(step.has_glyph(held.back()));
  int differing = 0;
  for (char32_t c = first; c < split + more; ++c) {
    if (step.has_glyph(c) != at_once.has_glyph(c)) ++differing;
  }
  EXPECT_EQ(differing, 0);
  EXPECT_TRUE(step.has_glyph(U'A'));
  EXPECT_TRUE(step.has_glyph(U'ま'));
}

// A flood of distinct kanji: the atlas takes as many as its largest texture holds at the sizes
// in use, then stays as it is; later characters are drawn as the missing-glyph mark.
TEST(UiFont, AtlasGrowsWithinTheTextureLimitAndThenStays) {
  ui::Settings settings;  // sizes 10, 20 and 40
  settings.max_atlas_dimension = 2048;
  ui::Context context(settings);
  Page page(context, {ideographs(0x4E00, 20000)});
  const ui::AtlasImage atlas = context.atlas();
  EXPECT_LE(atlas.width, 2048U);
  EXPECT_LE(atlas.height, 2048U);
  EXPECT_EQ(atlas.alpha.size(), std::size_t{atlas.width} * atlas.height);
  EXPECT_TRUE(context.has_glyph(U'一'));   // U+4E00, the first of them
  EXPECT_FALSE(context.has_glyph(U'龍'));  // U+9F8D, near the last
  const std::uint64_t full = context.atlas_generation();
  page.show(context, {"原神.exe", ideographs(0x9000, 500)});
  EXPECT_EQ(context.atlas_generation(), full);
  EXPECT_FALSE(context.has_glyph(U'神'));
  // Both are the font's: an atlas with room bakes them.
  ui::Context roomy(settings);
  Page other(roomy, {"神龍"});
  EXPECT_TRUE(roomy.has_glyph(U'神'));
  EXPECT_TRUE(roomy.has_glyph(U'龍'));
}
