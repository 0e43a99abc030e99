#pragma once
// What the window's frame texture shows, so that a redraw whose frame would come out byte for
// byte the same presents the texture again instead of drawing it anew.

#include <optional>

#include "platform/gpu/gpu.hpp"

namespace velmora {

// What the graph pass draws besides the layers' own state.
struct FrameLook {
  gpu::Color clear;
  bool layers = false;  // the layers are drawn (the Main page)
};
bool operator==(const FrameLook& a, const FrameLook& b);

class HeldFrame {
 public:
  // Something a layer draws may have changed: the next frame is drawn.
  void layers_changed() { look_.reset(); }
  // A frame of `look` has been drawn into the surface's texture over the layers as they are.
  void drawn(const FrameLook& look) { look_ = look; }
  // Whether the texture still shows a frame of `look`: the surface kept it since that frame was
  // drawn and no layer has changed since.
  bool shows(const FrameLook& look, bool texture_kept) const {
    return texture_kept && look_ && *look_ == look;
  }

 private:
  std::optional<FrameLook> look_;
};

}  // namespace velmora
