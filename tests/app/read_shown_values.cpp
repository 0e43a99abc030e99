// Reads the texts of white 20-unit numbers off a screenshot of the Main page's value row, by
// matching each character against the glyph the toolkit itself draws for it from the program's
// own font atlas (no OCR: the font, size and pixel grid are known exactly).
//   read_shown_values ROW.ppm    prints the texts found, separated by one space
// ROW.ppm: a binary PPM of the row right of the record button, 24 pixels high, scale 1.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>
#include <string>
#include <vector>

#include "platform/ui/context.hpp"
#include "shown_text.hpp"

namespace ui = velmora::ui;

namespace {

constexpr float kSize = 20.0F;
constexpr std::string_view kCharacters = "0123456789.-infNa";

using velmora::testing::Image;

// One character as the toolkit draws it: its coverage from the pen position, and its advance.
struct Glyph {
  char character;
  int advance;
  std::vector<float> mask;  // advance x kSize-high box, row-major
};

Glyph draw_glyph(ui::Context& context, char c) {
  const std::string text(1, c);
  const int advance = velmora::testing::text_width(context, text, kSize);
  return {
      c, advance,
      velmora::testing::draw_text(context, text, kSize, advance, static_cast<int>(kSize)).coverage};
}

float mismatch(const Image& image, const Glyph& glyph, int pen) {
  float sum = 0.0F;
  for (int y = 0; y < static_cast<int>(kSize); ++y) {
    for (int x = 0; x < glyph.advance; ++x) {
      const float d =
          image.at(pen + x, y) - glyph.mask[static_cast<std::size_t>(y * glyph.advance + x)];
      sum += d * d;
    }
  }
  return sum / static_cast<float>(std::max(glyph.advance, 1) * static_cast<int>(kSize));
}

bool column_has_ink(const Image& image, int x) {
  for (int y = 0; y < image.height; ++y) {
    if (image.at(x, y) > 0.6F) return true;
  }
  return false;
}

// The characters of one text whose ink spans [begin, end): the pen start and choice of
// characters that match best.
std::string read_text(const Image& image, const std::vector<Glyph>& glyphs, int begin, int end) {
  std::string best;
  float best_error = std::numeric_limits<float>::infinity();
  for (int start = begin - 4; start <= begin; ++start) {
    std::string text;
    float error = 0.0F;
    for (int pen = start; pen < end - 1;) {
      const Glyph* chosen = nullptr;
      float least = std::numeric_limits<float>::infinity();
      for (const Glyph& g : glyphs) {
        const float e = mismatch(image, g, pen);
        if (e < least) {
          least = e;
          chosen = &g;
        }
      }
      text += chosen->character;
      error += least * static_cast<float>(chosen->advance);
      pen += std::max(chosen->advance, 1);
    }
    if (error < best_error) {
      best_error = error;
      best = text;
    }
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: read_shown_values ROW.ppm\n";
    return 2;
  }
  try {
    const Image image = velmora::testing::read_ppm(argv[1]);
    ui::Settings settings;
    settings.font.sizes = {kSize};  // the values' size only
    ui::Context context{settings};
    std::vector<Glyph> glyphs;
    for (char c : kCharacters)
      glyphs.push_back(draw_glyph(context, c));
    // Texts are runs of inked columns; a gap of six blank columns or more separates two.
    std::vector<std::string> texts;
    int x = 0;
    while (x < image.width) {
      while (x < image.width && !column_has_ink(image, x))
        ++x;
      if (x >= image.width) break;
      const int begin = x;
      int blank = 0;
      int last = x;
      for (; x < image.width && blank < 6; ++x) {
        if (column_has_ink(image, x)) {
          last = x;
          blank = 0;
        } else {
          ++blank;
        }
      }
      texts.push_back(read_text(image, glyphs, begin, last + 1));
    }
    for (std::size_t i = 0; i < texts.size(); ++i)
      std::cout << (i ? " " : "") << texts[i];
    std::cout << "\n";
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "read_shown_values: " << e.what() << "\n";
    return 1;
  }
}
