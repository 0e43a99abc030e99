#pragma once
// The texts the pages show, for the font atlas: their characters are baked besides the usual
// Japanese range, which lacks some of them (閾).

#include <span>
#include <string_view>

namespace velmora {

// Labels, button texts and placeholders of the three pages.
std::span<const std::string_view> page_texts();
// The Japanese texts of the system log, which the SysLog page shows.
std::span<const std::string_view> log_texts();

// Registers both with the toolkit; call before the renderer is made.
void register_page_glyphs();

}  // namespace velmora
