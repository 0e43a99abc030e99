#include "scene/layer.hpp"

#include <array>

namespace velmora {

namespace {

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

constexpr std::array<std::string_view, std::variant_size_v<Layer::Kind>> kKindNames{
    "Frame", "CpuBarPoly", "CpuBarPoly2", "LazyCpuMesh", "CpuMesh", "CpuPolyLine", "GpuSpline"};

}  // namespace

void Layer::on_sample(const gpu::Device&, const gpu::Queue& queue, FrameStatsHandle stats) {
  std::visit(Overloaded{
                 [&](CpuMesh& k) { k.layer.on_sample(std::move(stats)); },
                 [&](LazyCpuMesh& k) { k.layer.on_sample_lazy(queue, std::move(stats)); },
                 [](auto&) {},
             },
             kind);
}

void Layer::on_frame(const gpu::Device&, gpu::CommandEncoder&, const gpu::Queue& queue,
                     const FrameStats&, double) {
  std::visit(Overloaded{
                 [&](CpuMesh& k) { k.layer.on_frame(queue); },
                 [](auto&) {},
             },
             kind);
}

void Layer::draw(gpu::RenderPass& pass) const {
  std::visit(Overloaded{
                 [&](const Frame& k) { k.layer.draw(pass); },
                 [&](const CpuBarPoly& k) { k.layer.draw(pass); },
                 [&](const CpuBarPoly2& k) { k.layer.draw(pass); },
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
