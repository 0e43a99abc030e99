// Tells whether a screenshot of a page shows given lines of white text: each line is drawn by
// the toolkit from the program's own font atlas, laid over the backdrop (a screenshot of the
// same place without the window) and looked for at every place of the image.
//   shows_text SHOT.ppm BACKDROP.ppm SIZE LINE...
// prints, for every line, whether it is shown, its errors and place, and exits 0 when every
// line is shown, 1 when one is not (2 on bad arguments).
//
// A place shows a line when the whiteness of its pixels is what white text of that coverage
// gives over the backdrop (dimmed by the page's own background), in the line as a whole and in
// each of its glyphs and in the gap after its end, and when each of its digits fits there
// better than any other digit: a line with a glyph drawn differently, missing or added, or
// with another number, is not shown.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "platform/ui/font.hpp"
#include "shown_text.hpp"

namespace ui = velmora::ui;
using velmora::testing::Image;
using velmora::testing::TextMask;

namespace {

// Root-mean-square differences in whiteness (0..1) a shown line stays within.
constexpr double kLineError = 0.05;
constexpr double kGlyphError = 0.15;  // a neighbour line's descenders reach into a glyph
constexpr int kGap = 3;               // blank columns after the line's end

// The page's own background dims the backdrop by a factor k, taken from the pixels the line
// leaves blank: there the screenshot shows k b over a backdrop of whiteness b.
double dimming(const Image& shot, const Image& backdrop, const TextMask& mask, int span, int left,
               int top) {
  double both = 0.0, under = 0.0;
  for (int y = 0; y < mask.height; ++y) {
    for (int x = 0; x < span; ++x) {
      if (x < mask.width && mask.at(x, y) > 0.0F) continue;
      const double b = backdrop.at(left + x, top + y);
      both += shot.at(left + x, top + y) * b;
      under += b * b;
    }
  }
  return under > 0.0 ? std::clamp(both / under, 0.0, 1.0) : 1.0;
}

// White text of coverage c over a dimmed backdrop shows c + k b (1 - c).
double error(const Image& shot, const Image& backdrop, const TextMask& mask, double k, int x0,
             int x1, int left, int top) {
  double sum = 0.0;
  for (int y = 0; y < mask.height; ++y) {
    for (int x = x0; x < x1; ++x) {
      const double cover = x < mask.width ? mask.at(x, y) : 0.0;
      const double under = k * backdrop.at(left + x, top + y);
      const double d = shot.at(left + x, top + y) - (cover + under * (1.0 - cover));
      sum += d * d;
    }
  }
  const int pixels = std::max((x1 - x0) * mask.height, 1);
  return std::sqrt(sum / pixels);
}

struct Match {
  double line = 1.0;
  double worst_glyph = 1.0;
  double dimming = 1.0;
  int x = 0;
  int y = 0;
};

Match best_place(const Image& shot, const Image& backdrop, const TextMask& mask) {
  Match best;
  const int span = mask.width + kGap;
  for (int top = 0; top + mask.height <= shot.height; ++top) {
    for (int left = 0; left + span <= shot.width; ++left) {
      const double k = dimming(shot, backdrop, mask, span, left, top);
      const double line = error(shot, backdrop, mask, k, 0, span, left, top);
      if (line < best.line) best = {line, 0.0, k, left, top};
    }
  }
  auto pieces = mask.glyphs;
  pieces.emplace_back(mask.width, span);
  for (const auto& [first, last] : pieces) {
    best.worst_glyph = std::max(
        best.worst_glyph, error(shot, backdrop, mask, best.dimming, first, last, best.x, best.y));
  }
  return best;
}

// The line's error at a place with the digit at `at` replaced by `digit`.
double error_with_digit(ui::Context& context, const std::string& line, std::size_t at, char digit,
                        float size, const Image& shot, const Image& backdrop, const Match& m) {
  std::string variant = line;
  variant[at] = digit;
  const int width = velmora::testing::text_width(context, variant, size);
  const TextMask mask =
      velmora::testing::draw_text(context, variant, size, width, static_cast<int>(size));
  const int span = std::min(width + kGap, shot.width - m.x);
  return error(shot, backdrop, mask, m.dimming, 0, span, m.x, m.y);
}

// The first digit of the line that another digit matches as well or better at its place, as
// "position:digit"; empty when every digit reads as itself.
std::string misread_digit(ui::Context& context, const std::string& line, float size,
                          const Image& shot, const Image& backdrop, const Match& m) {
  const double own = error_with_digit(context, line, 0, line[0], size, shot, backdrop, m);
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] < '0' || line[i] > '9') continue;
    for (char d = '0'; d <= '9'; ++d) {
      if (d == line[i]) continue;
      if (error_with_digit(context, line, i, d, size, shot, backdrop, m) <= own)
        return std::to_string(i) + ":" + d;
    }
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::cerr << "usage: shows_text SHOT.ppm BACKDROP.ppm SIZE LINE...\n";
    return 2;
  }
  try {
    const Image shot = velmora::testing::read_ppm(argv[1]);
    const Image backdrop = velmora::testing::read_ppm(argv[2]);
    if (shot.width != backdrop.width || shot.height != backdrop.height) {
      std::cerr << "shows_text: the backdrop is not the size of the screenshot\n";
      return 2;
    }
    const float size = std::strtof(argv[3], nullptr);
    const std::vector<std::string> lines(argv + 4, argv + argc);
    for (const std::string& line : lines)
      ui::add_glyphs(line);  // kanji are baked only when a text holds them
    ui::Settings settings;
    settings.font.sizes = {size};
    ui::Context context{settings};
    bool all = true;
    for (const std::string& line : lines) {
      const int width = velmora::testing::text_width(context, line, size);
      const TextMask mask =
          velmora::testing::draw_text(context, line, size, width, static_cast<int>(size));
      const Match m = best_place(shot, backdrop, mask);
      const bool near = m.line <= kLineError && m.worst_glyph <= kGlyphError;
      const std::string misread = near ? misread_digit(context, line, size, shot, backdrop, m) : "";
      const bool shown = near && misread.empty();
      all = all && shown;
      std::cout << (shown ? "shown" : "not shown") << " (error " << m.line << ", worst glyph "
                << m.worst_glyph << ", at " << m.x << "," << m.y
                << (misread.empty() ? "" : ", digit " + misread + " fits as well") << "): " << line
                << "\n";
    }
    return all ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "shows_text: " << e.what() << "\n";
    return 2;
  }
}
