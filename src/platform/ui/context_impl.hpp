// The toolkit context's insides, shared by the files that talk to the immediate-mode library.
#pragma once

#include <imgui.h>

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ui/atlas.hpp"
#include "platform/ui/context.hpp"
#include "platform/ui/primitive.hpp"

namespace velmora::ui {

struct Context::Impl {
  Settings settings;
  std::span<const std::byte> font_bytes;
  std::unique_ptr<FontFace> face;
  BakedAtlas baked;
  ImGuiContext* imgui = nullptr;
  // The characters the atlas was baked with (the font may lack some of them).
  ImFontGlyphRangesBuilder in_atlas;
  AtlasImage image;
  std::uint64_t generation = 0;
  bool atlas_full = false;
  // Characters that texts held since the last bake: every one met is marked, those that the
  // font has and the atlas lacks are kept for the next bake.
  mutable ImFontGlyphRangesBuilder met;
  mutable std::vector<ImWchar> wanted;
  std::string clipboard_text;  // what the last clipboard read handed to the toolkit

  // The baked font to draw text of `size` with and the scale to apply to it.
  std::pair<ImFont*, float> font_for(float size) const;
  // Notes the characters of a text about to be measured or drawn (see bake_shown_glyphs).
  void note_text(std::string_view text) const;
  // Makes `next` the atlas: the library's context, the image and the generation follow.
  void install(BakedAtlas next);
  // Makes this context the toolkit's current one.
  void make_current() const { ImGui::SetCurrentContext(imgui); }
};

ImU32 to_imgui(const Color& color);

// Appends one of ImGui's draw lists to `out`, clip rectangles moved by -origin.
void append_draw_list(const ImDrawList& list, ImVec2 origin, Primitive& out);

}  // namespace velmora::ui
