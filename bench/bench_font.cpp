// The font atlas growing by the characters that shown texts need: the first atlas as the
// program bakes it at start, one rebuild that adds N distinct characters of the font at once,
// one that adds a single character to an atlas already holding N of them, and one that adds
// every character the font maps. A rebuild bakes every glyph the atlas holds again, so its cost
// follows what the atlas holds. Counters give the atlas's size afterwards and how many of the
// characters it holds (all, unless the texture limit stopped it).
//
//   BM_FirstAtlas          the context as the program makes it (sizes 10, 20 and 40)
//   BM_GrowBy/N            one rebuild adding N characters
//   BM_GrowByOneAfter/N    one rebuild adding a character to an atlas with N of them
//   BM_EveryFontCharacter  one rebuild adding every character the font maps: the largest atlas
//
// The characters are those of the font that the first atlas lacks: its kanji from U+4E00 on,
// then the others in code point order.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/context.hpp"
#include "platform/ui/frame.hpp"

namespace velmora {
namespace {

constexpr char32_t kFirstKanji = 0x4E00;

std::string utf8(char32_t c) {  // a character of the Basic Multilingual Plane
  std::string out;
  if (c < 0x80) return std::string(1, static_cast<char>(c));
  if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
    return out;
  }
  out += static_cast<char>(0xE0 | (c >> 12));
  out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (c & 0x3F));
  return out;
}

// Every printable character of the Basic Multilingual Plane (the atlas's characters are 16-bit):
// a context bakes those of them that the font maps.
std::string every_character() {
  std::string text;
  for (char32_t c = 0x20; c <= 0xFFFF; ++c) {
    const bool surrogate = c >= 0xD800 && c <= 0xDFFF;
    if (!surrogate && c != 0x7F) text += utf8(c);
  }
  return text;
}

// A context that has met every character, baked within a texture limit of `max_dimension`.
std::unique_ptr<ui::Context> baked_with_every_character(std::uint32_t max_dimension) {
  ui::Settings settings;
  settings.max_atlas_dimension = max_dimension;
  auto context = std::make_unique<ui::Context>(settings);
  ui::detail::measure_text(*context, every_character(), 10.0F, ui::unbounded);
  context->bake_shown_glyphs();
  return context;
}

std::size_t characters_held(const ui::Context& context) {
  std::size_t held = 0;
  for (char32_t c = 0x20; c <= 0xFFFF; ++c)
    held += context.has_glyph(c) ? 1 : 0;
  return held;
}

// The font's characters that the first atlas lacks, found through an atlas without a texture
// limit to speak of, which holds every one the font maps.
const std::vector<char32_t>& new_characters() {
  static const std::vector<char32_t> characters = [] {
    const ui::Context first;
    const std::unique_ptr<ui::Context> every = baked_with_every_character(65536);
    std::vector<char32_t> found;
    const auto add = [&](char32_t from, char32_t to) {
      for (char32_t c = from; c < to; ++c) {
        if (every->has_glyph(c) && !first.has_glyph(c)) found.push_back(c);
      }
    };
    add(kFirstKanji, 0x10000);
    add(0x20, kFirstKanji);
    return found;
  }();
  return characters;
}

std::string shown_text(std::size_t from, std::size_t count) {
  std::string text;
  for (std::size_t i = from; i < from + count && i < new_characters().size(); ++i)
    text += utf8(new_characters()[i]);
  return text;
}

void count_atlas(benchmark::State& state, const ui::Context& context, std::size_t count) {
  const ui::AtlasImage atlas = context.atlas();
  state.counters["atlas_width"] = atlas.width;
  state.counters["atlas_height"] = atlas.height;
  std::size_t baked = 0;
  for (std::size_t i = 0; i < count && i < new_characters().size(); ++i)
    baked += context.has_glyph(new_characters()[i]) ? 1 : 0;
  state.counters["baked"] = static_cast<double>(baked);
}

void BM_FirstAtlas(benchmark::State& state) {
  for (auto _ : state) {
    ui::Context context;
    benchmark::DoNotOptimize(context.atlas().alpha.data());
  }
}
BENCHMARK(BM_FirstAtlas)->Unit(benchmark::kMillisecond);

void BM_GrowBy(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const std::string text = shown_text(0, count);
  std::unique_ptr<ui::Context> context;
  for (auto _ : state) {
    state.PauseTiming();
    context = std::make_unique<ui::Context>();
    ui::detail::measure_text(*context, text, 10.0F, ui::unbounded);
    state.ResumeTiming();
    benchmark::DoNotOptimize(context->bake_shown_glyphs());
  }
  count_atlas(state, *context, count);
}
BENCHMARK(BM_GrowBy)->Arg(1000)->Arg(6000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GrowByOneAfter(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const std::string text = shown_text(0, count);
  const std::string one = shown_text(count, 1);
  std::unique_ptr<ui::Context> context;
  for (auto _ : state) {
    state.PauseTiming();
    context = std::make_unique<ui::Context>();
    ui::detail::measure_text(*context, text, 10.0F, ui::unbounded);
    context->bake_shown_glyphs();
    ui::detail::measure_text(*context, one, 10.0F, ui::unbounded);
    state.ResumeTiming();
    benchmark::DoNotOptimize(context->bake_shown_glyphs());
  }
  count_atlas(state, *context, count + 1);
}
BENCHMARK(BM_GrowByOneAfter)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The counters say the atlas's size and bytes afterwards, the characters it holds and those that
// the font maps.
void BM_EveryFontCharacter(benchmark::State& state) {
  const std::string text = every_character();
  std::unique_ptr<ui::Context> context;
  for (auto _ : state) {
    state.PauseTiming();
    context = std::make_unique<ui::Context>();
    ui::detail::measure_text(*context, text, 10.0F, ui::unbounded);
    state.ResumeTiming();
    benchmark::DoNotOptimize(context->bake_shown_glyphs());
  }
  const ui::AtlasImage atlas = context->atlas();
  state.counters["atlas_width"] = atlas.width;
  state.counters["atlas_height"] = atlas.height;
  state.counters["atlas_mib"] = static_cast<double>(atlas.alpha.size()) / (1024.0 * 1024.0);
  state.counters["held"] = static_cast<double>(characters_held(*context));
  state.counters["font_maps"] =
      static_cast<double>(characters_held(ui::Context{}) + new_characters().size());
}
BENCHMARK(BM_EveryFontCharacter)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
