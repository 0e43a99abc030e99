// The font atlas growing by the characters that shown texts need: the first atlas as the
// program bakes it at start, one rebuild that adds N distinct kanji of the font at once, and
// one that adds a single kanji to an atlas already holding N. Counters give the atlas's size
// afterwards and how many of the kanji it holds (all, unless the texture limit stopped it).
//
//   BM_FirstAtlas        the context as the program makes it (sizes 10, 20 and 40)
//   BM_GrowBy/N          one rebuild adding N kanji
//   BM_GrowByOneAfter/N  one rebuild adding a kanji to an atlas with N of them
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "platform/ui/context.hpp"
#include "platform/ui/frame.hpp"

namespace velmora {
namespace {

std::string utf8(char32_t c) {  // a character of the Basic Multilingual Plane above U+07FF
  std::string out;
  out += static_cast<char>(0xE0 | (c >> 12));
  out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out += static_cast<char>(0x80 | (c & 0x3F));
  return out;
}

// The font's kanji from U+4E00 on, in code point order: those a context bakes when shown.
const std::vector<char32_t>& font_kanji() {
  static const std::vector<char32_t> kanji = [] {
    std::vector<char32_t> found;
    for (char32_t first = 0x4E00; first < 0x9FA0; first += 2000) {
      ui::Context context;
      std::string text;
      for (char32_t c = first; c < first + 2000 && c < 0x9FA0; ++c)
        text += utf8(c);
      ui::detail::measure_text(context, text, 10.0F, ui::unbounded);
      context.bake_shown_glyphs();
      for (char32_t c = first; c < first + 2000 && c < 0x9FA0; ++c) {
        if (context.has_glyph(c)) found.push_back(c);
      }
    }
    return found;
  }();
  return kanji;
}

std::string kanji_text(std::size_t from, std::size_t count) {
  std::string text;
  for (std::size_t i = from; i < from + count && i < font_kanji().size(); ++i)
    text += utf8(font_kanji()[i]);
  return text;
}

void count_atlas(benchmark::State& state, const ui::Context& context, std::size_t from,
                 std::size_t count) {
  const ui::AtlasImage atlas = context.atlas();
  state.counters["atlas_width"] = atlas.width;
  state.counters["atlas_height"] = atlas.height;
  std::size_t baked = 0;
  for (std::size_t i = from; i < from + count && i < font_kanji().size(); ++i)
    baked += context.has_glyph(font_kanji()[i]) ? 1 : 0;
  state.counters["kanji_baked"] = static_cast<double>(baked);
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
  const std::string text = kanji_text(0, count);
  std::unique_ptr<ui::Context> context;
  for (auto _ : state) {
    state.PauseTiming();
    context = std::make_unique<ui::Context>();
    ui::detail::measure_text(*context, text, 10.0F, ui::unbounded);
    state.ResumeTiming();
    benchmark::DoNotOptimize(context->bake_shown_glyphs());
  }
  count_atlas(state, *context, 0, count);
}
BENCHMARK(BM_GrowBy)->Arg(1000)->Arg(6000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_GrowByOneAfter(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  const std::string text = kanji_text(0, count);
  std::unique_ptr<ui::Context> context;
  for (auto _ : state) {
    state.PauseTiming();
    context = std::make_unique<ui::Context>();
    ui::detail::measure_text(*context, text, 10.0F, ui::unbounded);
    context->bake_shown_glyphs();
    ui::detail::measure_text(*context, kanji_text(count, 1), 10.0F, ui::unbounded);
    state.ResumeTiming();
    benchmark::DoNotOptimize(context->bake_shown_glyphs());
  }
  count_atlas(state, *context, 0, count + 1);
}
BENCHMARK(BM_GrowByOneAfter)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
