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

Layer mesh_of(TaskRunner& tasks, const DeviceCell& device, PipelineTarget target,
              const etw::SysLog& sys_log, bool lazy) {
  MeshPipeline built =
      tasks.spawn([device, target] { return LazyCpuMesh::build_pipeline(device, target); }).join();
  LazyCpuMesh mesh = LazyCpuMesh::create(std::move(built), 0, sys_log);
  if (lazy) return {Layer::LazyCpuMesh{std::move(mesh)}};
  return {Layer::CpuMesh{std::move(mesh)}};
}

}  // namespace

std::vector<Layer> build_layers(Chart chart, const DeviceCell& device, PipelineTarget target,
                                const etw::SysLog& sys_log) {
  TaskRunner tasks;
  std::vector<Layer> layers;
  FrameLayer frame =
      tasks.spawn([device, target] { return FrameLayer::build(device, target); }).join();

  switch (chart) {
    case Chart::CpuBarPoly:
    case Chart::GpuSplineWithCpuBarPoly:
      layers.push_back(bars_of(tasks, device, target, false));
      break;
    case Chart::CpuBarPoly2:
      layers.push_back(bars_of(tasks, device, target, true));
      break;
    case Chart::CpuMesh:
      layers.push_back(mesh_of(tasks, device, target, sys_log, false));
      break;
    case Chart::LazyCpuMesh:
      layers.push_back(mesh_of(tasks, device, target, sys_log, true));
      break;
    case Chart::CpuPolyLine:
    case Chart::GpuSpline:
    case Chart::Empty:
    case Chart::Default:
      break;
  }

  layers.push_back({Layer::Frame{std::move(frame)}});
  return layers;
}

}  // namespace velmora
