#include "platform/ui/atlas.hpp"

#include <stb/stb_truetype.h>

#include <algorithm>
#include <stdexcept>

namespace velmora::ui {

namespace {

constexpr int glyph_padding = 1;  // the library's default space between glyphs
// The library makes an atlas no wider than this unless asked.
constexpr std::uint32_t widest_chosen = 4096;
// The share of an atlas's texels that packing glyphs of three sizes fills at least.
constexpr double packing_share = 0.75;

std::uint32_t power_of_two_within(std::uint32_t n) {
  std::uint32_t p = 1;
  while (p <= n / 2)
    p *= 2;
  return p;
}

}  // namespace

std::optional<BakedAtlas> bake_atlas(std::span<const std::byte> font,
                                     const std::vector<float>& sizes,
                                     const ImFontGlyphRangesBuilder& chars,
                                     std::uint32_t max_dimension) {
  BakedAtlas baked;
  baked.atlas = std::make_unique<ImFontAtlas>();
  ImFontAtlas& atlas = *baked.atlas;
  atlas.Flags |= ImFontAtlasFlags_NoMouseCursors;
  atlas.TexGlyphPadding = glyph_padding;
  // Heights are powers of two: a limit below the library's own width choice narrows it too.
  const std::uint32_t side = power_of_two_within(max_dimension);
  if (side < widest_chosen) atlas.TexDesiredWidth = static_cast<int>(side);

  ImFontGlyphRangesBuilder builder = chars;
  ImVector<ImWchar> ranges;
  builder.BuildRanges(&ranges);
  baked.ranges.assign(ranges.begin(), ranges.end());
  for (float size : sizes) {
    ImFontConfig config;
    // Handed over as the atlas's own, the bytes are not copied (one copy of the whole font per
    // size otherwise); taken back at once below, so that the atlas never frees them.
    config.FontDataOwnedByAtlas = true;
    config.OversampleH = 1;
    config.OversampleV = 1;
    config.PixelSnapH = true;
    // The library only reads the data.
    void* data = const_cast<std::byte*>(font.data());
    ImFont* added = atlas.AddFontFromMemoryTTF(data, static_cast<int>(font.size()), size, &config,
                                               baked.ranges.data());
    for (ImFontConfig& taken : atlas.ConfigData)
      taken.FontDataOwnedByAtlas = false;
    if (added == nullptr) throw std::runtime_error("the user-interface font cannot be read");
    baked.fonts.emplace_back(size, added);
  }
  if (!atlas.Build() || atlas.TexPixelsAlpha8 == nullptr)
    throw std::runtime_error("the font atlas cannot be built");
  if (static_cast<std::uint32_t>(atlas.TexWidth) > max_dimension ||
      static_cast<std::uint32_t>(atlas.TexHeight) > max_dimension)
    return std::nullopt;
  atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(1)));
  return baked;
}

double glyph_area(const ImFontAtlas& atlas) {
  double area = 0.0;
  for (const ImFont* font : atlas.Fonts) {
    for (const ImFontGlyph& glyph : font->Glyphs) {
      area += static_cast<double>(glyph.X1 - glyph.X0 + glyph_padding) *
              static_cast<double>(glyph.Y1 - glyph.Y0 + glyph_padding);
    }
  }
  return area;
}

double usable_area(std::uint32_t max_dimension) {
  const std::uint32_t side = power_of_two_within(max_dimension);
  return static_cast<double>(std::min(side, widest_chosen)) * side * packing_share;
}

struct FontFace::Impl {
  stbtt_fontinfo info{};
  bool readable = false;
};

FontFace::FontFace(std::span<const std::byte> font) : impl_(std::make_unique<Impl>()) {
  const auto* data = reinterpret_cast<const unsigned char*>(font.data());
  const int offset = font.empty() ? -1 : stbtt_GetFontOffsetForIndex(data, 0);
  impl_->readable = offset >= 0 && stbtt_InitFont(&impl_->info, data, offset) != 0;
}

FontFace::~FontFace() = default;

bool FontFace::has(ImWchar c) const {
  return impl_->readable && stbtt_FindGlyphIndex(&impl_->info, c) != 0;
}

double FontFace::glyph_area(ImWchar c, const std::vector<float>& sizes) const {
  if (!impl_->readable) return 0.0;
  const int glyph = stbtt_FindGlyphIndex(&impl_->info, c);
  double area = 0.0;
  for (float size : sizes) {
    const float scale = stbtt_ScaleForPixelHeight(&impl_->info, size);
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    stbtt_GetGlyphBitmapBox(&impl_->info, glyph, scale, scale, &x0, &y0, &x1, &y1);
    area += static_cast<double>(x1 - x0 + glyph_padding) * (y1 - y0 + glyph_padding);
  }
  return area;
}

}  // namespace velmora::ui
