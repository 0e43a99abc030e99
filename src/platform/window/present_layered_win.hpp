#pragma once
// Puts 32-bit B,G,R,A frames into a layered window (WS_EX_LAYERED) on Windows: each frame goes,
// premultiplied, into a top-down 32-bit bitmap that UpdateLayeredWindow hands to the system's
// compositor with per-pixel alpha. The window takes the frame's size; its position stays.

#include <cstdint>
#include <memory>

#include "platform/window/native_window.hpp"

namespace velmora::platform {

class LayeredPresenter {
 public:
  explicit LayeredPresenter(const NativeWindow& window);
  ~LayeredPresenter();
  LayeredPresenter(const LayeredPresenter&) = delete;
  LayeredPresenter& operator=(const LayeredPresenter&) = delete;

  // Copies `height` rows of `width` straight-alpha pixels (`stride` bytes apart), premultiplied,
  // into the window. False if the bitmap could not be made or the system refused the update.
  bool put(const uint8_t* bgra, uint32_t width, uint32_t height, uint32_t stride);

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace velmora::platform
