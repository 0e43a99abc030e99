#include "scene/chart_layers.hpp"

#include "scene/tasks.hpp"

namespace velmora {

namespace {

Layer bars_of(TaskRunner& tasks, const DeviceCell& device, PipelineTarget target, bool threaded) {
  CpuBarPoly bars =
      tasks
          .spawn([device, target, threaded] { return CpuBarPoly::build(device, target, threaded); })
          .join();
  if (threaded) return {Layer::CpuBarPoly2{std::move(bars)}};
  return {Layer::CpuBarPoly{std::move(bars)}};
}

// The two spline builders run at the same time; the compute side is awaited first.
Layer spline_of(TaskRunner& tasks, const DeviceCell& device, PipelineTarget target) {
  auto compute = tasks.spawn([device] { return GpuSpline::build_compute(device); });
  auto render = tasks.spawn([device, target] { return GpuSpline::build_render(device, target); });
  GpuSplineCompute computed = compute.join();
  return {Layer::GpuSpline{GpuSpline::assemble(std::move(computed), render.join())}};
}

}  // namespace

std::vector<Layer> build_layers(Chart chart, const DeviceCell& device, PipelineTarget target) {
  TaskRunner tasks;
  std::vector<Layer> layers;
  FrameLayer frame =
      tasks.spawn([device, target] { return FrameLayer::build(device, target); }).join();

  switch (chart) {
    case Chart::CpuBarPoly:
      layers.push_back(bars_of(tasks, device, target, false));
      break;
    case Chart::CpuBarPoly2:
      layers.push_back(bars_of(tasks, device, target, true));
      break;
    case Chart::GpuSpline:
      layers.push_back(spline_of(tasks, device, target));
      break;
    case Chart::GpuSplineWithCpuBarPoly:
      layers.push_back(bars_of(tasks, device, target, false));
      layers.push_back(spline_of(tasks, device, target));
      break;
    case Chart::CpuMesh:
    case Chart::LazyCpuMesh:
    case Chart::CpuPolyLine:
    case Chart::Empty:
    case Chart::Default:
      break;
  }

  layers.push_back({Layer::Frame{std::move(frame)}});
  return layers;
}

}  // namespace velmora
