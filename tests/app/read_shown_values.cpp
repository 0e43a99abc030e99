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
#include "platform/ui/program.hpp"

namespace ui = velmora::ui;

namespace {

constexpr float kSize = 20.0F;
constexpr std::string_view kCharacters = "0123456789.-infNa";

struct Image {
  int width = 0;
  int height = 0;
  std::vector<float> ink;  // whiteness 0..1: the smallest of the three channels
  float at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0.0F;
    return ink[static_cast<std::size_t>(y * width + x)];
  }
};

Image read_ppm(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int max = 0;
  Image image;
  in >> magic >> image.width >> image.height >> max;
  in.get();
  if (magic != "P6" || max != 255 || !in) throw std::runtime_error("not an 8-bit binary PPM");
  image.ink.resize(static_cast<std::size_t>(image.width * image.height));
  for (float& ink : image.ink) {
    unsigned char rgb[3];
    in.read(reinterpret_cast<char*>(rgb), 3);
    ink = static_cast<float>(std::min({rgb[0], rgb[1], rgb[2]})) / 255.0F;
  }
  if (!in) throw std::runtime_error("the PPM is cut short");
  return image;
}

// One character as the toolkit draws it: its coverage from the pen position, and its advance.
struct Glyph {
  char character;
  int advance;
  std::vector<float> mask;  // advance x kSize-high box, row-major
};

struct OneText {
  using Message = int;
  std::string text;
  ui::Command update(Message) { return ui::Command::none(); }
  ui::Element<Message> view() { return ui::Text(text).size(kSize).color(ui::Color::white()); }
};

Glyph draw_glyph(ui::Context& context, char c) {
  ui::Debug debug;
  ui::ProgramState<OneText> state(OneText{std::string(1, c)}, {100.0F, 40.0F}, {-1.0F, -1.0F},
                                  context, debug);
  const ui::AtlasImage atlas = context.atlas();
  Glyph glyph{
      c,
      static_cast<int>(std::lround(
          ui::detail::measure_text(context, std::string(1, c), kSize, ui::unbounded).width)),
      {}};
  glyph.mask.assign(static_cast<std::size_t>(glyph.advance) * static_cast<std::size_t>(kSize),
                    0.0F);
  const auto& v = state.primitive().vertices;
  for (std::size_t q = 0; q + 3 < v.size(); q += 4) {  // one quad a glyph
    const ui::DrawVertex& a = v[q];
    const ui::DrawVertex& b = v[q + 2];
    for (int y = static_cast<int>(std::floor(a.y)); y < static_cast<int>(std::ceil(b.y)); ++y) {
      for (int x = static_cast<int>(std::floor(a.x)); x < static_cast<int>(std::ceil(b.x)); ++x) {
        if (x < 0 || x >= glyph.advance || y < 0 || y >= static_cast<int>(kSize)) continue;
        const float u = a.u + (static_cast<float>(x) + 0.5F - a.x) / (b.x - a.x) * (b.u - a.u);
        const float t = a.v + (static_cast<float>(y) + 0.5F - a.y) / (b.y - a.y) * (b.v - a.v);
        const auto tx = std::clamp(static_cast<int>(u * static_cast<float>(atlas.width)), 0,
                                   static_cast<int>(atlas.width) - 1);
        const auto ty = std::clamp(static_cast<int>(t * static_cast<float>(atlas.height)), 0,
                                   static_cast<int>(atlas.height) - 1);
        glyph.mask[static_cast<std::size_t>(y * glyph.advance + x)] =
            static_cast<float>(atlas.alpha[static_cast<std::size_t>(ty) * atlas.width +
                                           static_cast<std::size_t>(tx)]) /
            255.0F;
      }
    }
  }
  return glyph;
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
    const Image image = read_ppm(argv[1]);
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
