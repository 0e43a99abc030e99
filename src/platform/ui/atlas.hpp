// The font atlas: baking it from a set of characters at every size in use, and what the font
// file itself holds (its character map and the room each glyph takes in an atlas), so that the
// atlas can grow by the characters that texts need without baking them first.
#pragma once

#include <imgui.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace velmora::ui {

struct BakedAtlas {
  std::unique_ptr<ImFontAtlas> atlas;
  std::vector<ImWchar> ranges;                   // the atlas's font configs point into it
  std::vector<std::pair<float, ImFont*>> fonts;  // by baked size, ascending
};

// Bakes the characters of `chars` that the font has at each of `sizes` (ascending). Nullopt when
// the atlas would be wider or higher than `max_dimension`; throws when the font cannot be read.
std::optional<BakedAtlas> bake_atlas(std::span<const std::byte> font,
                                     const std::vector<float>& sizes,
                                     const ImFontGlyphRangesBuilder& chars,
                                     std::uint32_t max_dimension);

// The texels, padding included, that the glyphs of a baked atlas take.
double glyph_area(const ImFontAtlas& atlas);

// The texels an atlas no wider or higher than `max_dimension` offers its glyphs, less what the
// packing of the library typically loses.
double usable_area(std::uint32_t max_dimension);

// The font file's own view of a character, read without baking anything.
class FontFace {
 public:
  // The bytes stay the caller's and must outlive the face.
  explicit FontFace(std::span<const std::byte> font);
  ~FontFace();
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;

  bool has(ImWchar c) const;
  // The texels, padding included, the glyph of `c` takes in an atlas baked at `sizes`.
  double glyph_area(ImWchar c, const std::vector<float>& sizes) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmora::ui
