// The program state: update order, widget messages from window input, layout of the pages' kind
// of trees. No GPU: the toolkit's context lays out and records triangles only.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/context.hpp"
#include "platform/ui/program.hpp"

namespace ui = velmora::ui;

namespace {

struct Pressed {
  int button;
};
struct Edited {
  std::string text;
};
struct Submitted {};
struct Picked {
  int value;
};
struct Queued {
  int n;
};
using Msg = std::variant<Pressed, Edited, Submitted, Picked, Queued>;

std::string describe(const Msg& m) {
  struct V {
    std::string operator()(const Pressed& p) const { return "Pressed " + std::to_string(p.button); }
    std::string operator()(const Edited& e) const { return "Edited " + e.text; }
    std::string operator()(const Submitted&) const { return "Submitted"; }
    std::string operator()(const Picked& p) const { return "Picked " + std::to_string(p.value); }
    std::string operator()(const Queued& q) const { return "Queued " + std::to_string(q.n); }
  };
  return std::visit(V{}, m);
}

// A small page: two buttons in a row at the top, a text input and a pick list below.
struct Page {
  using Message = Msg;
  std::vector<std::string>* log;
  int* views;
  ui::ButtonState first, second;
  ui::TextInputState input;
  ui::PickListState list;
  std::string value = "12";
  int selected = 8;  // the middle option, so that the selected row is not the first

  ui::Command update(Message m) {
    log->push_back(describe(m));
    if (auto* e = std::get_if<Edited>(&m)) value = e->text;
    return ui::Command::none();
  }
  ui::Element<Message> view() {
    ++*views;
    return ui::Column<Msg>()
        .push(ui::Row<Msg>()
                  .push(ui::Button<Msg>(first, ui::Text("SysLog").size(10))
                            .padding(2)
                            .on_press(Pressed{1}))
                  .push(ui::Space::with_width(ui::Length::fill()))
                  .push(ui::Button<Msg>(second, ui::Text("Config").size(10))
                            .padding(2)
                            .on_press(Pressed{2})))
        .push(ui::TextInput<Msg>(input, "数値を入力して下さい", value,
                                 [](std::string t) { return Msg{Edited{std::move(t)}}; })
                  .size(10)
                  .padding(2)
                  .on_submit(Submitted{}))
        .push(ui::PickList<int, Msg>(
                  list, {7, 8, 9}, selected, [](int v) { return Msg{Picked{v}}; },
                  [](const int& v) { return std::to_string(v); })
                  .text_size(10))
        .width(ui::Length::fill());
  }
};

ui::Settings small_font() {
  ui::Settings s;
  s.font.sizes = {10.0F, 20.0F};
  return s;
}

class ProgramStateTest : public ::testing::Test {
 protected:
  ProgramStateTest()
      : state_(Page{&log_, &views_, {}, {}, {}, {}}, bounds_, {-1, -1}, context_, debug_) {}

  void update() { state_.update(bounds_, cursor_, context_, clipboard_, debug_); }
  void click(ui::Point at) {
    cursor_ = at;
    state_.queue_event(ui::CursorMoved{at});
    state_.queue_event(ui::ButtonPressed{ui::MouseButton::Left});
    state_.queue_event(ui::ButtonReleased{ui::MouseButton::Left});
  }
  void type(const std::string& text) { state_.queue_event(ui::TextReceived{text}); }
  void key(ui::KeyCode k) {
    state_.queue_event(ui::KeyPressed{k, {}});
    state_.queue_event(ui::KeyReleased{k, {}});
  }

  // One context a test, so that no click of one test makes a double click in the next.
  ui::Context context_{small_font()};
  std::vector<std::string> log_;
  int views_ = 0;
  ui::Size bounds_{240, 120};
  ui::Point cursor_{-1, -1};
  ui::Debug debug_;
  ui::Clipboard clipboard_;
  ui::ProgramState<Page> state_;
};

}  // namespace

TEST_F(ProgramStateTest, QueuedMessagesRunInOrderThenTheViewIsRebuilt) {
  EXPECT_TRUE(state_.is_queue_empty());
  EXPECT_FALSE(state_.primitive().empty());  // the first view is laid out and drawn at once
  const int views_before = views_;
  state_.queue_message(Queued{1});
  state_.queue_message(Queued{2});
  EXPECT_FALSE(state_.is_queue_empty());
  update();
  EXPECT_EQ(log_, (std::vector<std::string>{"Queued 1", "Queued 2"}));
  EXPECT_TRUE(state_.is_queue_empty());
  EXPECT_EQ(views_, views_before + 1);
}

TEST_F(ProgramStateTest, AnUpdateWithNothingQueuedRunsNoMessageAndKeepsTheView) {
  const int views_before = views_;
  update();
  EXPECT_TRUE(log_.empty());
  EXPECT_EQ(views_, views_before);
}

TEST_F(ProgramStateTest, ClickInOneBatchPressesTheButtonUnderTheCursor) {
  // "SysLog" sits at the top left; "Config" is pushed to the right edge by the fill space.
  click({5, 5});
  update();
  EXPECT_EQ(log_, (std::vector<std::string>{"Pressed 1"}));
  log_.clear();
  click({235, 5});
  update();
  EXPECT_EQ(log_, (std::vector<std::string>{"Pressed 2"}));
}

TEST_F(ProgramStateTest, NativeEventsComeBeforeTheirMessagesInOneUpdate) {
  // The shell queues each event twice: once for the widgets, once as a message. Messages
  // already waiting run first, the widgets' messages after them.
  state_.queue_message(Queued{1});
  click({5, 5});
  state_.queue_message(Queued{2});
  update();
  EXPECT_EQ(log_, (std::vector<std::string>{"Queued 1", "Queued 2", "Pressed 1"}));
}

TEST_F(ProgramStateTest, PressAndReleaseOutsideDoesNotPress) {
  cursor_ = {5, 5};
  state_.queue_event(ui::CursorMoved{{5, 5}});
  state_.queue_event(ui::ButtonPressed{ui::MouseButton::Left});
  state_.queue_event(ui::CursorMoved{{120, 60}});
  state_.queue_event(ui::ButtonReleased{ui::MouseButton::Left});
  cursor_ = {120, 60};
  update();
  EXPECT_TRUE(log_.empty());
  // A right click is not a press either.
  state_.queue_event(ui::CursorMoved{{5, 5}});
  state_.queue_event(ui::ButtonPressed{ui::MouseButton::Right});
  state_.queue_event(ui::ButtonReleased{ui::MouseButton::Right});
  update();
  EXPECT_TRUE(log_.empty());
}

TEST_F(ProgramStateTest, TextInputEditsAndSubmits) {
  // The input is the second child of the column: below the buttons' row (10 + 2 * 2 high).
  click({100, 20});
  update();
  type("5");
  update();
  ASSERT_EQ(log_, (std::vector<std::string>{"Edited 125"}));
  EXPECT_EQ(state_.program().value, "125");
  key(ui::KeyCode::Backspace);
  key(ui::KeyCode::Backspace);
  update();
  key(ui::KeyCode::Enter);
  update();
  EXPECT_EQ(log_, (std::vector<std::string>{"Edited 125", "Edited 12", "Edited 1", "Submitted"}));
  EXPECT_FALSE(state_.program().input.is_focused());
}

TEST_F(ProgramStateTest, RepeatedKeyPressesCountEachTime) {
  click({100, 20});
  update();
  state_.queue_event(ui::KeyPressed{ui::KeyCode::Backspace, {}});
  state_.queue_event(ui::KeyPressed{ui::KeyCode::Backspace, {}});  // the shell's key repeat
  state_.queue_event(ui::KeyReleased{ui::KeyCode::Backspace, {}});
  update();
  EXPECT_EQ(log_, (std::vector<std::string>{"Edited 1", "Edited "}));
}

TEST_F(ProgramStateTest, PickListOpensAndEmitsThePickedOption) {
  // The list is below the input (10 + 2 * 2 high), its rows 10 + 5 * 2 high.
  click({10, 40});
  update();
  EXPECT_TRUE(state_.program().list.is_open());
  EXPECT_TRUE(log_.empty());
  click({10, 45 + 20 + 20 + 5});  // the third row
  update();
  EXPECT_EQ(log_, (std::vector<std::string>{"Picked 9"}));
  EXPECT_FALSE(state_.program().list.is_open());
}

TEST_F(ProgramStateTest, OpenMenuStartsOnTheSelectedRowThenFollowsTheMouse) {
  const ui::Color c = ui::DefaultPickListStyle{}.menu().selected_background;
  const auto byte = [](float v) { return static_cast<std::uint32_t>(v * 255.0F + 0.5F); };
  const std::uint32_t highlight =
      byte(c.r) | byte(c.g) << 8 | byte(c.b) << 16 | byte(c.a) << 24;  // RGBA8, red lowest
  // The highlight is one filled quad over a row: its top and bottom edges.
  const auto highlight_edges = [&] {
    std::vector<float> edges;
    for (const auto& v : state_.primitive().vertices) {
      if (v.color != highlight) continue;
      if (std::find(edges.begin(), edges.end(), v.y) == edges.end()) edges.push_back(v.y);
    }
    std::sort(edges.begin(), edges.end());
    return edges;
  };
  click({10, 40});
  update();
  ASSERT_TRUE(state_.program().list.is_open());
  EXPECT_EQ(state_.program().list.hovered_option(), 1u);  // 8, the selection
  const std::vector<float> selected = highlight_edges();
  ASSERT_EQ(selected.size(), 2u);
  EXPECT_FLOAT_EQ(selected[1] - selected[0], 20.0F);  // one row of 10 + 5 * 2
  const auto hover = [&](float y) {
    cursor_ = {10, y};
    state_.queue_event(ui::CursorMoved{cursor_});
    update();
  };
  hover(selected[0] - 10.0F);  // the row above it is the menu's first
  EXPECT_EQ(state_.program().list.hovered_option(), 0u);
  EXPECT_EQ(highlight_edges(), (std::vector<float>{selected[0] - 20.0F, selected[0]}));
  hover(selected[1] + 10.0F);  // the third row
  EXPECT_EQ(state_.program().list.hovered_option(), 2u);
  EXPECT_EQ(highlight_edges(), (std::vector<float>{selected[1], selected[1] + 20.0F}));
}

TEST_F(ProgramStateTest, CursorOverAButtonAsksForThePointer) {
  cursor_ = {5, 5};
  state_.queue_event(ui::CursorMoved{{5, 5}});
  update();
  EXPECT_EQ(state_.mouse_interaction(), ui::MouseInteraction::Pointer);
  cursor_ = {100, 20};
  state_.queue_event(ui::CursorMoved{{100, 20}});
  update();
  EXPECT_EQ(state_.mouse_interaction(), ui::MouseInteraction::Text);
  state_.queue_event(ui::CursorLeft{});
  update();
  EXPECT_EQ(state_.mouse_interaction(), ui::MouseInteraction::Idle);
}

namespace {

struct LongLog {
  using Message = Msg;
  ui::ScrollState scroll;
  ui::Command update(Message) { return {}; }
  ui::Element<Message> view() {
    return ui::Scrollable<Msg>(
        scroll, ui::Column<Msg>().push(ui::Space(ui::Length::fill(), ui::Length::units(600))));
  }
};

}  // namespace

TEST(ProgramStateScroll, WheelOverTheAreaScrollsAndTheStateKeepsTheOffset) {
  ui::Context context(small_font());
  ui::Debug debug;
  ui::ProgramState<LongLog> state(LongLog{}, {240, 120}, {-1, -1}, context, debug);
  state.queue_event(ui::CursorMoved{{100, 60}});
  state.update({240, 120}, {100, 60}, context, ui::Clipboard{}, debug);
  state.queue_event(ui::WheelScrolled{0, -3});
  state.update({240, 120}, {100, 60}, context, ui::Clipboard{}, debug);
  const float scrolled = state.program().scroll.offset();
  EXPECT_GT(scrolled, 0.0F);
  EXPECT_LE(scrolled, 600.0F - 120.0F);
  state.program().scroll.scroll_to(10000.0F);  // clamped to the end
  state.update({240, 120}, {100, 60}, context, ui::Clipboard{}, debug);
  EXPECT_FLOAT_EQ(state.program().scroll.offset(), 600.0F - 120.0F);
}
