#pragma once
// The small shared records that the shell hands to its threads.

#include <atomic>
#include <deque>
#include <memory>

#include "etw/locked.hpp"

namespace velmora {

// Set once by the shutdown; "timer" and "query_ft" read it once per cycle.
using StopFlag = std::shared_ptr<std::atomic<bool>>;

inline StopFlag make_stop_flag() {
  return std::make_shared<std::atomic<bool>>(false);
}

// Mean frame intervals (100-ns units) waiting for the render side, oldest first.
using FpsQueue = std::shared_ptr<etw::Locked<std::deque<double>>>;

inline FpsQueue make_fps_queue() {
  return std::make_shared<etw::Locked<std::deque<double>>>();
}

}  // namespace velmora
