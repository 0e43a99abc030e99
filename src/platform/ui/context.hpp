// The toolkit's CPU side: the immediate-mode library's context with the font atlas baked from
// the embedded font. The atlas starts with Latin-1, punctuation, kana and the registered texts
// (font.hpp), and grows by every other character of the font that a text measured or drawn
// holds, within the largest texture the GPU takes. The renderer owns one; tests that need no GPU
// make one directly.
#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "platform/ui/font.hpp"
#include "platform/ui/types.hpp"

namespace velmora::ui {

struct Settings {
  FontSettings font;
  float default_text_size = 20.0F;
  // Colour of texts that have none of their own and are not inside a styled widget.
  Color default_text_color = Color::black();
  bool antialiasing = false;
  // The largest side of a texture the GPU takes: the atlas grows no larger (the renderer sets
  // the device's).
  std::uint32_t max_atlas_dimension = 8192;
};

struct AtlasImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::span<const std::uint8_t> alpha;  // one byte a texel, row-major
};

class Context {
 public:
  explicit Context(const Settings& settings = {});
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  const Settings& settings() const;
  AtlasImage atlas() const;
  // Whether the atlas holds a glyph for the code point at every baked size.
  bool has_glyph(char32_t code_point) const;
  // Bakes into the atlas the characters that texts measured or drawn since the last call held,
  // that the font has and the atlas lacked, as many as fit. True when the atlas changed: what
  // was laid out or drawn before is to be laid out and drawn again. Once the atlas is full it
  // stays as it is, and further characters are drawn as the font's missing-glyph mark.
  bool bake_shown_glyphs();
  // Counts the atlas's changes (the renderer uploads it again after one).
  std::uint64_t atlas_generation() const;

  struct Impl;
  Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmora::ui
