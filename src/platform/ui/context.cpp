#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/ui/context_impl.hpp"
#include "platform/ui/frame.hpp"

namespace velmora::ui {

namespace {

// Always baked, besides the registered texts: Latin-1, general punctuation (dashes, quotes,
// ellipsis), the arrows and shapes some labels use, and the Japanese punctuation, kana and
// full-width forms. Kanji are many and large: only those of the registered texts are baked.
constexpr ImWchar base_ranges[] = {0x0020, 0x00FF, 0x2010, 0x205E, 0x2190, 0x21FF, 0x25A0,
                                   0x25FF, 0x3000, 0x30FF, 0xFF00, 0xFFEF, 0};

void build_ranges(ImVector<ImWchar>& ranges) {
  ImFontGlyphRangesBuilder builder;
  builder.AddRanges(base_ranges);
  const std::string registered = registered_glyphs();
  builder.AddText(registered.data(), registered.data() + registered.size());
  builder.BuildRanges(&ranges);
}

}  // namespace

ImU32 to_imgui(const Color& color) {
  return ImGui::ColorConvertFloat4ToU32(ImVec4(color.r, color.g, color.b, color.a));
}

std::pair<ImFont*, float> Context::Impl::font_for(float size) const {
  for (const auto& [baked, font] : fonts) {
    if (baked >= size) return {font, size / baked};
  }
  const auto& [baked, font] = fonts.back();
  return {font, size / baked};
}

Context::Context(const Settings& settings) : impl_(std::make_unique<Impl>()) {
  Impl& impl = *impl_;
  impl.settings = settings;
  if (impl.settings.font.sizes.empty())
    impl.settings.font.sizes = {impl.settings.default_text_size};
  std::sort(impl.settings.font.sizes.begin(), impl.settings.font.sizes.end());
  std::span<const std::byte> bytes = impl.settings.font.bytes;
  if (bytes.empty()) bytes = embedded_font();

  impl.atlas.Flags |= ImFontAtlasFlags_NoMouseCursors;
  build_ranges(impl.ranges);
  for (float size : impl.settings.font.sizes) {
    ImFontConfig config;
    // Handed over as the atlas's own, the bytes are not copied (one copy of the whole font per
    // size otherwise); taken back at once below, so that the atlas never frees them.
    config.FontDataOwnedByAtlas = true;
    config.OversampleH = 1;
    config.OversampleV = 1;
    config.PixelSnapH = true;
    // The library only reads the data.
    void* data = const_cast<std::byte*>(bytes.data());
    ImFont* font = impl.atlas.AddFontFromMemoryTTF(data, static_cast<int>(bytes.size()), size,
                                                   &config, impl.ranges.Data);
    for (ImFontConfig& added : impl.atlas.ConfigData)
      added.FontDataOwnedByAtlas = false;
    if (font == nullptr) throw std::runtime_error("the user-interface font cannot be read");
    impl.fonts.emplace_back(size, font);
  }
  unsigned char* pixels = nullptr;
  int width = 0;
  int height = 0;
  impl.atlas.GetTexDataAsAlpha8(&pixels, &width, &height);
  if (pixels == nullptr) throw std::runtime_error("the font atlas cannot be built");
  impl.image = {static_cast<std::uint32_t>(width),
                static_cast<std::uint32_t>(height),
                {pixels, static_cast<std::size_t>(width) * static_cast<std::size_t>(height)}};
  impl.atlas.SetTexID(reinterpret_cast<ImTextureID>(static_cast<std::intptr_t>(1)));

  ImGuiContext* previous = ImGui::GetCurrentContext();
  impl.imgui = ImGui::CreateContext(&impl.atlas);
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

bool Context::has_glyph(char32_t code_point) const {
  if (code_point > 0xFFFF) return false;  // the library is built for 16-bit characters
  for (const auto& [size, font] : impl_->fonts) {
    const ImFontGlyph* glyph = font->FindGlyphNoFallback(static_cast<ImWchar>(code_point));
    if (glyph == nullptr) return false;
  }
  return true;
}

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

Size measure_text(const Context& context, std::string_view text, float size, float wrap_width) {
  if (size <= 0.0F) return {0.0F, 0.0F};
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

float pick_list_icon_space(float text_size, float icon_size) {
  // The arrow and a gap as wide as half of it.
  return text_size * icon_size * 1.5F;
}

float scroll_bar_width(const Context&) {
  return 10.0F;
}

}  // namespace detail
}  // namespace velmora::ui
