// The embedded user-interface font and the glyphs it is baked with.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::ui {

// The Japanese Mincho font file compiled into the program, whole.
std::span<const std::byte> embedded_font();

// Registers text the user interface shows, so that its characters are baked into the font
// atlas from the start, besides Latin-1, punctuation and kana; any other character is baked
// when a text first needs it, at the cost of a rebuild of the atlas then. Call before the
// renderer is made (a context reads the registered texts once, when it is made). Thread-safe.
void add_glyphs(std::u8string_view text);
void add_glyphs(std::string_view utf8_text);
// Every registered text, concatenated (for building the atlas and for tests).
std::string registered_glyphs();

struct FontSettings {
  // The font file; empty means the embedded font.
  std::span<const std::byte> bytes;
  // Sizes the atlas is baked at; text of another size is drawn from the nearest baked size
  // above it (or the largest), scaled.
  std::vector<float> sizes{10.0F, 20.0F, 40.0F};
};

}  // namespace velmora::ui
