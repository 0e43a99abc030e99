#pragma once
// Presentation into the program's window, with the clear colour's alpha showing the desktop.
//
// Two paths, chosen per adapter:
// - DawnSurface: the library's own surface on the window (OpenGL ES; and Vulkan on windows
//   without an alpha visual, where its swapchain is opaque anyway).
// - WindowCopy: on Vulkan with an ARGB window the library's swapchain is always opaque, so frames
//   are rendered into an offscreen texture and `present()` copies each one into the window
//   (XShm where the display has it, else XPutImage).
// Frames are drawn with straight alpha; the compositor reads an ARGB window as premultiplied and
// blends the stored bytes as they are. So with an ARGB window each colour is multiplied by its
// alpha, in stored (sRGB-encoded) values, on the way out: by the presenter during the copy, or
// on the library's surface by a last pass from an offscreen frame into the surface's texture
// (PremultiplyPass). What the caller draws is the same either way.
// Either way the caller sees the same thing: acquire a frame, render into its view,
// record_present, submit, present.

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/gpu/gpu.hpp"
#include "platform/window/native_window.hpp"

namespace velmora::gpu {

enum class SurfaceError : uint8_t { Lost, OutOfMemory, Timeout, Outdated };
// "Lost", "OutOfMemory", "Timeout", "Outdated".
std::string_view surface_error_name(SurfaceError error);

enum class PresentPath : uint8_t { DawnSurface, WindowCopy };

struct SurfaceConfig {
  uint64_t usage = texture_usage::RenderAttachment;
  TextureFormat format = TextureFormat::Undefined;
  uint32_t width = 0;
  uint32_t height = 0;
  // Mailbox falls back to Fifo where the surface does not offer it.
  PresentMode present_mode = PresentMode::Mailbox;
};

// One acquired frame: render into `view`, submit, then SurfaceTarget::present().
struct SurfaceFrame {
  Texture texture;
  TextureView view;
  bool suboptimal = false;
  // The texture is the one the previous acquire gave, with whatever was drawn into it then: the
  // offscreen frame of an ARGB window, which lives until the next configure.
  bool kept = false;
};

class SurfaceTarget {
 public:
  // Creates the library's surface for the window (also used to find a compatible adapter).
  static Result<SurfaceTarget, std::string> create(const Instance& instance,
                                                   const platform::NativeWindow& window);
  SurfaceTarget(SurfaceTarget&&) noexcept;
  SurfaceTarget& operator=(SurfaceTarget&&) noexcept;
  ~SurfaceTarget();

  // For AdapterOptions::compatible_surface.
  abi::Surface compatible_surface() const;

  // The formats this window offers with `adapter`, preferred first; empty if none. Choosing
  // the adapter also chooses the path. Preferred is the sRGB format (shaders write linear
  // colours): BGRA8UnormSrgb on the copy path, RGBA8UnormSrgb on OpenGL ES.
  std::vector<TextureFormat> formats(const Adapter& adapter);
  std::optional<TextureFormat> preferred_format(const Adapter& adapter);
  PresentPath path() const;

  // (Re)configures for the device; called again after a resize or a Lost error.
  void configure(const Device& device, const SurfaceConfig& config);
  const SurfaceConfig& config() const;

  // The frame's texture, or the error of whichever path presents.
  Result<SurfaceFrame, SurfaceError> acquire();
  // Records into the frame's encoder, after the frame's own commands, what showing the frame
  // needs (the copy path's read-back copy, the premultiplying last pass on the library's
  // surface), so that one submission carries the whole frame.
  // Optional: present() records and submits it itself otherwise.
  void record_present(CommandEncoder& encoder);
  // Shows the frame acquired last (after its commands have been submitted).
  Result<void, SurfaceError> present();

  struct State;

 private:
  explicit SurfaceTarget(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace velmora::gpu
