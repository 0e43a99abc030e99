#pragma once
// The statistics half of a new frame interval: frame rate, threshold clamp, window update.

#include "etw/locked.hpp"
#include "scene/frame_stats.hpp"
#include "settings/settings.hpp"

namespace velmora {

// Takes the Settings read lock for the thresholds, releases it, then updates the window under
// the FrameStats write lock. The interval is in 100-ns units.
void record_sample(etw::RwLocked<Settings>& settings, etw::RwLocked<FrameStats>& stats,
                   double interval);

}  // namespace velmora
