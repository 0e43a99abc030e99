// A long system log on the SysLog page, drawn by the toolkit itself: scrolled to its end it is
// drawn whole (no 16-bit index overflow) and its last line is on screen.
#include <gtest/gtest.h>

#include <cstdio>

#include "controls/pages/page_views.hpp"
#include "platform/ui/program.hpp"
#include "recording_frame.hpp"

namespace velmora {
namespace {

struct SysLogOnly {
  using Message = velmora::Message;
  SysLogPage page;
  ui::Command update(Message) { return ui::Command::none(); }
  ui::Element<Message> view() { return syslog_page_view(page, 1.0F, 120); }
};

TEST(LongLogTest, TenThousandLinesScrolledToTheEndShowTheLastLine) {
  SysLogPage page;
  page.sys_log = etw::make_sys_log();
  for (int i = 0; i < 10'000; ++i) {
    char line[128];
    std::snprintf(line, sizeof line, "QueryProcessName 失敗しました: ERROR_INVALID_PARAMETER %05d",
                  i);
    etw::log_line(*page.sys_log, line);
  }
  const ui::Context& context = testing::shared_context();
  ui::Debug debug;
  ui::Clipboard clipboard;
  const ui::Size bounds{240.0F, 120.0F};
  ui::ProgramState<SysLogOnly> state(SysLogOnly{std::move(page)}, bounds, {-1.0F, -1.0F},
                                     const_cast<ui::Context&>(context), debug);
  // The page is on show for a frame before the request, as it is for a user.
  state.queue_event(ui::CursorMoved{{-1.0F, -1.0F}});
  state.update(bounds, {-1.0F, -1.0F}, const_cast<ui::Context&>(context), clipboard, debug);
  state.program().page.scroll.scroll_to(1e9F);
  state.update(bounds, {-1.0F, -1.0F}, const_cast<ui::Context&>(context), clipboard, debug);

  // Each line is wider than the window: it wraps onto two rows of 10 units.
  ASSERT_EQ(ui::detail::measure_text(context,
                                     "QueryProcessName 失敗しました: ERROR_INVALID_PARAMETER 00000",
                                     10.0F, 240.0F - 10.0F)
                .height,
            20.0F);
  // No filler, then the button row of 2 * 4 + 10 + 2 * 2 below the log; the scroll bar takes 10.
  EXPECT_FLOAT_EQ(state.program().page.scroll.offset(), 10'000.0F * 20.0F + 22.0F - 120.0F);
  const ui::Primitive& drawn = state.primitive();
  // Only what is on screen is drawn: a few lines, not the whole log.
  EXPECT_LT(drawn.vertices.size(), 20'000u);
  // The last line sits right above the button row: the triangles drawn there are its glyphs.
  int last_line_vertices = 0;
  for (const ui::DrawCommand& command : drawn.commands) {
    for (std::uint32_t i = 0; i < command.index_count; ++i) {
      const std::int64_t n = command.base_vertex + drawn.indices.at(command.first_index + i);
      ASSERT_LT(n, static_cast<std::int64_t>(drawn.vertices.size()));
      const ui::DrawVertex& v = drawn.vertices[static_cast<std::size_t>(n)];
      if (v.y >= 88.0F && v.y <= 98.0F && v.u > 0.0F) ++last_line_vertices;
    }
  }
  EXPECT_GT(last_line_vertices, 40);
}

}  // namespace
}  // namespace velmora
