#include "platform/gpu/software_driver.hpp"

#include <cstdlib>
#include <string>

namespace velmora::gpu {

uint32_t software_rasterizer_threads(uint32_t, uint32_t) {
  return 0;
}

void prepare_software_driver(uint32_t width, uint32_t height) {
  const std::string threads = std::to_string(software_rasterizer_threads(width, height));
  setenv("LP_NUM_THREADS", threads.c_str(), 0);  // 0: the user's own setting stands
}

}  // namespace velmora::gpu
