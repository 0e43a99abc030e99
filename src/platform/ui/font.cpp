/*
 * Exposes the compiled-in font as a byte span and keeps one process-wide text registry. add_glyphs
 * appends to it under a mutex, and registered_glyphs returns a copy of everything appended so far.
 */
#include <mutex>

#include "platform/ui/font.hpp"

// The font file, compiled in by the build (cmake/embed.cmake).
extern const char velmora_embedded_font[];
extern const std::size_t velmora_embedded_font_size;

namespace velmora::ui {

namespace {
struct Registry {
  std::mutex mutex;
  std::string texts;
};
// A function-local static, so the registry is built on first use with thread-safe initialisation.
Registry& registry() {
  static Registry r;
  return r;
}
}  // namespace

std::span<const std::byte> embedded_font() {
  return {reinterpret_cast<const std::byte*>(velmora_embedded_font), velmora_embedded_font_size};
}

void add_glyphs(std::string_view utf8_text) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  // Texts are appended as they come, duplicates included, with no separator between them.
  r.texts.append(utf8_text);
}

// Reinterprets the char8_t bytes as char in place, so both overloads feed the same registry.
void add_glyphs(std::u8string_view text) {
  add_glyphs(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

std::string registered_glyphs() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  return r.texts;
}

}  // namespace velmora::ui
