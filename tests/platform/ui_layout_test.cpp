// Layout of the widget kinds the pages are built from.
#include <gtest/gtest.h>

#include "platform/ui/context.hpp"
#include "platform/ui/element.hpp"
#include "platform/ui/font.hpp"

namespace ui = velmora::ui;

namespace {

struct Msg {};
using El = ui::Element<Msg>;

class UiLayout : public ::testing::Test {
 protected:
  // One context serves the whole suite; the text is registered first because a context bakes the
  // registered texts' characters when it is made.
  static void SetUpTestSuite() {
    ui::add_glyphs("待機中");  // as the pages register the texts they show
    ui::Settings settings;
    settings.font.sizes = {10.0F};
    context_ = new ui::Context(settings);
  }
  // The suite owns the context through this raw pointer.
  static void TearDownTestSuite() { delete context_; }
  // Limits run from zero to `bounds`, so each test's bounds are the most room an element may take,
  // and fill lengths grow to them.
  static ui::Node lay_out(El element, ui::Size bounds) {
    return element.widget().layout(ui::Limits({0, 0}, bounds), *context_);
  }
  static inline ui::Context* context_ = nullptr;
};

ui::Space box(std::uint16_t w, std::uint16_t h) {
  return ui::Space(ui::Length::units(w), ui::Length::units(h));
}

}  // namespace

TEST_F(UiLayout, FillSpacesPushTheLastRowDownAndTheLastChildRight) {
  // The Main page's frame: a column of a top row, a filling space and a bottom row whose
  // filling space pushes its last child to the right edge.
  const ui::Node root = lay_out(
      ui::Container<Msg>(ui::Column<Msg>()
                             .push(ui::Row<Msg>().spacing(20).push(box(30, 14)).push(box(50, 20)))
                             .push(ui::Space::with_height(ui::Length::fill()))
                             .push(ui::Row<Msg>()
                                       .spacing(20)
                                       .push(box(40, 14))
                                       .push(ui::Space::with_width(ui::Length::fill()))
                                       .push(box(40, 14)))),
      {240, 120});
  EXPECT_EQ(root.size, (ui::Size{240, 120}));
  const ui::Node& column = root.children.at(0);
  const ui::Node& top = column.children.at(0);
  const ui::Node& bottom = column.children.at(2);
  // The second box starts after the first box's 30 and the row's spacing of 20.
  EXPECT_EQ(top.children.at(1).position, (ui::Point{50, 0}));
  // The top row is 20 tall and the bottom row 14, so the filling space takes 120 - 20 - 14 = 86
  // and the bottom row starts at 20 + 86.
  EXPECT_EQ(bottom.position, (ui::Point{0, 106}));
  EXPECT_EQ(bottom.size.width, 240);
  // 40 + 20 + fill + 20 + 40 = 240 gives the fill 120, so the last box starts at 40 + 20 + 120 +
  // 20.
  EXPECT_EQ(bottom.children.at(2).position, (ui::Point{200, 0}));
}

TEST_F(UiLayout, RowsSpaceAndAlignTheirChildren) {
  struct Case {
    const char* name;
    ui::Alignment align;
    float expected_y;
  };
  for (const Case& c :
       {Case{"start", ui::Alignment::Start, 0}, Case{"center", ui::Alignment::Center, 5},
        Case{"end", ui::Alignment::End, 10}}) {
    SCOPED_TRACE(c.name);
    const ui::Node row = lay_out(ui::Row<Msg>()
                                     .spacing(8)
                                     .padding(2)
                                     .align_items(c.align)
                                     .push(box(10, 20))
                                     .push(box(10, 10)),
                                 {240, 120});
    // Two boxes, the spacing and 2 of padding on each side: 10 + 8 + 10 + 4 wide, and the taller
    // box's 20 + 4 high.
    EXPECT_EQ(row.size, (ui::Size{10 + 8 + 10 + 4, 24}));
    // x is padding, first box and spacing; y places the 10-high box in the 20-high content: 0 at
    // the start, 5 centred, 10 at the end.
    EXPECT_EQ(row.children.at(1).position, (ui::Point{2 + 18, 2 + c.expected_y}));
  }
}

TEST_F(UiLayout, FillPortionsShareTheRest) {
  const ui::Node row = lay_out(ui::Row<Msg>()
                                   .width(ui::Length::fill())
                                   .push(box(40, 10))
                                   .push(ui::Space::with_width(ui::Length::fill_portion(1)))
                                   .push(ui::Space::with_width(ui::Length::fill_portion(3))),
                               {240, 120});
  // The row fills 240; after the 40-wide box, 200 remain, split 1 to 3 into 50 and 150, with no
  // spacing.
  EXPECT_EQ(row.children.at(1).size.width, 50);
  EXPECT_EQ(row.children.at(2).size.width, 150);
  EXPECT_EQ(row.children.at(2).position.x, 90);
}

TEST_F(UiLayout, ButtonsAndTextsFollowTheirSizesDownToZero) {
  // Scale 0: a text of size 0 takes no room; the button keeps only its padding.
  ui::ButtonState state;
  const ui::Node zero =
      lay_out(ui::Button<Msg>(state, ui::Text("待機中").size(0)).padding(2), {240, 120});
  // A text of size 0 is 0 by 0, which leaves only 2 + 2 of padding each way.
  EXPECT_EQ(zero.size, (ui::Size{4, 4}));
  const ui::Node ten =
      lay_out(ui::Button<Msg>(state, ui::Text("待機中").size(10)).padding(2), {240, 120});
  EXPECT_EQ(ten.size.height, 14);
  // Three characters, each close to the size wide, plus 4 of padding; the tolerance allows for
  // advances that are not exactly 10.
  EXPECT_NEAR(ten.size.width, 3 * 10 + 4, 1.0);
  EXPECT_EQ(ten.children.at(0).position, (ui::Point{2, 2}));
}

TEST_F(UiLayout, ContainersAlignTheirContent) {
  const ui::Node root = lay_out(ui::Container<Msg>(box(40, 20))
                                    .width(ui::Length::fill())
                                    .height(ui::Length::fill())
                                    .center_x()
                                    .align_y(ui::Alignment::End),
                                {240, 120});
  // Centred across: (240 - 40) / 2 = 100; at the end down: 120 - 20 = 100.
  EXPECT_EQ(root.children.at(0).position, (ui::Point{100, 100}));
}

TEST_F(UiLayout, ScrollableKeepsToTheWindowAndMakesRoomForItsBar) {
  ui::ScrollState scroll;
  const ui::Node tall = lay_out(
      ui::Scrollable<Msg>(
          scroll,
          ui::Column<Msg>().push(ui::Space::with_width(ui::Length::fill())).push(box(10, 360))),
      {240, 120});
  // Content 360 tall exceeds the 120 bounds, so the scrollable stays at them; the filling space
  // widens its content to 230, 10 short of 240, for the bar.
  EXPECT_EQ(tall.size, (ui::Size{240, 120}));
  EXPECT_EQ(tall.children.at(0).size, (ui::Size{230, 360}));
  const ui::Node shortish = lay_out(ui::Scrollable<Msg>(scroll, box(10, 60)), {240, 120});
  // Content that fits sizes the scrollable to itself, 10 by 60, with no room set aside for a bar.
  EXPECT_EQ(shortish.size, (ui::Size{10, 60}));
}
