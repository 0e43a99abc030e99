/*
 * Maps the back-end setting to the set of GPU back ends to try, and turns the background colour
 * and page into the look of a frame's graph pass.
 */
#include "app/loop/frame_colors.hpp"

#include <cmath>

#include "controls/controls.hpp"

namespace velmora {

gpu::BackendSet backend_set(Backend backend) {
  using gpu::BackendKind;
  switch (backend) {
    case Backend::Vulkan:
      return {BackendKind::Vulkan};
    case Backend::Dx11:
      return {BackendKind::Dx11};
    case Backend::Dx12:
      return {BackendKind::Dx12};
    case Backend::Default:
      break;
  }
  return {BackendKind::Vulkan, BackendKind::Dx11};
}

namespace {
// The sRGB decoding curve is a straight line below 0.04045 and a power curve above it; for
// example, 0.5 gives about 0.214. Alpha is passed on unconverted.
double linear(float c) {
  return c < 0.04045F ? c / 12.92F : std::pow((c + 0.055F) / 1.055F, 2.4F);
}
}  // namespace

gpu::Color clear_color(const ui::Color& background) {
  return {linear(background.r), linear(background.g), linear(background.b),
          static_cast<double>(background.a)};
}

FrameLook frame_look(const ui::Color& background, uint32_t current_page, bool has_layers) {
  return {clear_color(background), current_page == kMainPageIndex && has_layers};
}

}  // namespace velmora
