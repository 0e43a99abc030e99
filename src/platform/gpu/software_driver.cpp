#include "platform/gpu/software_driver.hpp"

#include <cstdlib>
#include <string>

namespace velmora::gpu {

namespace {
// Up to about 640 x 480; the window opens at 240 x 120.
constexpr uint64_t kSmallFramePixels = 320'000;
}  // namespace

std::optional<uint32_t> software_rasterizer_threads(uint32_t width, uint32_t height) {
  if (uint64_t{width} * height <= kSmallFramePixels) return 0;
  return std::nullopt;
}

void prepare_software_driver(uint32_t width, uint32_t height) {
  const std::optional<uint32_t> threads = software_rasterizer_threads(width, height);
  if (!threads) return;
#ifdef _WIN32
  if (std::getenv("LP_NUM_THREADS") == nullptr)  // the user's setting stands
    _putenv_s("LP_NUM_THREADS", std::to_string(*threads).c_str());
#else
  setenv("LP_NUM_THREADS", std::to_string(*threads).c_str(), 0);  // 0: the user's setting stands
#endif
}

}  // namespace velmora::gpu
