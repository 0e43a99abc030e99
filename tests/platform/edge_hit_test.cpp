// The edges that move and resize a window without a frame (the layered window on Windows).
#include "platform/window/edge_hit.hpp"

#include <gtest/gtest.h>

namespace velmora::platform {
namespace {

TEST(EdgeHit, TopMovesOtherEdgesAndCornersResizeTheInsideIsTheWindows) {
  struct Case {
    int x, y;
    SDL_HitTestResult resizable, fixed;
  };
  // A 240 x 120 window.
  const Case cases[] = {
      {120, 0, SDL_HITTEST_DRAGGABLE, SDL_HITTEST_DRAGGABLE},
      {120, 4, SDL_HITTEST_DRAGGABLE, SDL_HITTEST_DRAGGABLE},
      {120, 5, SDL_HITTEST_NORMAL, SDL_HITTEST_NORMAL},
      {0, 0, SDL_HITTEST_RESIZE_TOPLEFT, SDL_HITTEST_DRAGGABLE},
      {239, 0, SDL_HITTEST_RESIZE_TOPRIGHT, SDL_HITTEST_DRAGGABLE},
      {0, 119, SDL_HITTEST_RESIZE_BOTTOMLEFT, SDL_HITTEST_NORMAL},
      {239, 119, SDL_HITTEST_RESIZE_BOTTOMRIGHT, SDL_HITTEST_NORMAL},
      {0, 60, SDL_HITTEST_RESIZE_LEFT, SDL_HITTEST_NORMAL},
      {234, 60, SDL_HITTEST_NORMAL, SDL_HITTEST_NORMAL},
      {235, 60, SDL_HITTEST_RESIZE_RIGHT, SDL_HITTEST_NORMAL},
      {120, 115, SDL_HITTEST_RESIZE_BOTTOM, SDL_HITTEST_NORMAL},
      {120, 60, SDL_HITTEST_NORMAL, SDL_HITTEST_NORMAL},
      // The record button's corner and the bottom row's buttons stay the pages'.
      {8, 8, SDL_HITTEST_NORMAL, SDL_HITTEST_NORMAL},
      {200, 110, SDL_HITTEST_NORMAL, SDL_HITTEST_NORMAL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(edge_hit(c.x, c.y, 240, 120, true), c.resizable) << c.x << "," << c.y;
    EXPECT_EQ(edge_hit(c.x, c.y, 240, 120, false), c.fixed) << c.x << "," << c.y;
  }
}

}  // namespace
}  // namespace velmora::platform
