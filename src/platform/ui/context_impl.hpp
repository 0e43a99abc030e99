// The toolkit context's insides, shared by the files that talk to the immediate-mode library.
#pragma once

#include <imgui.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/ui/context.hpp"
#include "platform/ui/primitive.hpp"

namespace velmora::ui {

struct Context::Impl {
  Settings settings;
  ImFontAtlas atlas;
  ImGuiContext* imgui = nullptr;
  ImVector<ImWchar> ranges;
  std::vector<std::pair<float, ImFont*>> fonts;  // by baked size, ascending
  AtlasImage image;
  std::string clipboard_text;  // what the last clipboard read handed to the toolkit

  // The baked font to draw text of `size` with and the scale to apply to it.
  std::pair<ImFont*, float> font_for(float size) const;
  // Makes this context the toolkit's current one.
  void make_current() const { ImGui::SetCurrentContext(imgui); }
};

ImU32 to_imgui(const Color& color);

// Appends one of ImGui's draw lists to `out`, clip rectangles moved by -origin.
void append_draw_list(const ImDrawList& list, ImVec2 origin, Primitive& out);

}  // namespace velmora::ui
