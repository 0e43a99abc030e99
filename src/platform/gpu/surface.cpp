// Presentation: the library's surface, or our copy into the ARGB window.
#include "platform/gpu/surface.hpp"

#include <algorithm>
#include <utility>

#include "platform/gpu/internal.hpp"
#include "platform/gpu/premultiply.hpp"
#include "platform/gpu/readback.hpp"
#include "platform/window/window_presenter.hpp"

namespace velmora::gpu {

std::string_view surface_error_name(SurfaceError error) {
  switch (error) {
    case SurfaceError::Lost:
      return "Lost";
    case SurfaceError::OutOfMemory:
      return "OutOfMemory";
    case SurfaceError::Timeout:
      return "Timeout";
    case SurfaceError::Outdated:
      return "Outdated";
  }
  return "Lost";
}

struct SurfaceTarget::State {
  Instance instance;
  // Declared before the surface, so released after it: the library's surface must not outlive
  // the device it was configured with (on Windows its release then reads freed memory).
  Device device;
  Surface surface;
  platform::NativeWindow window;
  PresentPath path = PresentPath::DawnSurface;
  std::vector<TextureFormat> formats;
  std::vector<PresentMode> present_modes;
  std::vector<abi::CompositeAlphaMode> alpha_modes;

  SurfaceConfig config;
  bool configured = false;
  Texture frame_texture;  // the library's texture acquired last

  // With an ARGB window the frame is rendered here (straight alpha) and premultiplied on its
  // way out: on the copy path while it is put into the window, on the library's surface by a
  // last pass into the surface's texture.
  Texture offscreen;
  TextureView offscreen_view;
  PremultiplyPass premultiply;
  Buffer readback;
  bool copy_recorded = false;       // the frame's encoder carries the read-back copy or last pass
  bool offscreen_acquired = false;  // since the offscreen texture was made
  std::unique_ptr<platform::WindowPresenter> presenter;
};

SurfaceTarget::SurfaceTarget(std::unique_ptr<State> state) : state_(std::move(state)) {}
SurfaceTarget::SurfaceTarget(SurfaceTarget&&) noexcept = default;
SurfaceTarget& SurfaceTarget::operator=(SurfaceTarget&&) noexcept = default;
SurfaceTarget::~SurfaceTarget() {
  if (!state_ || !state_->configured || state_->path != PresentPath::DawnSurface) return;
  api().SurfaceUnconfigure(state_->surface.raw());
#ifdef _WIN32
  // The library's surface stays until the process ends: destroying one that has been configured
  // on Vulkan faults inside the library under Wine (a null read), whatever was released before.
  api().SurfaceAddRef(state_->surface.raw());
#endif
}

Result<SurfaceTarget, std::string> SurfaceTarget::create(const Instance& instance,
                                                         const platform::NativeWindow& window) {
  auto state = std::make_unique<State>();
  state->instance = instance.clone();
  state->window = window;
  state->surface = instance.create_surface(window);
  if (!state->surface) return err(std::string("cannot create a surface for the window"));
  return SurfaceTarget(std::move(state));
}

abi::Surface SurfaceTarget::compatible_surface() const {
  return state_->surface.raw();
}
PresentPath SurfaceTarget::path() const {
  return state_->path;
}
const SurfaceConfig& SurfaceTarget::config() const {
  return state_->config;
}

namespace {

// sRGB formats first (the shaders write linear colours), otherwise in the library's order.
std::vector<TextureFormat> srgb_first(std::vector<TextureFormat> formats) {
  std::stable_partition(formats.begin(), formats.end(), [](TextureFormat f) { return is_srgb(f); });
  return formats;
}

}  // namespace

std::vector<TextureFormat> SurfaceTarget::formats(const Adapter& adapter) {
  State& s = *state_;
  // This library's swapchains are opaque on Vulkan and on Windows (a layered window takes its
  // pixels only through UpdateLayeredWindow): with per-pixel transparency we present ourselves.
#ifdef _WIN32
  const bool opaque_swapchain = true;
#else
  const bool opaque_swapchain = adapter.info().backend == BackendType::Vulkan;
#endif
  s.path =
      opaque_swapchain && s.window.argb_visual ? PresentPath::WindowCopy : PresentPath::DawnSurface;
  s.formats.clear();
  s.present_modes.clear();
  s.alpha_modes.clear();
  if (s.path == PresentPath::WindowCopy) {
    s.formats = {TextureFormat::BGRA8UnormSrgb, TextureFormat::BGRA8Unorm};
    s.present_modes = {PresentMode::Fifo, PresentMode::Mailbox};
    return s.formats;
  }
  abi::SurfaceCapabilities caps{};
  if (api().SurfaceGetCapabilities(s.surface.raw(), adapter.raw(), &caps) != abi::Status::Success)
    return {};
  s.formats.assign(caps.formats, caps.formats + caps.format_count);
  s.present_modes.assign(caps.present_modes, caps.present_modes + caps.present_mode_count);
  s.alpha_modes.assign(caps.alpha_modes, caps.alpha_modes + caps.alpha_mode_count);
  api().SurfaceCapabilitiesFreeMembers(caps);
  s.formats = srgb_first(s.formats);
  return s.formats;
}

std::optional<TextureFormat> SurfaceTarget::preferred_format(const Adapter& adapter) {
  std::vector<TextureFormat> offered = formats(adapter);
  if (offered.empty()) return std::nullopt;
  return offered.front();
}

void SurfaceTarget::configure(const Device& device, const SurfaceConfig& config) {
  State& s = *state_;
  const bool same_device = s.device.raw() == device.raw();
  s.device = device.clone();
  s.config = config;
  if (std::find(s.present_modes.begin(), s.present_modes.end(), config.present_mode) ==
      s.present_modes.end())
    s.config.present_mode = PresentMode::Fifo;
  s.frame_texture.reset();
  s.offscreen.reset();
  s.offscreen_view.reset();
  s.copy_recorded = false;
  s.offscreen_acquired = false;

  if (s.path == PresentPath::WindowCopy) {
    s.offscreen = device.create_texture({"window frame", config.width, config.height, config.format,
                                         config.usage | texture_usage::CopySrc});
    s.readback = device.create_buffer(
        {"window frame readback", buffer_usage::CopyDst | buffer_usage::MapRead,
         static_cast<uint64_t>(padded_bytes_per_row(config.width)) * config.height});
    if (!s.presenter) s.presenter = std::make_unique<platform::WindowPresenter>(s.window);
    s.configured = true;
    return;
  }

  if (s.window.argb_visual) {
    s.offscreen = device.create_texture({"window frame", config.width, config.height, config.format,
                                         config.usage | texture_usage::TextureBinding});
    s.offscreen_view = s.offscreen.create_view();
    // Resizes keep the pipeline; only the frame it reads changes.
    if (!same_device || s.premultiply.format() != config.format)
      s.premultiply = PremultiplyPass(device, config.format);
    s.premultiply.set_frame(device, s.offscreen_view);
  } else {
    s.premultiply = {};
  }
  // Premultiplied where offered; OpenGL ES offers only Opaque, and its alpha still reaches the
  // compositor through the window's visual (premultiplied by the last pass).
  abi::CompositeAlphaMode alpha = abi::CompositeAlphaMode::Auto;
  if (std::find(s.alpha_modes.begin(), s.alpha_modes.end(),
                abi::CompositeAlphaMode::Premultiplied) != s.alpha_modes.end())
    alpha = abi::CompositeAlphaMode::Premultiplied;
  else if (!s.alpha_modes.empty())
    alpha = s.alpha_modes.front();
  abi::SurfaceConfiguration c{
      nullptr, device.raw(), s.config.format, s.config.usage,       s.config.width, s.config.height,
      0,       nullptr,      alpha,           s.config.present_mode};
  api().SurfaceConfigure(s.surface.raw(), &c);
  s.configured = true;
}

Result<SurfaceFrame, SurfaceError> SurfaceTarget::acquire() {
  State& s = *state_;
  if (!s.configured) return err(SurfaceError::Lost);
  if (s.path == PresentPath::WindowCopy) {
    if (!s.offscreen || !s.readback) return err(SurfaceError::OutOfMemory);
    return SurfaceFrame{s.offscreen.clone(), s.offscreen.create_view(), false,
                        std::exchange(s.offscreen_acquired, true)};
  }
  abi::SurfaceTexture st{};
  api().SurfaceGetCurrentTexture(s.surface.raw(), &st);
  switch (st.status) {
    case abi::SurfaceStatus::SuccessOptimal:
    case abi::SurfaceStatus::SuccessSuboptimal: {
      Texture texture(st.texture);
      const bool suboptimal = st.status == abi::SurfaceStatus::SuccessSuboptimal;
      s.frame_texture = texture.clone();
      if (s.premultiply)
        return SurfaceFrame{s.offscreen.clone(), s.offscreen.create_view(), suboptimal,
                            std::exchange(s.offscreen_acquired, true)};
      TextureView view = texture.create_view();
      return SurfaceFrame{std::move(texture), std::move(view), suboptimal};
    }
    case abi::SurfaceStatus::Timeout:
      if (st.texture) api().TextureRelease(st.texture);
      return err(SurfaceError::Timeout);
    case abi::SurfaceStatus::Outdated:
      if (st.texture) api().TextureRelease(st.texture);
      return err(SurfaceError::Outdated);
    case abi::SurfaceStatus::Lost:
    case abi::SurfaceStatus::Error:
      break;
  }
  if (st.texture) api().TextureRelease(st.texture);
  return err(SurfaceError::Lost);
}

void SurfaceTarget::record_present(CommandEncoder& encoder) {
  State& s = *state_;
  if (!s.configured) return;
  if (s.path == PresentPath::DawnSurface) {
    if (!s.premultiply || !s.frame_texture) return;
    s.premultiply.encode(encoder, s.frame_texture.create_view());
    s.copy_recorded = true;
    return;
  }
  if (!s.offscreen || !s.readback) return;
  encoder.copy_texture_to_buffer(
      {&s.offscreen}, {&s.readback, 0, padded_bytes_per_row(s.config.width), s.config.height},
      s.config.width, s.config.height);
  s.copy_recorded = true;
}

Result<void, SurfaceError> SurfaceTarget::present() {
  State& s = *state_;
  if (!s.configured) return err(SurfaceError::Lost);
  if (s.path == PresentPath::DawnSurface) {
    if (!s.copy_recorded && s.premultiply && s.frame_texture) {
      CommandEncoder encoder = s.device.create_command_encoder();
      record_present(encoder);
      s.device.queue().submit(encoder.finish());
    }
    s.copy_recorded = false;
    s.frame_texture.reset();
    api().SurfacePresent(s.surface.raw());
    return {};
  }

  const uint32_t row = padded_bytes_per_row(s.config.width);
  const uint64_t size = static_cast<uint64_t>(row) * s.config.height;
  if (!s.copy_recorded) {
    CommandEncoder encoder = s.device.create_command_encoder();
    record_present(encoder);
    s.device.queue().submit(encoder.finish());
  }
  s.copy_recorded = false;
  if (!s.device.map_buffer(s.readback, MapMode::Read, 0, size)) return err(SurfaceError::Lost);
  const auto* pixels = static_cast<const uint8_t*>(s.readback.const_mapped_range(0, size));
  const bool shown = pixels && s.presenter->put(pixels, s.config.width, s.config.height, row);
  s.readback.unmap();
  if (!shown) return err(SurfaceError::OutOfMemory);
  return {};
}

}  // namespace velmora::gpu
