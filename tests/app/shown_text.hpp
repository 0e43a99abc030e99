#pragma once
// Reading the program's texts off screenshots of its pages by matching them against the
// toolkit's own drawing of a text in white from the program's font atlas (no OCR: the font,
// size and pixel grid are known exactly). Shared by the tools of the end-to-end runs.

#include <string>
#include <utility>
#include <vector>

#include "platform/ui/context.hpp"

namespace velmora::testing {

// A screenshot's whiteness: the smallest of the three channels, 0..1; outside the image 0.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<float> ink;
  float at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0.0F;
    return ink[static_cast<std::size_t>(y * width + x)];
  }
};

// A binary 8-bit PPM; throws when the file is not one.
Image read_ppm(const char* path);

// A text's coverage of the pixels from the pen position.
struct TextMask {
  int width = 0;
  int height = 0;
  std::vector<float> coverage;              // 0..1, row-major
  std::vector<std::pair<int, int>> glyphs;  // each drawn glyph's columns [first, last)
  float at(int x, int y) const { return coverage[static_cast<std::size_t>(y * width + x)]; }
};

// The width of `text` at `size` as the toolkit lays it out, in whole pixels.
int text_width(ui::Context& context, const std::string& text, float size);

// `text` at `size`, drawn from the pen at (0, 0) into a `width` x `height` box.
TextMask draw_text(ui::Context& context, const std::string& text, float size, int width,
                   int height);

}  // namespace velmora::testing
