// The software rasteriser's thread count, chosen before the first adapter is requested.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/gpu/software_driver.hpp"

namespace velmora::gpu {
namespace {

// Gives both platforms one way to clear the variable: an empty value removes it instead of leaving
// it set to "", so each check starts from an unset state.
void set_threads(const char* value) {
#ifdef _WIN32
  _putenv_s("LP_NUM_THREADS", value);  // "" removes it
#else
  if (*value)
    setenv("LP_NUM_THREADS", value, 1);
  else
    unsetenv("LP_NUM_THREADS");
#endif
}

std::string threads_set() {
  const char* value = std::getenv("LP_NUM_THREADS");
  // "(unset)" keeps an absent variable apart from one that is set to an empty string.
  return value ? value : "(unset)";
}

TEST(SoftwareDriver, SmallFramesDrawOnTheQueueThreadLargeOnesKeepTheDefault) {
  EXPECT_EQ(software_rasterizer_threads(240, 120), 0u);
  EXPECT_EQ(software_rasterizer_threads(640, 480), 0u);
  EXPECT_EQ(software_rasterizer_threads(1920, 1080), std::nullopt);
}

TEST(SoftwareDriver, SetsTheCountOnlyWhereTheUserHasNot) {
  set_threads("");
  prepare_software_driver(1920, 1080);
  EXPECT_EQ(threads_set(), "(unset)");
  prepare_software_driver(240, 120);
  EXPECT_EQ(threads_set(), "0");

  // A value the user set, here "3", must survive even a small frame.
  set_threads("3");
  prepare_software_driver(240, 120);
  EXPECT_EQ(threads_set(), "3");
  // Removes the variable again so that later tests in the same process start without it.
  set_threads("");
}

}  // namespace
}  // namespace velmora::gpu
