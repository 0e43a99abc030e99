#pragma once
// The statistics of a finished recording: average, minimum, maximum, three percentiles and,
// for one game, a rating of its 5th percentile.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "controls/page.hpp"

namespace velmora {

// The one target whose recordings are rated.
inline constexpr std::string_view kRatedTarget = "GundamOnline.exe";

// Fractions of the percentiles, as 32-bit floats: the index is computed in single precision.
inline constexpr float kP5 = 0.05F;
inline constexpr float kP50 = 0.5F;
inline constexpr float kP95 = 0.95F;

// Ascending by value; equal values (0 and -0) keep their order.
void sort_samples(std::vector<double>& samples);
// The sorted index of a percentile among `count` samples: count and fraction multiplied as
// 32-bit floats and truncated. For counts of 2,207,541 and more the P95 index can be one above
// 19 count / 20.
size_t percentile_index(size_t count, float fraction);
// "Awesome" (55 and above) down to "Unacceptable" (below 30).
std::string_view rate_p5(double p5);
// Sorts `samples` (at least one) and returns the two summary lines, each ending in a line
// break; for the rated target the rating line follows, and the rating goes into `rating`.
std::string summarize_samples(const RatingText& rating, std::string_view target_name,
                              std::vector<double>& samples);

}  // namespace velmora
