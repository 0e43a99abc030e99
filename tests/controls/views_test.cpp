// The Main and SysLog pages: their texts, sizes and spacings at several scales, the filler
// below the log, the record button's label and style.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "controls/pages/page_views.hpp"
#include "controls/styles.hpp"
#include "recording_frame.hpp"

namespace velmora {
namespace {

using testing::RecordingFrame;

// Reads the style stored with a drawn button as a number, so tests can compare it with the
// ButtonStyle values.
uint8_t kind_of(const testing::DrawnButton& button) {
  return button.kind.value();
}

// Right edge of a rectangle, used to check the gaps between neighbouring items.
float right(const ui::Rectangle& r) {
  return r.x + r.width;
}

class PageViewsTest : public ::testing::Test {
 protected:
  // Builds the Main page from the fixture's state at the given scale, lays it out in the bounds
  // (240 by 120 unless given) and returns what was drawn. Each call starts a new frame, so one
  // test can compare two runs.
  RecordingFrame run_main(float scale, ui::Size bounds = {240.0F, 120.0F}) {
    ui::Element<Message> tree = main_page_view(main, scale);
    RecordingFrame frame;
    testing::run_tree(tree, testing::shared_context(), bounds, frame);
    return frame;
  }
  // Lays the SysLog page out in a box 240 wide and exactly as tall as the height handed to the
  // view, so the view's height and the real one agree.
  RecordingFrame run_syslog(float scale, uint32_t height) {
    ui::Element<Message> tree = syslog_page_view(syslog, scale, height);
    RecordingFrame frame;
    testing::run_tree(tree, testing::shared_context(), {240.0F, static_cast<float>(height)}, frame);
    return frame;
  }

  // Frame stats and the system log exist before any view is built. Tests write the minimum through
  // stats and log lines through sys_log.
  PageViewsTest() {
    main.stats = make_frame_stats();
    syslog.sys_log = etw::make_sys_log();
  }

  MainPage main;
  SysLogPage syslog;
};

// Expected sizes at one scale, growing in proportion. At scale 1, labels and log text are 10,
// values and the top spacing 20, and the value spacing 8, so scale 2.5 gives 25, 50, 50, 20 and
// 25.
struct ScaleCase {
  float scale;
  float label;          // button texts
  float value;          // the two values
  float top_spacing;    // record button to values
  float value_spacing;  // fps to minimum
  float log;            // the system log's text
};

// Names a case only by its scale in gtest's failure messages.
void PrintTo(const ScaleCase& c, std::ostream* os) {
  *os << "scale " << c.scale;
}

class PageSizes : public PageViewsTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P(PageSizes, MainPageTextsAndSpacingsFollowTheScale) {
  const ScaleCase c = GetParam();
  main.fps = 59.0;
  main.stats->value.min = 58.0;
  const RecordingFrame frame = run_main(c.scale);
  // Buttons come in drawing order: record, SysLog, Config.
  ASSERT_EQ(frame.buttons.size(), 3u);
  const auto& record = frame.buttons[0];
  const auto& fps = frame.text_of("59.00");
  const auto& minimum = frame.text_of("58.00");
  EXPECT_EQ(frame.text_of("待機中").size, c.label);
  EXPECT_EQ(frame.text_of("SysLog").size, c.label);
  EXPECT_EQ(frame.text_of("Config").size, c.label);
  EXPECT_EQ(fps.size, c.value);
  EXPECT_EQ(minimum.size, c.value);
  EXPECT_EQ(fps.color, ui::Color::white());
  EXPECT_EQ(minimum.color, ui::Color::white());
  // Padding 2 around the label; the values follow the button, then each other.
  EXPECT_EQ(record.bounds.height, c.label + 4.0F);
  EXPECT_FLOAT_EQ(fps.bounds.x, right(record.bounds) + c.top_spacing);
  EXPECT_FLOAT_EQ(minimum.bounds.x, right(fps.bounds) + c.value_spacing);
}

TEST_P(PageSizes, MainPageBottomRowKeepsTwentyUnitsBetweenItsItems) {
  const ScaleCase c = GetParam();
  const RecordingFrame wide = run_main(c.scale);
  const auto& syslog_button = wide.buttons[1];
  const auto& config_button = wide.buttons[2];
  // Pushed to the bottom edge, "Config" to the right edge.
  EXPECT_FLOAT_EQ(syslog_button.bounds.y + syslog_button.bounds.height, 120.0F);
  EXPECT_FLOAT_EQ(right(config_button.bounds), 240.0F);
  // In a window just wide enough the filling space is empty: only the two spacings remain.
  const float just_wide = syslog_button.bounds.width + config_button.bounds.width + 40.0F;
  const RecordingFrame narrow = run_main(c.scale, {just_wide, 120.0F});
  EXPECT_FLOAT_EQ(narrow.buttons[2].bounds.x, right(narrow.buttons[1].bounds) + 40.0F);
}

TEST_P(PageSizes, SysLogTextAndButtonFollowTheScale) {
  const ScaleCase c = GetParam();
  etw::log_line(*syslog.sys_log, "pass1: sessionを初期化しました");
  const RecordingFrame frame = run_syslog(c.scale, 240);
  // The log text carries a newline after each logged line.
  const auto& log = frame.text_of("pass1: sessionを初期化しました\n");
  EXPECT_EQ(log.size, c.log);
  EXPECT_EQ(log.color, ui::Color::white());
  EXPECT_EQ(log.bounds.width, 240.0F);  // fills the width
  EXPECT_EQ(frame.text_of("Main").size, c.label);
  ASSERT_EQ(frame.buttons.size(), 1u);
  EXPECT_EQ(kind_of(frame.buttons[0]), ButtonStyle::Navigation);
  // The button row's padding of 4 keeps the button off the right edge.
  EXPECT_FLOAT_EQ(right(frame.buttons[0].bounds), 236.0F);
}

// Scale 0 checks that every size and spacing collapses to zero.
INSTANTIATE_TEST_SUITE_P(Scales, PageSizes,
                         ::testing::Values(ScaleCase{0.0F, 0, 0, 0, 0, 0},
                                           ScaleCase{1.0F, 10, 20, 20, 8, 10},
                                           ScaleCase{2.0F, 20, 40, 40, 16, 20},
                                           ScaleCase{2.5F, 25, 50, 50, 20, 25}),
                         [](const auto& info) {
                           // gtest needs distinct alphanumeric names, so the scale times ten is
                           // used: 2.5 becomes Scale25 and 0 becomes Scale0.
                           return "Scale" + std::to_string(static_cast<int>(info.param.scale * 10));
                         });

TEST_F(PageViewsTest, RecordButtonShowsTheRecordingState) {
  RecordingFrame idle = run_main(1.0F);
  EXPECT_NO_THROW(idle.text_of("待機中"));
  EXPECT_EQ(kind_of(idle.buttons[0]), ButtonStyle::Waiting);
  EXPECT_EQ(kind_of(idle.buttons[1]), ButtonStyle::Navigation);
  EXPECT_EQ(kind_of(idle.buttons[2]), ButtonStyle::Navigation);
  // Setting the flag changes the record button's label and style; the run before shows the idle
  // ones.
  main.recording = true;
  RecordingFrame recording = run_main(1.0F);
  EXPECT_NO_THROW(recording.text_of("記録中"));
  EXPECT_EQ(kind_of(recording.buttons[0]), ButtonStyle::Recording);
}

TEST_F(PageViewsTest, ValuesAreWrittenWithTwoDecimals) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  // 10,000,000 / 166,667 is about 59.99988 and rounds up to 60.00, while 59.994 rounds down to
  // 59.99. Infinity and NaN are written as words, not numbers.
  const struct {
    double value;
    const char* text;
  } cases[] = {{10'000'000.0 / 166'667.0, "60.00"},
               {144.0, "144.00"},
               {0.0, "0.00"},
               {59.994, "59.99"},
               {inf, "inf"},
               {nan, "NaN"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    main.fps = c.value;
    main.stats->value.min = c.value;
    const RecordingFrame frame = run_main(1.0F);
    ASSERT_EQ(frame.texts.size(), 5u);  // record label, two values, two navigation labels
    // Index 1 is the fps value and index 2 the minimum, both set to the same input.
    EXPECT_EQ(frame.texts[1].text, c.text);
    EXPECT_EQ(frame.texts[2].text, c.text);
  }
}

TEST_F(PageViewsTest, FillerKeepsTheMainButtonBelowTheLogAndWithinReach) {
  etw::log_line(*syslog.sys_log, "one line");
  const struct {
    uint32_t height;
    float filler;
  } cases[] = {{100, 0}, {120, 0}, {240, 120}, {480, 360}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    const RecordingFrame frame = run_syslog(1.0F, c.height);
    const auto& log = frame.text_of("one line\n");
    EXPECT_EQ(log.bounds.height, 10.0F);
    // Below the log: the filler, then the button row's padding of 4.
    EXPECT_FLOAT_EQ(frame.buttons.at(0).bounds.y, 10.0F + c.filler + 4.0F);
  }
}

TEST_F(PageViewsTest, AnEmptyLogShowsAnEmptyTextAboveTheButton) {
  const RecordingFrame frame = run_syslog(1.0F, 120);
  // The log is drawn even when empty, as an empty text ahead of the button label.
  EXPECT_EQ(frame.texts.at(0).text, "");
  EXPECT_EQ(frame.texts.at(1).text, "Main");
}

}  // namespace
}  // namespace velmora
