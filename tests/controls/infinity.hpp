// Infinity, as the tests' tables of edge values name it.
#pragma once

#include <limits>

namespace velmora {
inline constexpr double kInf = std::numeric_limits<double>::infinity();
}  // namespace velmora
