#pragma once
// Puts 32-bit B,G,R,A frames into an X11 window with an ARGB visual: through shared memory (XShm)
// where the display offers it, else with XPutImage. Frames come in with straight alpha; X (and
// the compositor, which blends the stored bytes as they are) takes premultiplied ARGB, so each
// colour byte is multiplied by its alpha on the way in.

#include <cstdint>
#include <memory>

#include "platform/window/native_window.hpp"

namespace velmora::platform {

class X11Presenter {
 public:
  explicit X11Presenter(const NativeWindow& window);
  ~X11Presenter();
  X11Presenter(const X11Presenter&) = delete;
  X11Presenter& operator=(const X11Presenter&) = delete;

  // Copies `height` rows of `width` straight-alpha pixels (`stride` bytes apart), premultiplied,
  // into the window's top-left corner and waits until the server has them. False if the image
  // could not be made.
  bool put(const uint8_t* bgra, uint32_t width, uint32_t height, uint32_t stride);
  bool uses_shared_memory() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace velmora::platform
