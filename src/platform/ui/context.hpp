// The toolkit's CPU side: the immediate-mode library's context with the font atlas baked from
// the embedded font. The renderer owns one; tests that need no GPU make one directly.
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

  struct Impl;
  Impl& impl() const { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace velmora::ui
