/*
 * Owns the toolkit context and its font atlas, and grows the atlas as texts need new characters.
 * The constructor bakes the base ranges and registered texts before creating the toolkit context.
 * measure_text passes each text through note_text, which queues characters the font has but the
 * atlas lacks. bake_shown_glyphs rebakes with as many queued characters as the estimated room
 * allows, and install swaps the new atlas in, changes atlas_generation() and points the toolkit's
 * IO at it. append_draw_list flattens the toolkit's draw lists into one Primitive.
 */
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/ui/context_impl.hpp"
#include "platform/ui/frame.hpp"

namespace velmora::ui {

namespace {

// Always baked, besides the registered texts: Latin-1, general punctuation (dashes, quotes,
// ellipsis), the arrows and shapes some labels use, and the Japanese punctuation, kana and
// full-width forms. Kanji are many and large: those of the registered texts are baked from the
// start, every other one when a text first needs it.
constexpr ImWchar base_ranges[] = {0x0020, 0x00FF, 0x2010, 0x205E, 0x2190, 0x21FF, 0x25A0,
                                   0x25FF, 0x3000, 0x30FF, 0xFF00, 0xFFEF, 0};

// The result becomes in_atlas, the builder that every later rebake extends.
ImFontGlyphRangesBuilder initial_characters() {
  ImFontGlyphRangesBuilder builder;
  builder.AddRanges(base_ranges);
  const std::string registered = registered_glyphs();
  builder.AddText(registered.data(), registered.data() + registered.size());
  return builder;
}

}  // namespace

ImU32 to_imgui(const Color& color) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(color.r, color.g, color.b, color.a));
}

// Picks the smallest baked size at or above the request, and the scale from it. With sizes {14,
// 20}, 16 gives the 20 font at 0.8, and 24 falls back to 20 at 1.2. The constructor guarantees at
// least one size.
std::pair<ImFont*, float> Context::Impl::font_for(float size) const {
  for (const auto& [baked_size, font] : baked.fonts) {
    if (baked_size >= size) return {font, size / baked_size};
  }
  const auto& [baked_size, font] = baked.fonts.back();
  return {font, size / baked_size};
}

// Each non-ASCII character is recorded in met once, so a repeated character is queued at most
// once. It is skipped when it is already baked, when the atlas is full, or when the font lacks it.
void Context::Impl::note_text(std::string_view text) const {
  const char* at = text.data();
  const char* const end = at + text.size();
  while (at < end) {
    // Printable ASCII is always baked; control characters are not drawn.
    if (static_cast<unsigned char>(*at) < 0x80) {
      ++at;
      continue;
    }
    unsigned int c = 0;
    // Advances past the whole UTF-8 sequence, so continuation bytes are never read as characters.
    at += ImTextCharFromUtf8(&c, at, end);
    if (c > IM_UNICODE_CODEPOINT_MAX || met.GetBit(c)) continue;
    met.SetBit(c);
    const auto character = static_cast<ImWchar>(c);
    if (!in_atlas.GetBit(c) && !atlas_full && face->has(character)) wanted.push_back(character);
  }
}

// The image points into the atlas's alpha texels, one byte each, so it is valid only while baked
// holds this atlas. During the constructor imgui is still null, and the IO is set up after the
// context is made. The caller's current context is restored afterwards.
void Context::Impl::install(BakedAtlas next) {
  baked = std::move(next);
  ImFontAtlas& atlas = *baked.atlas;
  image = {static_cast<std::uint32_t>(atlas.TexWidth),
           static_cast<std::uint32_t>(atlas.TexHeight),
           {atlas.TexPixelsAlpha8,
            static_cast<std::size_t>(atlas.TexWidth) * static_cast<std::size_t>(atlas.TexHeight)}};
  ++generation;
  if (imgui == nullptr) return;
  ImGuiContext* previous = ImGui::GetCurrentContext();
  ImGui::SetCurrentContext(imgui);
  ImGuiIO& io = ImGui::GetIO();
  io.Fonts = &atlas;
  io.FontDefault = font_for(settings.default_text_size).first;
  ImGui::SetCurrentContext(previous);
}

Context::Context(const Settings& settings) : impl_(std::make_unique<Impl>()) {
  Impl& impl = *impl_;
  impl.settings = settings;
  // Sizes are sorted ascending because font_for and bake_atlas read them in that order.
  if (impl.settings.font.sizes.empty())
    impl.settings.font.sizes = {impl.settings.default_text_size};
  std::sort(impl.settings.font.sizes.begin(), impl.settings.font.sizes.end());
  impl.font_bytes = impl.settings.font.bytes;
  if (impl.font_bytes.empty()) impl.font_bytes = embedded_font();
  // The face reads font_bytes in place, so those bytes must stay alive and unmoved in impl.
  impl.face = std::make_unique<FontFace>(impl.font_bytes);

  impl.in_atlas = initial_characters();
  auto first = bake_atlas(impl.font_bytes, impl.settings.font.sizes, impl.in_atlas,
                          impl.settings.max_atlas_dimension);
  // Thrown when even the starting set of characters does not fit.
  if (!first) throw std::runtime_error("the font atlas is larger than the GPU's textures");
  impl.install(std::move(*first));

  ImGuiContext* previous = ImGui::GetCurrentContext();
  impl.imgui = ImGui::CreateContext(impl.baked.atlas.get());
  ImGui::SetCurrentContext(impl.imgui);
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;
  io.LogFilename = nullptr;
  io.BackendFlags |= ImGuiBackendFlags_HasMouseCursors;
  // Our primitive carries each command's vertex offset as its base vertex, so a draw list may
  // hold more vertices than 16-bit indices reach.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  io.FontDefault = impl.font_for(impl.settings.default_text_size).first;
  ImGui::StyleColorsDark();
  ImGuiStyle& style = ImGui::GetStyle();
  style.WindowPadding = ImVec2(0.0F, 0.0F);
  style.WindowBorderSize = 0.0F;
  style.WindowRounding = 0.0F;
  style.ItemSpacing = ImVec2(0.0F, 0.0F);
  style.ItemInnerSpacing = ImVec2(0.0F, 0.0F);
  style.ScrollbarSize = 10.0F;
  style.AntiAliasedLines = settings.antialiasing;
  style.AntiAliasedLinesUseTex = settings.antialiasing;
  style.AntiAliasedFill = settings.antialiasing;
  ImGui::SetCurrentContext(previous);
}

// The previous context is restored only if it was not the one destroyed.
Context::~Context() {
  if (impl_ && impl_->imgui) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::DestroyContext(impl_->imgui);
    if (previous != impl_->imgui) ImGui::SetCurrentContext(previous);
  }
}

const Settings& Context::settings() const {
  return impl_->settings;
}
AtlasImage Context::atlas() const {
  return impl_->image;
}
std::uint64_t Context::atlas_generation() const {
  return impl_->generation;
}

// The queue is taken whole, so characters left over after an overflow are dropped, and atlas_full
// stops note_text from queuing more. With a 8192 limit, room is 4096 × 8192 × 0.75 = 25,165,824
// texels. The area starts from the current atlas and adds each character's area at every size.
// Returns true only when a new atlas is installed.
bool Context::bake_shown_glyphs() {
  Impl& impl = *impl_;
  if (impl.wanted.empty()) return false;
  std::vector<ImWchar> wanted;
  wanted.swap(impl.wanted);
  // As many as the largest texture has room for, in the order they were met.
  const std::vector<float>& sizes = impl.settings.font.sizes;
  const double room = usable_area(impl.settings.max_atlas_dimension);
  double area = glyph_area(*impl.baked.atlas);
  ImFontGlyphRangesBuilder next = impl.in_atlas;
  bool added = false;
  for (ImWchar c : wanted) {
    area += impl.face->glyph_area(c, sizes);
    if (area > room) {
      impl.atlas_full = true;
      break;
    }
    next.AddChar(c);
    added = true;
  }
  if (!added) return false;
  auto baked = bake_atlas(impl.font_bytes, sizes, next, impl.settings.max_atlas_dimension);
  if (!baked) {  // packed less tightly than reckoned: the atlas stays as it is
    impl.atlas_full = true;
    return false;
  }
  // in_atlas grows only once the bake has succeeded.
  impl.in_atlas = next;
  impl.install(std::move(*baked));
  return true;
}

// True only when every baked size has the glyph.
bool Context::has_glyph(char32_t code_point) const {
  if (code_point > 0xFFFF) return false;  // the library is built for 16-bit characters
  for (const auto& [size, font] : impl_->baked.fonts) {
    const ImFontGlyph* glyph = font->FindGlyphNoFallback(static_cast<ImWchar>(code_point));
    if (glyph == nullptr) return false;
  }
  return true;
}

// Vertices and indices are appended unchanged. Each command's first index is shifted by the
// earlier index count, and its base vertex by the earlier vertex count, so its indices stay
// relative. Clip corners become an origin-relative rectangle: (110, 220, 310, 260) with origin
// (100, 200) gives x 10, y 20, width 200, height 40. Commands with callbacks or no elements are
// skipped.
void append_draw_list(const ImDrawList& list, ImVec2 origin, Primitive& out) {
  const auto base_vertex = static_cast<std::int32_t>(out.vertices.size());
  const auto base_index = static_cast<std::uint32_t>(out.indices.size());
  for (const ImDrawVert& v : list.VtxBuffer) {
    out.vertices.push_back({v.pos.x, v.pos.y, v.uv.x, v.uv.y, v.col});
  }
  out.indices.insert(out.indices.end(), list.IdxBuffer.begin(), list.IdxBuffer.end());
  for (const ImDrawCmd& cmd : list.CmdBuffer) {
    if (cmd.UserCallback != nullptr || cmd.ElemCount == 0) continue;
    const ImVec4 clip = cmd.ClipRect;
    out.commands.push_back(
        {{clip.x - origin.x, clip.y - origin.y, clip.z - clip.x, clip.w - clip.y},
         base_index + cmd.IdxOffset,
         cmd.ElemCount,
         base_vertex + static_cast<std::int32_t>(cmd.VtxOffset)});
  }
}

namespace detail {

// The text is noted first, so unseen characters are queued for the next bake. A non-positive or
// non-finite wrap width becomes 0, meaning no wrapping.
Size measure_text(const Context& context, std::string_view text, float size, float wrap_width) {
  if (size <= 0.0F) return {0.0F, 0.0F};
  context.impl().note_text(text);
  const auto [font, scale] = context.impl().font_for(size);
  (void)scale;
  const float wrap = std::isfinite(wrap_width) && wrap_width > 0.0F ? wrap_width : 0.0F;
  const ImVec2 measured =
      font->CalcTextSizeA(size, FLT_MAX, wrap, text.data(), text.data() + text.size());
  return {measured.x, measured.y};
}

float default_text_size(const Context& context) {
  return context.settings().default_text_size;
}

// A text size of 16 with an icon size of 0.5 gives 12.
float pick_list_icon_space(float text_size, float icon_size) {
  // The arrow and a gap as wide as half of it.
  return text_size * icon_size * 1.5F;
}

// Matches the ScrollbarSize the constructor sets.
float scroll_bar_width(const Context&) {
  return 10.0F;
}

}  // namespace detail
}  // namespace velmora::ui
