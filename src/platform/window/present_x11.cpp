// Copying finished frames into an X11 window.
#include "platform/window/present_x11.hpp"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <vector>

#include "platform/window/premultiply_rows.hpp"

namespace velmora::platform {
namespace {

// XShmAttach fails asynchronously on displays that cannot share memory (remote ones); catch
// that error instead of letting Xlib end the process.
bool g_attach_failed = false;
int note_attach_error(Display*, XErrorEvent*) {
  g_attach_failed = true;
  return 0;
}

}  // namespace

struct X11Presenter::State {
  Display* display = nullptr;
  Window window = 0;
  Visual* visual = nullptr;
  int depth = 0;
  GC gc = nullptr;
  bool shm_available = false;
  // The shared-memory image, rebuilt when the frame size changes.
  XImage* image = nullptr;
  XShmSegmentInfo segment{};
  uint32_t width = 0, height = 0;
  std::vector<char> plain;  // pixels for XPutImage when there is no shared memory

  void drop_image() {
    if (!image) return;
    XShmDetach(display, &segment);
    XSync(display, False);
    image->data = nullptr;
    XDestroyImage(image);
    shmdt(segment.shmaddr);
    image = nullptr;
  }

  bool make_shm_image(uint32_t w, uint32_t h) {
    drop_image();
    image = XShmCreateImage(display, visual, depth, ZPixmap, nullptr, &segment, w, h);
    if (!image) return false;
    segment.shmid =
        shmget(IPC_PRIVATE, static_cast<size_t>(image->bytes_per_line) * h, IPC_CREAT | 0600);
    if (segment.shmid < 0) {
      XDestroyImage(image);
      image = nullptr;
      return false;
    }
    segment.shmaddr = image->data = static_cast<char*>(shmat(segment.shmid, nullptr, 0));
    segment.readOnly = False;
    XSync(display, False);
    g_attach_failed = false;
    auto previous = XSetErrorHandler(note_attach_error);
    XShmAttach(display, &segment);
    XSync(display, False);
    XSetErrorHandler(previous);
    shmctl(segment.shmid, IPC_RMID, nullptr);  // freed once both sides detach
    if (g_attach_failed) {
      image->data = nullptr;
      XDestroyImage(image);
      shmdt(segment.shmaddr);
      image = nullptr;
      return false;
    }
    width = w;
    height = h;
    return true;
  }
};

X11Presenter::X11Presenter(const NativeWindow& window) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.display = static_cast<Display*>(window.display);
  s.window = static_cast<Window>(window.window);
  XWindowAttributes attributes{};
  XGetWindowAttributes(s.display, s.window, &attributes);
  s.visual = attributes.visual;
  s.depth = attributes.depth;
  s.gc = XCreateGC(s.display, s.window, 0, nullptr);
  s.shm_available = XShmQueryExtension(s.display) == True;
}

X11Presenter::~X11Presenter() {
  state_->drop_image();
  XFreeGC(state_->display, state_->gc);
}

bool X11Presenter::uses_shared_memory() const {
  return state_->shm_available;
}

bool X11Presenter::put(const uint8_t* bgra, uint32_t width, uint32_t height, uint32_t stride) {
  State& s = *state_;
  if (width == 0 || height == 0) return true;
  if (s.shm_available && (!s.image || s.width != width || s.height != height) &&
      !s.make_shm_image(width, height))
    s.shm_available = false;  // fall back to XPutImage from now on

  if (s.shm_available) {
    premultiply_rows(bgra, stride, reinterpret_cast<uint8_t*>(s.image->data),
                     static_cast<uint32_t>(s.image->bytes_per_line), width, height);
    XShmPutImage(s.display, s.window, s.gc, s.image, 0, 0, 0, 0, width, height, False);
  } else {
    s.plain.resize(static_cast<size_t>(width) * height * 4);
    premultiply_rows(bgra, stride, reinterpret_cast<uint8_t*>(s.plain.data()), width * 4, width,
                     height);
    XImage* image = XCreateImage(s.display, s.visual, s.depth, ZPixmap, 0, s.plain.data(), width,
                                 height, 32, static_cast<int>(width * 4));
    if (!image) return false;
    XPutImage(s.display, s.window, s.gc, image, 0, 0, 0, 0, width, height);
    image->data = nullptr;  // ours, not Xlib's
    XDestroyImage(image);
  }
  // The next frame overwrites the pixels: wait until the server has read them.
  XSync(s.display, False);
  return true;
}

}  // namespace velmora::platform
