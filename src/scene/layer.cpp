/*
 * Dispatches each Layer call to the active kind's payload through std::visit, and maps kinds to
 * names by variant index. Kinds that share a payload type are told apart by their wrapper struct,
 * so the same payload gets different calls. CpuBarPoly2 forwards samples to its worker, and
 * LazyCpuMesh uses on_sample_lazy.
 */
#include "scene/layer.hpp"

#include <array>
#include <utility>

namespace velmora {

namespace {

// Merges the lambdas into one callable so std::visit picks the closest match per kind. The generic
// lambdas catch the kinds left out.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// The order must match the alternatives of Kind, since kind_name indexes this array by
// kind.index().
constexpr std::array<std::string_view, std::variant_size_v<Layer::Kind>> kKindNames{
    "Frame", "CpuBarPoly", "CpuBarPoly2", "LazyCpuMesh", "CpuMesh", "CpuPolyLine", "GpuSpline"};

}  // namespace

// Kinds without an answer release the statistics handle on return.
void Layer::on_sample(const gpu::Device& device, const gpu::Queue& queue, FrameStatsHandle stats) {
  std::visit(Overloaded{
                 [&](CpuBarPoly& k) { k.layer.on_sample(queue, std::move(stats)); },
                 [&](CpuBarPoly2& k) { k.layer.on_sample_threaded(std::move(stats)); },
                 [&](CpuPolyLine& k) { k.layer.on_sample(device, queue, std::move(stats)); },
                 [&](GpuSpline& k) { k.layer.on_sample(device, queue, std::move(stats)); },
                 [&](CpuMesh& k) { k.layer.on_sample(std::move(stats)); },
                 [&](LazyCpuMesh& k) { k.layer.on_sample_lazy(queue, std::move(stats)); },
                 [](auto&) {},
             },
             kind);
}

// Kinds without per-tick work change only with a new value.
bool Layer::on_frame(const gpu::Device& device, gpu::CommandEncoder& encoder,
                     const gpu::Queue& queue, const FrameStats& stats, double max) {
  // Only CpuBarPoly2, CpuPolyLine and CpuMesh do per-tick work here. Frame, CpuBarPoly,
  // LazyCpuMesh and GpuSpline return false.
  return std::visit(
      Overloaded{
          [&](CpuBarPoly2& k) { return k.layer.on_frame(queue); },
          [&](CpuPolyLine& k) { return k.layer.on_frame(device, encoder, queue, stats, max); },
          [&](CpuMesh& k) { return k.layer.on_frame(queue); },
          [](auto&) { return false; },
      },
      kind);
}

void Layer::draw(gpu::RenderPass& pass) const {
  // Alternatives are matched by const reference because draw is const.
  std::visit(Overloaded{
                 [&](const Frame& k) { k.layer.draw(pass); },
                 [&](const CpuBarPoly& k) { k.layer.draw(pass); },
                 [&](const CpuBarPoly2& k) { k.layer.draw(pass); },
                 [&](const CpuPolyLine& k) { k.layer.draw(pass); },
                 [&](const GpuSpline& k) { k.layer.draw(pass); },
                 [&](const LazyCpuMesh& k) { k.layer.draw(pass); },
                 [&](const CpuMesh& k) { k.layer.draw(pass); },
                 [](const auto&) {},
             },
             kind);
}

std::string_view Layer::kind_name() const {
  return kKindNames[kind.index()];
}

}  // namespace velmora
