// The widgets' frame on the immediate-mode library: drawing, hit testing and the library's own
// text-input and pop-up machinery, at the positions our layout gave.
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ui/context_impl.hpp"
#include "platform/ui/frame_impl.hpp"

namespace velmora::ui::detail {

namespace {

ImVec2 vec(Point p) {
  return {p.x, p.y};
}
ImVec4 vec4(const Color& c) {
  return {c.r, c.g, c.b, c.a};
}

// Screen position of a point of the current window's content (scroll-aware).
ImVec2 screen(Point local) {
  // Moves the library's layout cursor as a side effect, so code that submits an item afterwards
  // must set the cursor again.
  ImGui::SetCursorPos(vec(local));
  return ImGui::GetCursorScreenPos();
}

// Rectangles under one unit wide or high are skipped by the widgets: no item is submitted and
// nothing is drawn.
bool drawable(Rectangle r) {
  return r.width >= 1.0F && r.height >= 1.0F;
}

// The library scales a baked font through its Scale; restored when the scope ends.
class FontScope {
 public:
  // font_for gives a baked font and the scale to draw it at, and the size is floored at 1. The
  // scale is set on the font before PushFont, so the library's own measuring and drawing inside
  // the scope use the requested size.
  FontScope(const Context::Impl& context, float size) {
    auto [font, scale] = context.font_for(std::max(size, 1.0F));
    font_ = font;
    saved_ = font->Scale;
    font->Scale = scale;
    ImGui::PushFont(font);
  }
  // Pops the font first and then puts back the font's previous Scale. Copying is deleted, so each
  // push is undone exactly once.
  ~FontScope() {
    ImGui::PopFont();
    font_->Scale = saved_;
  }
  FontScope(const FontScope&) = delete;
  FontScope& operator=(const FontScope&) = delete;

 private:
  ImFont* font_;
  float saved_;
};

void draw_box(ImDrawList* list, ImVec2 min, ImVec2 max, std::optional<Color> background,
              float radius, float border_width, const Color& border) {
  // The background and border are each skipped when absent, fully transparent or of zero width.
  if (background && background->a > 0.0F) {
    list->AddRectFilled(min, max, to_imgui(*background), radius);
  }
  if (border_width > 0.0F && border.a > 0.0F) {
    // The library strokes along the edge's centre; keep the stroke inside the box.
    const float half = border_width / 2.0F;
    // With a border width of 2 on a box from 0 to 100, the stroke runs along 1 and 99, so it
    // covers 0 to 2 and 98 to 100.
    list->AddRect({min.x + half, min.y + half}, {max.x - half, max.y - half}, to_imgui(border),
                  radius, 0, border_width);
  }
}

}  // namespace

ImGuiFrame::ImGuiFrame(const Context& context) : context_(context.impl()) {
  // The default text colour is the bottom of the colour stack: text outside buttons uses it, and
  // begin_button and end_button push and pop above it.
  text_colors_.push_back(context_.settings.default_text_color);
}

float ImGuiFrame::default_text_size() const {
  return context_.settings.default_text_size;
}

void ImGuiFrame::text(Rectangle bounds, std::string_view text, float size,
                      std::optional<Color> color, float wrap_width) {
  // A non-positive size or empty text draws nothing and registers nothing.
  if (size <= 0.0F || text.empty()) return;
  context_.note_text(text);
  const auto [font, scale] = context_.font_for(size);
  (void)scale;
  // The width on one unbounded line decides wrapping. With a wrap_width of 100, a natural width of
  // 100.3 stays on one line (not above 100.5), while 101 wraps at 100.
  const ImVec2 natural =
      font->CalcTextSizeA(size, FLT_MAX, 0.0F, text.data(), text.data() + text.size());
  // Only text wider than its node wraps (a node as wide as its text must not wrap by rounding).
  const float wrap = natural.x > wrap_width + 0.5F ? wrap_width : 0.0F;
  const ImVec2 at = screen({bounds.x, bounds.y});
  ImDrawList* list = ImGui::GetWindowDrawList();
  const float clip_top = list->GetClipRectMin().y;
  const float clip_bottom = list->GetClipRectMax().y;
  // An explicit colour wins; otherwise the top of the stack is used, which inside a button is its
  // appearance's text colour.
  const ImU32 colour = to_imgui(color.value_or(text_colors_.back()));
  // Line by line, only the lines that meet the clip rectangle: the library emits every glyph of
  // a wrapped text, seen or not, and a long text would overflow the draw list's 16-bit indices.
  const char* begin = text.data();
  const char* const end = text.data() + text.size();
  float y = at.y;
  // Splits at '\n'. A wrapped line's height is measured with wrapping, and an unwrapped line
  // counts as one size. Lines wholly above the clip are measured but not emitted, and the loop
  // stops at the first line that starts at or below the clip's bottom. Empty lines draw nothing
  // but still advance y.
  while (begin < end && y < clip_bottom) {
    const char* newline = static_cast<const char*>(std::memchr(begin, '\n', end - begin));
    const char* line_end = newline != nullptr ? newline : end;
    const float height =
        wrap > 0.0F ? font->CalcTextSizeA(size, FLT_MAX, wrap, begin, line_end).y : size;
    if (y + height > clip_top && line_end > begin) {
      list->AddText(font, size, {at.x, y}, colour, begin, line_end, wrap);
    }
    y += height;
    begin = newline != nullptr ? newline + 1 : end;
  }
}

bool ImGuiFrame::begin_button(ButtonState& state, Rectangle bounds, const ButtonStyleSheet& sheet,
                              bool enabled) {
  // The state's id scopes the library's ids, so many buttons can share the "##button" label;
  // end_button pops it.
  ImGui::PushID(static_cast<int>(state.id()));
  bool clicked = false;
  bool hovered = false;
  bool held = false;
  if (drawable(bounds)) {
    ImGui::SetCursorPos(vec({bounds.x, bounds.y}));
    if (!enabled) ImGui::BeginDisabled();
    clicked = ImGui::InvisibleButton("##button", {bounds.width, bounds.height});
    hovered = ImGui::IsItemHovered();
    held = ImGui::IsItemActive();
    if (!enabled) ImGui::EndDisabled();
  }
  // The state is updated even when the bounds are too small to draw, with held and hovered both
  // false then.
  state.set(held, hovered);
  // Precedence is disabled, then pressed (only while held with the pointer still over the button),
  // then hovered, then the normal appearance.
  const ButtonAppearance appearance = !enabled          ? sheet.disabled()
                                      : held && hovered ? sheet.pressed()
                                      : hovered         ? sheet.hovered()
                                                        : sheet.active();
  if (enabled && hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  if (drawable(bounds)) {
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 min = screen({bounds.x, bounds.y});
    const ImVec2 max{min.x + bounds.width, min.y + bounds.height};
    const Vector shadow = appearance.shadow_offset;
    if (appearance.background && (shadow.x != 0.0F || shadow.y != 0.0F)) {
      // The shadow's alpha is half the background's, so a background alpha of 0.8 gives black at
      // 0.4. It is drawn offset and before the box, so the box covers its overlap.
      const Color shade{0.0F, 0.0F, 0.0F, 0.5F * appearance.background->a};
      list->AddRectFilled({min.x + shadow.x, min.y + shadow.y},
                          {max.x + shadow.x, max.y + shadow.y}, to_imgui(shade),
                          appearance.border_radius);
    }
    draw_box(list, min, max, appearance.background, appearance.border_radius,
             appearance.border_width, appearance.border_color);
  }
  // Pushed even for undrawable buttons, so end_button's pop always has a match.
  text_colors_.push_back(appearance.text_color);
  // A click on a disabled button never counts.
  return enabled && clicked;
}

void ImGuiFrame::end_button() {
  text_colors_.pop_back();
  ImGui::PopID();
}

void ImGuiFrame::begin_scrollable(ScrollState& state, Rectangle bounds, Size content) {
  // The ID, style variable and child window pushed here are popped in reverse by end_scrollable,
  // so the two calls must always be paired.
  ImGui::PushID(static_cast<int>(state.id()));
  ImGui::SetCursorPos(vec({bounds.x, bounds.y}));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0F, 0.0F));
  ImGui::BeginChild("##scrollable", {std::max(bounds.width, 1.0F), std::max(bounds.height, 1.0F)},
                    false, ImGuiWindowFlags_NoBackground);
  float request = 0.0F;
  // The request is clamped to the range the library computed from the previous frame's extent, so
  // a request of 500 with a ScrollMax of 320 scrolls to 320. Setting ScrollTarget to FLT_MAX drops
  // any target the library has pending, so it cannot override this offset.
  if (state.take_request(request)) {
    // At once, so that this frame's content is placed at the new offset.
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    window->Scroll.y = std::clamp(request, 0.0F, window->ScrollMax.y);
    window->ScrollTarget.y = FLT_MAX;
  }
  // The content's extent, so the library knows how far it scrolls.
  ImGui::SetCursorPos({0.0F, 0.0F});
  // At least 1 by 1, so even empty content submits a valid item.
  ImGui::Dummy({std::max(content.width, 1.0F), std::max(content.height, 1.0F)});
}

void ImGuiFrame::end_scrollable(ScrollState& state) {
  // Read before EndChild, while the child is still the current window, so the offset stored is
  // this scrollable's own, including the user's scrolling in this frame.
  state.set_offset(ImGui::GetScrollY());
  ImGui::EndChild();
  ImGui::PopStyleVar();
  ImGui::PopID();
}

TextInputOutcome ImGuiFrame::text_input(TextInputState& state, Rectangle bounds,
                                        std::string_view placeholder, const std::string& value,
                                        float size, const Padding& padding,
                                        const TextInputStyleSheet& sheet) {
  // Starts with no change and no submit. It stays that way, and the state is left untouched, when
  // the bounds are too small to draw.
  TextInputOutcome outcome;
  ImGui::PushID(static_cast<int>(state.id()));
  // The box follows the input's state as of the previous frame (the library decides focus and
  // hover while it runs the field, after the box is drawn).
  const TextInputAppearance appearance = state.is_focused()   ? sheet.focused()
                                         : state.is_hovered() ? sheet.hovered()
                                                              : sheet.active();
  if (drawable(bounds)) {
    const ImVec2 min = screen({bounds.x, bounds.y});
    draw_box(ImGui::GetWindowDrawList(), min, {min.x + bounds.width, min.y + bounds.height},
             appearance.background, appearance.border_radius, appearance.border_width,
             appearance.border_color);
    context_.note_text(value);
    context_.note_text(placeholder);
    FontScope font(context_, size);
    // The frame padding places the text inside the box. The frame colours are transparent so the
    // library paints nothing over the box drawn above. TextDisabled is the colour the library uses
    // for the hint.
    ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, ImVec2(padding.left, padding.top));
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0.0F);
    ImGui::PushStyleColor(ImGuiCol_FrameBg, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_FrameBgHovered, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_FrameBgActive, ImVec4(0, 0, 0, 0));
    ImGui::PushStyleColor(ImGuiCol_Text, vec4(sheet.value_color()));
    ImGui::PushStyleColor(ImGuiCol_TextDisabled, vec4(sheet.placeholder_color()));
    ImGui::PushStyleColor(ImGuiCol_TextSelectedBg, vec4(sheet.selection_color()));
    ImGui::SetCursorPos(vec({bounds.x, bounds.y}));
    ImGui::SetNextItemWidth(bounds.width);
    // The library edits a copy, so the caller's value changes only through outcome.changed, which
    // is set only when an edit happened.
    std::string buffer = value;
    const std::string hint(placeholder);
    const bool edited = ImGui::InputTextWithHint("##input", hint.c_str(), &buffer);
    const bool active = ImGui::IsItemActive();
    const bool hovered = ImGui::IsItemHovered();
    const ImGuiIO& io = ImGui::GetIO();
    const bool enter = ImGui::IsKeyPressed(io.KeyMap[ImGuiKey_Enter], false) ||
                       ImGui::IsKeyPressed(io.KeyMap[ImGuiKey_KeyPadEnter], false);
    // Submits only when the field lost activation in the same frame that Enter or keypad Enter was
    // pressed, so clicking away does not submit.
    if (ImGui::IsItemDeactivated() && enter) outcome.submitted = true;
    if (edited) outcome.changed = std::move(buffer);
    if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_TextInput);
    state.set(active, hovered);
    // The counts match the six colours and two variables pushed above; the FontScope pops its font
    // after these, when the block ends.
    ImGui::PopStyleColor(6);
    ImGui::PopStyleVar(2);
  }
  ImGui::PopID();
  return outcome;
}

std::optional<std::size_t> ImGuiFrame::pick_list(PickListState& state, Rectangle bounds,
                                                 std::span<const std::string> labels,
                                                 const std::optional<std::string>& selected,
                                                 std::optional<std::size_t> selected_option,
                                                 std::string_view placeholder, float size,
                                                 const Padding& padding,
                                                 const PickListStyleSheet& sheet) {
  std::optional<std::size_t> picked;
  ImGui::PushID(static_cast<int>(state.id()));
  bool hovered = false;
  if (drawable(bounds)) {
    ImGui::SetCursorPos(vec({bounds.x, bounds.y}));
    const bool clicked = ImGui::InvisibleButton("##field", {bounds.width, bounds.height});
    hovered = ImGui::IsItemHovered();
    if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    // Opening the menu highlights the option equal to the selected value, or no row when none is
    // equal.
    if (clicked) {
      ImGui::OpenPopup("##menu");
      state.set_hovered_option(selected_option);
    }

    // The field's look depends only on hover; an open menu does not change it.
    const PickListAppearance field = hovered ? sheet.hovered() : sheet.active();
    ImDrawList* list = ImGui::GetWindowDrawList();
    const ImVec2 min = screen({bounds.x, bounds.y});
    const ImVec2 max{min.x + bounds.width, min.y + bounds.height};
    draw_box(list, min, max, field.background, field.border_radius, field.border_width,
             field.border_color);
    const auto [font, scale] = context_.font_for(std::max(size, 1.0F));
    (void)scale;
    const bool has_value = selected.has_value();
    const std::string_view shown = has_value ? std::string_view(*selected) : placeholder;
    context_.note_text(shown);
    // Clipped to the field, so a long label cannot spill past the box.
    list->PushClipRect(min, max, true);
    list->AddText(font, size, {min.x + padding.left, min.y + padding.top},
                  to_imgui(has_value ? field.text_color : field.placeholder_color), shown.data(),
                  shown.data() + shown.size());
    list->PopClipRect();
    // The arrow: a small downward triangle at the right, centred on the text line.
    const float icon = size * field.icon_size;
    const float right = max.x - padding.right;
    const float middle = min.y + padding.top + size / 2.0F;
    if (icon > 0.0F) {
      list->AddTriangleFilled({right - icon, middle - icon / 4.0F}, {right, middle - icon / 4.0F},
                              {right - icon / 2.0F, middle + icon / 4.0F},
                              to_imgui(field.text_color));
    }

    const PickListMenuAppearance menu = sheet.menu();
    // The menu opens directly under the field and is at least as wide as the field.
    ImGui::SetNextWindowPos({min.x, max.y});
    ImGui::SetNextWindowSizeConstraints({bounds.width, 0.0F}, {FLT_MAX, FLT_MAX});
    ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0.0F, 0.0F));
    ImGui::PushStyleVar(ImGuiStyleVar_PopupBorderSize, menu.border_width);
    ImGui::PushStyleVar(ImGuiStyleVar_PopupRounding, 0.0F);
    ImGui::PushStyleColor(ImGuiCol_PopupBg, vec4(menu.background));
    ImGui::PushStyleColor(ImGuiCol_Border, vec4(menu.border_color));
    const bool open = ImGui::BeginPopup("##menu", ImGuiWindowFlags_NoMove);
    // The style applies only to BeginPopup, which reads it when the window begins. It is popped
    // right after, whether or not the menu is open.
    ImGui::PopStyleColor(2);
    ImGui::PopStyleVar(3);
    if (open) {
      {
        FontScope scope(context_, size);
        const float row_height = size + padding.vertical();
        const float width = std::max(bounds.width, ImGui::GetWindowWidth());
        for (std::size_t i = 0; i < labels.size(); ++i) {
          context_.note_text(labels[i]);
          const ImVec2 row_min = ImGui::GetCursorScreenPos();
          const ImVec2 row_max{row_min.x + width, row_min.y + row_height};
          // The highlight moves only while the pointer is over the menu, so the last row hovered
          // stays highlighted after the pointer leaves.
          if (ImGui::IsWindowHovered() && ImGui::IsMouseHoveringRect(row_min, row_max)) {
            state.set_hovered_option(i);
          }
          const bool highlighted = state.hovered_option() == i;
          ImGui::PushID(static_cast<int>(i));
          // The header colours are transparent so Selectable paints no highlight of its own. Its
          // label is empty, so the row's rectangle and text are drawn here instead, the text after
          // the Selectable.
          ImGui::PushStyleColor(ImGuiCol_HeaderHovered, ImVec4(0, 0, 0, 0));
          ImGui::PushStyleColor(ImGuiCol_HeaderActive, ImVec4(0, 0, 0, 0));
          if (highlighted) {
            ImGui::GetWindowDrawList()->AddRectFilled(row_min, row_max,
                                                      to_imgui(menu.selected_background));
          }
          // Clicking a row records its index and closes the menu; in every other frame picked
          // stays empty.
          if (ImGui::Selectable("##option", false, 0, {width, row_height})) {
            picked = i;
            ImGui::CloseCurrentPopup();
          }
          ImGui::GetWindowDrawList()->AddText(
              font, size, {row_min.x + padding.left, row_min.y + padding.top},
              to_imgui(highlighted ? menu.selected_text_color : menu.text_color), labels[i].data(),
              labels[i].data() + labels[i].size());
          ImGui::PopStyleColor(2);
          ImGui::PopID();
        }
      }  // the font is popped before the pop-up ends
      ImGui::EndPopup();
    }
  }
  // Records the library's open flag and the field's hover, even when the bounds were too small to
  // draw.
  state.set(ImGui::IsPopupOpen("##menu"), hovered);
  ImGui::PopID();
  return picked;
}

}  // namespace velmora::ui::detail
