// When a redraw may present the frame texture as it is instead of drawing it again.
#include "app/loop/held_frame.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Each look differs from kMain in one field only: kOtherPage in its layers flag, and
// kOtherBackground in its clear alpha (0.5 against 0.25).
const FrameLook kMain{{0.0, 0.0, 0.0, 0.25}, true};
const FrameLook kOtherPage{{0.0, 0.0, 0.0, 0.25}, false};
const FrameLook kOtherBackground{{0.0, 0.0, 0.0, 0.5}, true};

struct Case {
  const char* name;
  // A captureless lambda converts to this pointer; it replays its calls on a fresh HeldFrame
  // before the check.
  void (*history)(HeldFrame&);
  FrameLook look;
  bool texture_kept;
  bool shows;
};

TEST(HeldFrame, ShowsOnlyTheLastDrawnLookOnAKeptTextureWithUnchangedLayers) {
  const Case cases[] = {
      {"nothing drawn yet", [](HeldFrame&) {}, kMain, true, false},
      {"drawn", [](HeldFrame& f) { f.drawn(kMain); }, kMain, true, true},
      {"a texture not kept", [](HeldFrame& f) { f.drawn(kMain); }, kMain, false, false},
      {"another page", [](HeldFrame& f) { f.drawn(kMain); }, kOtherPage, true, false},
      {"another background", [](HeldFrame& f) { f.drawn(kMain); }, kOtherBackground, true, false},
      {"a layer changed since",
       [](HeldFrame& f) {
         f.drawn(kMain);
         f.layers_changed();
       },
       kMain, true, false},
      {"drawn again after a change",
       [](HeldFrame& f) {
         f.layers_changed();
         f.drawn(kMain);
       },
       kMain, true, true},
      {"the newest drawing counts",
       [](HeldFrame& f) {
         // A later drawn() replaces the remembered look, so kMain no longer matches once
         // kOtherPage has been drawn after it.
         f.drawn(kMain);
         f.drawn(kOtherPage);
       },
       kMain, true, false},
  };
  for (const Case& c : cases) {
    // A new HeldFrame for each case keeps one history from affecting the next.
    HeldFrame frame;
    c.history(frame);
    EXPECT_EQ(frame.shows(c.look, c.texture_kept), c.shows) << c.name;
  }
}

}  // namespace
}  // namespace velmora
