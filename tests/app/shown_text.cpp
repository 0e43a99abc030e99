/*
 * Helpers that turn a screenshot into per-pixel whiteness and render a text the way the toolkit
 * draws it, as a coverage mask. read_ppm parses a binary PPM, and text_width asks the toolkit's
 * layout for a text's width. draw_text runs a one-text program through the toolkit and resamples
 * each glyph quad from the font atlas's alpha into the mask, recording each glyph's columns.
 */
#include "shown_text.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <stdexcept>

#include "platform/ui/program.hpp"

namespace velmora::testing {

namespace {

// A minimal program showing one white text and ignoring every message, so its layout is just that
// text's drawing.
struct OneText {
  using Message = int;
  std::string text;
  float size;
  ui::Command update(Message) { return ui::Command::none(); }
  ui::Element<Message> view() { return ui::Text(text).size(size).color(ui::Color::white()); }
};

}  // namespace

Image read_ppm(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int max = 0;
  Image image;
  in >> magic >> image.width >> image.height >> max;
  // Skips the single whitespace byte after the maximum value, where the binary pixel data starts.
  in.get();
  if (magic != "P6" || max != 255 || !in) throw std::runtime_error("not an 8-bit binary PPM");
  image.ink.resize(static_cast<std::size_t>(image.width * image.height));
  for (float& ink : image.ink) {
    unsigned char rgb[3];
    in.read(reinterpret_cast<char*>(rgb), 3);
    // Whiteness is the smallest channel: a pixel of 255, 200, 255 gives 200/255, about 0.78, so
    // only pixels near white count as ink.
    ink = static_cast<float>(std::min({rgb[0], rgb[1], rgb[2]})) / 255.0F;
  }
  if (!in) throw std::runtime_error("the PPM is cut short");
  return image;
}

int text_width(ui::Context& context, const std::string& text, float size) {
  // lround rounds halves away from zero, so a measured width of 41.5 becomes 42.
  return static_cast<int>(
      std::lround(ui::detail::measure_text(context, text, size, ui::unbounded).width));
}

TextMask draw_text(ui::Context& context, const std::string& text, float size, int width,
                   int height) {
  ui::Debug debug;
  // Wide enough that no line wraps.
  ui::ProgramState<OneText> state(OneText{text, size}, {100'000.0F, 4.0F * size}, {-1.0F, -1.0F},
                                  context, debug);
  const ui::AtlasImage atlas = context.atlas();
  TextMask mask{width, height, std::vector<float>(static_cast<std::size_t>(width * height)), {}};
  const auto& v = state.primitive().vertices;
  // Vertex 0 and vertex 2 of each quad are taken as opposite corners, a at top left and b at
  // bottom right; a trailing group of fewer than four vertices is skipped.
  for (std::size_t q = 0; q + 3 < v.size(); q += 4) {  // one quad a glyph
    const ui::DrawVertex& a = v[q];
    const ui::DrawVertex& b = v[q + 2];
    const int left = static_cast<int>(std::floor(a.x));
    const int right = static_cast<int>(std::ceil(b.x));
    // Columns are stored clipped to the mask: a glyph from x 2.3 to 9.6 covers columns 2 to 9 and
    // is stored as (2, 10).
    mask.glyphs.emplace_back(std::max(left, 0), std::min(right, width));
    for (int y = static_cast<int>(std::floor(a.y)); y < static_cast<int>(std::ceil(b.y)); ++y) {
      for (int x = left; x < right; ++x) {
        if (x < 0 || x >= width || y < 0 || y >= height) continue;
        // Each pixel centre maps linearly into the quad's atlas coordinates; with a.x 2.3 and b.x
        // 9.6, column 2 samples 0.2/7.3 of the way from a.u to b.u.
        const float u = a.u + (static_cast<float>(x) + 0.5F - a.x) / (b.x - a.x) * (b.u - a.u);
        const float t = a.v + (static_cast<float>(y) + 0.5F - a.y) / (b.y - a.y) * (b.v - a.v);
        // Nearest texel, clamped so that a centre at the quad's edge never reads past the atlas.
        const auto tx = std::clamp(static_cast<int>(u * static_cast<float>(atlas.width)), 0,
                                   static_cast<int>(atlas.width) - 1);
        const auto ty = std::clamp(static_cast<int>(t * static_cast<float>(atlas.height)), 0,
                                   static_cast<int>(atlas.height) - 1);
        mask.coverage[static_cast<std::size_t>(y * width + x)] =
            static_cast<float>(atlas.alpha[static_cast<std::size_t>(ty) * atlas.width +
                                           static_cast<std::size_t>(tx)]) /
            255.0F;
      }
    }
  }
  return mask;
}

}  // namespace velmora::testing
