// The window tests' look at a Windows window and the screen.
#include <windows.h>

#include "screen_probe.hpp"

namespace velmora::platform {

// Reads the extended style on each call, so the answer follows the window's current on-top state,
// which can change after the window is shown.
bool is_always_on_top(const NativeWindow& native) {
  return (GetWindowLongPtrW(static_cast<HWND>(native.hwnd), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
}

bool is_layered(const NativeWindow& native) {
  return (GetWindowLongPtrW(static_cast<HWND>(native.hwnd), GWL_EXSTYLE) & WS_EX_LAYERED) != 0;
}

bool is_per_monitor_dpi_aware() {
  // Looked up: only Windows 10 (1607) and later have them.
  using GetContext = DPI_AWARENESS_CONTEXT(WINAPI*)();
  using GetAwareness = DPI_AWARENESS(WINAPI*)(DPI_AWARENESS_CONTEXT);
  HMODULE user32 = GetModuleHandleW(L"user32.dll");
  const auto context = reinterpret_cast<GetContext>(
      reinterpret_cast<void*>(GetProcAddress(user32, "GetThreadDpiAwarenessContext")));
  const auto awareness = reinterpret_cast<GetAwareness>(
      reinterpret_cast<void*>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
  // If either function cannot be found, the result is false rather than a load failure; the
  // awareness checked belongs to the calling thread, not to the window.
  return context && awareness && awareness(context()) == DPI_AWARENESS_PER_MONITOR_AWARE;
}

// Asks the window itself what lies under a client-area point and folds its answer into four words:
// the caption, any of the eight border and corner codes, the client area, or anything else.
std::string edge_at(const NativeWindow& native, int x, int y) {
  auto hwnd = static_cast<HWND>(native.hwnd);
  POINT at{x, y};
  // WM_NCHITTEST takes screen coordinates, so the client point is first moved by the window's
  // origin.
  ClientToScreen(hwnd, &at);
  switch (SendMessageW(hwnd, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y))) {
    case HTCAPTION:
      return "move";
    case HTLEFT:
    case HTRIGHT:
    case HTTOP:
    case HTBOTTOM:
    case HTTOPLEFT:
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
    case HTBOTTOMRIGHT:
      return "resize";
    case HTCLIENT:
      return "client";
    default:
      return "other";
  }
}

// GetClientRect always starts at 0,0, so its right and bottom are the client size; a window size
// equal to the client size means the frame takes no pixels.
Frame frame_of(const NativeWindow& native) {
  auto hwnd = static_cast<HWND>(native.hwnd);
  const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
  RECT window{}, client{};
  GetWindowRect(hwnd, &window);
  GetClientRect(hwnd, &client);
  return {.sizing = (style & WS_THICKFRAME) != 0,
          .maximize_box = (style & WS_MAXIMIZEBOX) != 0,
          .window_width = window.right - window.left,
          .window_height = window.bottom - window.top,
          .client_width = client.right - client.left,
          .client_height = client.bottom - client.top};
}

bool move_to_dpi(const NativeWindow& native, int dpi, int width, int height) {
  auto hwnd = static_cast<HWND>(native.hwnd);
  SIZE size{width, height};
  // FALSE means the window computed no size of its own and leaves the scaling to the system.
  const bool left_to_system = SendMessageW(hwnd, WM_GETDPISCALEDSIZE, static_cast<WPARAM>(dpi),
                                           reinterpret_cast<LPARAM>(&size)) == FALSE;
  RECT window{};
  GetWindowRect(hwnd, &window);
  // Keeps the window's current top-left corner and carries the requested size; the same DPI is
  // passed for x and y.
  RECT suggested{window.left, window.top, window.left + width, window.top + height};
  SendMessageW(hwnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
  return left_to_system;
}

// Copies width × height screen pixels, starting at the client origin, into a row-major vector
// indexed y * width + x; any failed step leaves it empty.
std::vector<ScreenPixel> screen_under(const NativeWindow& native, int width, int height) {
  std::vector<ScreenPixel> pixels;
  POINT origin{0, 0};
  if (!ClientToScreen(static_cast<HWND>(native.hwnd), &origin)) return pixels;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (bitmap) {
    HGDIOBJ previous = SelectObject(memory, bitmap);
    // CAPTUREBLT: layered windows are part of what the screen shows.
    if (BitBlt(memory, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY | CAPTUREBLT)) {
      // Makes sure GDI has finished writing into the section's bits before they are read.
      GdiFlush();
      const auto* p = static_cast<const uint8_t*>(bits);
      // 32-bit BI_RGB pixels are stored blue, green, red, unused, so the bytes are swapped into
      // red, green, blue and the fourth is dropped.
      for (int i = 0; i < width * height; ++i, p += 4)
        pixels.push_back({p[2], p[1], p[0]});
    }
    // The bitmap is taken out of the memory DC first, because GDI does not delete an object that
    // is still selected into one.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return pixels;
}

}  // namespace velmora::platform
