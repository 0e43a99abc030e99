// The style sheets' tables, state by state.
#include "controls/styles.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

constexpr ui::Color kWhite = ui::Color::white();
constexpr ui::Color kNone = ui::Color::transparent();
// The one colour shared by hover and press for every kind, made from bytes; a test below pins its
// float channels.
const ui::Color kHover = ui::Color::from_rgb8(103, 123, 196);

// Kinds 0 and 1 have their own base colours, while 2 and every other byte up to 255 fall back to
// the same red.
TEST(ButtonStyleTest, KindsGiveTheirBaseColourAnyOtherByteRed) {
  const struct {
    uint8_t kind;
    ui::Color base;
  } cases[] = {{0, {0.11F, 0.42F, 0.87F, 0.5F}},
               {1, {0.5F, 0.5F, 0.5F, 0.5F}},
               {2, {0.8F, 0.2F, 0.2F, 0.5F}},
               {3, {0.8F, 0.2F, 0.2F, 0.5F}},
               {255, {0.8F, 0.2F, 0.2F, 0.5F}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    const ButtonStyle style(c.kind);
    EXPECT_EQ(style.active(),
              (ui::ButtonAppearance{{1.0F, 1.0F}, c.base, 12.0F, 0.0F, kNone, kWhite}));
    // Hovered and pressed share one blue-grey for every kind; pressing adds a white border.
    EXPECT_EQ(style.hovered(),
              (ui::ButtonAppearance{{1.0F, 1.0F}, kHover, 12.0F, 0.0F, kNone, kWhite}));
    EXPECT_EQ(style.pressed(),
              (ui::ButtonAppearance{{1.0F, 1.0F}, kHover, 12.0F, 1.0F, kWhite, kWhite}));
    // Disabled keeps the base colour at alpha 0.25, half its active 0.5, drops the first pair to
    // zero and fades the text to half-transparent white.
    ui::Color faded = c.base;
    faded.a = 0.25F;
    EXPECT_EQ(
        style.disabled(),
        (ui::ButtonAppearance{{0.0F, 0.0F}, faded, 12.0F, 0.0F, kNone, {1.0F, 1.0F, 1.0F, 0.5F}}));
  }
}

// from_rgb8 divides each byte by 255 and sets alpha to 1; FLOAT_EQ allows the few units in the
// last place that the division may cost.
TEST(ButtonStyleTest, HoverColourIsTheNearestFloatsOfItsBytes) {
  EXPECT_FLOAT_EQ(kHover.r, 103.0F / 255.0F);
  EXPECT_FLOAT_EQ(kHover.g, 123.0F / 255.0F);
  EXPECT_FLOAT_EQ(kHover.b, 196.0F / 255.0F);
  EXPECT_EQ(kHover.a, 1.0F);
}

// The active and hovered fields differ only in the alpha of their black border, 0.6 at rest and
// 0.9 under the pointer, and the menu has its own 0.7.
TEST(PickListStyleTest, FieldBordersDifferOnlyInAlpha) {
  const PickListStyle style;
  const ui::Color grey = ui::Color::from_rgb8(47, 49, 54);
  EXPECT_EQ(style.active(),
            (ui::PickListAppearance{kWhite, kWhite, grey, 0.0F, 1.0F, {0, 0, 0, 0.6F}, 0.5F}));
  EXPECT_EQ(style.hovered(),
            (ui::PickListAppearance{kWhite, kWhite, grey, 0.0F, 1.0F, {0, 0, 0, 0.9F}, 0.5F}));
  EXPECT_EQ(style.menu(), (ui::PickListMenuAppearance{
                              kWhite, grey, 1.0F, {0, 0, 0, 0.7F}, kWhite, {0, 0, 0, 0.5F}}));
}

TEST(TextInputStyleTest, OnlyFocusAndHoverShowABorder) {
  const TextInputStyle style;
  const ui::Color grey = ui::Color::from_rgb8(64, 68, 75);
  const ui::Color cyan = ui::Color::from_rgb8(111, 255, 233);
  // At rest the border has width 0 and no colour; focus gives width 1 in full cyan, and hover the
  // same width in cyan at alpha 0.3.
  EXPECT_EQ(style.active(), (ui::TextInputAppearance{grey, 2.0F, 0.0F, kNone}));
  EXPECT_EQ(style.focused(), (ui::TextInputAppearance{grey, 2.0F, 1.0F, cyan}));
  EXPECT_EQ(style.hovered(),
            (ui::TextInputAppearance{grey, 2.0F, 1.0F, ui::Color::from_rgb8(111, 255, 233, 0.3F)}));
  EXPECT_EQ(style.placeholder_color(), (ui::Color{0.4F, 0.4F, 0.4F, 1.0F}));
  EXPECT_EQ(style.value_color(), kWhite);
  EXPECT_EQ(style.selection_color(), ui::Color::from_rgb8(114, 137, 218));
}

}  // namespace
}  // namespace velmora
