/*
 * Turns one frame interval into a frame rate clamped by the settings thresholds and pushes it into
 * the shared statistics window.
 */
#include "scene/sample.hpp"

#include <mutex>
#include <shared_mutex>

namespace velmora {

void record_sample(etw::RwLocked<Settings>& settings, etw::RwLocked<FrameStats>& stats,
                   double interval) {
  const double rate = frame_rate_of(interval);
  double value;
  {
    std::shared_lock lock(settings.mutex);
    value = clamp_frame_rate(rate, settings.value.upper, settings.value.lower);
  }
  std::unique_lock lock(stats.mutex);
  stats.value.push(value);
}

}  // namespace velmora
