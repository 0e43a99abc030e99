// Copying finished frames into a layered window.
#include "platform/window/present_layered_win.hpp"

#include <windows.h>

#include "platform/window/premultiply_rows.hpp"

namespace velmora::platform {

struct LayeredPresenter::State {
  HWND window = nullptr;
  HDC memory_dc = nullptr;
  // The frame's bitmap, selected into memory_dc, rebuilt when the frame size changes.
  HBITMAP bitmap = nullptr;
  HGDIOBJ first_bitmap = nullptr;  // what memory_dc held before ours
  uint8_t* bits = nullptr;
  uint32_t width = 0, height = 0;

  // The earlier bitmap goes back into memory_dc before ours is deleted, since GDI does not delete
  // a bitmap that is still selected into a DC.
  void drop_bitmap() {
    if (!bitmap) return;
    SelectObject(memory_dc, first_bitmap);
    DeleteObject(bitmap);
    bitmap = nullptr;
    bits = nullptr;
  }

  // On failure, bitmap stays null, so the next put tries again; width and height keep their old
  // values until a bitmap is made.
  bool make_bitmap(uint32_t w, uint32_t h) {
    drop_bitmap();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = static_cast<LONG>(w);
    info.bmiHeader.biHeight = -static_cast<LONG>(h);  // top-down, as the frames come
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    // The system allocates the pixel memory and returns its address in pixels, which
    // premultiply_rows then writes to directly.
    bitmap = CreateDIBSection(memory_dc, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (!bitmap) return false;
    bits = static_cast<uint8_t*>(pixels);
    first_bitmap = SelectObject(memory_dc, bitmap);
    width = w;
    height = h;
    return true;
  }
};

LayeredPresenter::LayeredPresenter(const NativeWindow& window) : state_(std::make_unique<State>()) {
  state_->window = static_cast<HWND>(window.hwnd);
  state_->memory_dc = CreateCompatibleDC(nullptr);
}

LayeredPresenter::~LayeredPresenter() {
  state_->drop_bitmap();
  if (state_->memory_dc) DeleteDC(state_->memory_dc);
}

bool LayeredPresenter::put(const uint8_t* bgra, uint32_t width, uint32_t height, uint32_t stride) {
  State& s = *state_;
  // An empty frame changes nothing and counts as success.
  if (width == 0 || height == 0) return true;
  if (!s.memory_dc) return false;
  if ((!s.bitmap || s.width != width || s.height != height) && !s.make_bitmap(width, height))
    return false;
  // A 32-bit DIB row is already a multiple of four bytes, so width * 4 is its stride.
  premultiply_rows(bgra, stride, s.bits, width * 4, width, height);
  GdiFlush();  // the bitmap's pixels are complete before the system reads them
  SIZE size{static_cast<LONG>(width), static_cast<LONG>(height)};
  POINT origin{0, 0};
  // AC_SRC_ALPHA with a constant alpha of 255 blends by each pixel's own alpha alone, which needs
  // the premultiplied colours written above.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // A null destination point leaves the window where it is, while size makes it the frame's size.
  return UpdateLayeredWindow(s.window, nullptr, nullptr, &size, s.memory_dc, &origin, 0, &blend,
                             ULW_ALPHA) != 0;
}

}  // namespace velmora::platform
