/*
 * Turns the frame rates of a finished recording into summary text. summarize_samples sorts the
 * samples in place, then reads the minimum and maximum from the ends. It takes the three
 * percentiles at the indices from percentile_index. For the rated target it names the 5th
 * percentile with rate_p5 and stores that name in `rating` under its mutex.
 */
#include "controls/summary.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <mutex>

#include "controls/number_text.hpp"

namespace velmora {

void sort_samples(std::vector<double>& samples) {
  std::stable_sort(samples.begin(), samples.end());
}

size_t percentile_index(size_t count, float fraction) {
  const float product = static_cast<float>(count) * fraction;
  // A product that is negative or zero maps to index 0.
  if (!(product > 0.0F)) return 0;  // also NaN
  // 2^64 as a float; the conversion below is defined only under it.
  if (product >= 18446744073709551616.0F) return std::numeric_limits<size_t>::max();
  // Truncates the product. For example, 100 samples at kP5 give 5.0, so the index is 5.
  return static_cast<size_t>(product);
}

std::string_view rate_p5(double p5) {
  // Bands are 5 wide and checked from the top, so 47.3 falls to "Good" and exactly 30.0 gives
  // "Very Poor".
  if (p5 >= 55.0) return "Awesome";
  if (p5 >= 50.0) return "Excellent";
  if (p5 >= 45.0) return "Good";
  if (p5 >= 40.0) return "Fair";
  if (p5 >= 35.0) return "Poor";
  if (p5 >= 30.0) return "Very Poor";
  return "Unacceptable";
}

std::string summarize_samples(const RatingText& rating, std::string_view target_name,
                              std::vector<double>& samples) {
  sort_samples(samples);
  const size_t n = samples.size();
  double sum = 0.0;
  for (double v : samples)
    sum += v;
  // `samples` must not be empty: both the average and front() need at least one sample.
  const double avg = sum / static_cast<double>(n);
  const double p5 = samples[percentile_index(n, kP5)];
  const double p50 = samples[percentile_index(n, kP50)];
  const double p95 = samples[percentile_index(n, kP95)];

  std::string text = "Avg: " + two_decimals(avg) + ", Min: " + two_decimals(samples.front()) +
                     ", Max: " + two_decimals(samples.back()) + "\n";
  text += "P5: " + two_decimals(p5) + ", P50: " + two_decimals(p50) +
          ", P95: " + two_decimals(p95) + "\n";
  if (target_name == kRatedTarget) {
    const std::string_view name = rate_p5(p5);
    {
      // The rating is written under its mutex because other code reads `rating` through the same
      // lock.
      std::lock_guard lock(rating->mutex);
      rating->value = name;
    }
    text += "評価: ";
    text += name;
  }
  return text;
}

}  // namespace velmora
