/*
 * Builds the layer list for one chart style. The device's thread_safe flag is read under the
 * cell's shared lock and passed to the TaskRunner. Each helper below spawns its pipeline builds as
 * tasks and joins them, then wraps the payload in the matching Layer kind. The frame outline is
 * built first but pushed last, so it always ends the list.
 */
#include "scene/chart_layers.hpp"

#include <mutex>
#include <shared_mutex>

#include "scene/tasks.hpp"

namespace velmora {

namespace {

// One CpuBarPoly payload serves both kinds. With threaded set, build also starts the bar worker
// thread and the result is wrapped as CpuBarPoly2.
Layer bars_of(TaskRunner& tasks, const DeviceCell& device, PipelineTarget target, bool threaded) {
  CpuBarPoly bars =
      tasks
          .spawn([device, target, threaded] { return CpuBarPoly::build(device, target, threaded); })
          .join();
  if (threaded) return {Layer::CpuBarPoly2{std::move(bars)}};
  return {Layer::CpuBarPoly{std::move(bars)}};
}

// Core and edge are built at the same time.
Layer polyline_of(TaskRunner& tasks, const DeviceCell& device, PipelineTarget target) {
  auto core =
      tasks.spawn([device, target] { return CpuPolyLine::build_core_pipeline(device, target); });
  auto edge =
      tasks.spawn([device, target] { return CpuPolyLine::build_edge_pipeline(device, target); });
  // Both tasks were spawned before either join, so a concurrent runner can overlap them. Both
  // bands must exist before create.
  CpuPolyLine::Band core_band = core.join();
  CpuPolyLine::Band edge_band = edge.join();
  return {Layer::CpuPolyLine{CpuPolyLine::create(std::move(core_band), std::move(edge_band))}};
}

// The two spline builders run at the same time; the compute side is awaited first.
Layer spline_of(TaskRunner& tasks, const DeviceCell& device, PipelineTarget target) {
  auto compute = tasks.spawn([device] { return GpuSpline::build_compute(device); });
  auto render = tasks.spawn([device, target] { return GpuSpline::build_render(device, target); });
  GpuSplineCompute computed = compute.join();
  return {Layer::GpuSpline{GpuSpline::assemble(std::move(computed), render.join())}};
}

Layer mesh_of(TaskRunner& tasks, const DeviceCell& device, PipelineTarget target,
              const etw::SysLog& sys_log, bool lazy) {
  MeshPipeline built =
      tasks.spawn([device, target] { return LazyCpuMesh::build_pipeline(device, target); }).join();
  // sys_log goes into the mesh, which reports its threads' ends there when dropped.
  LazyCpuMesh mesh = LazyCpuMesh::create(std::move(built), 0, sys_log);
  // Both kinds wrap the same payload. lazy selects the per-value rebuild, and otherwise the mesh
  // is rebuilt per tick.
  if (lazy) return {Layer::LazyCpuMesh{std::move(mesh)}};
  return {Layer::CpuMesh{std::move(mesh)}};
}

}  // namespace

std::vector<Layer> build_layers(Chart chart, const DeviceCell& device, PipelineTarget target,
                                const etw::SysLog& sys_log) {
  bool concurrent;
  {
    // The lock scope closes before any task is spawned, so it covers only the flag read.
    std::shared_lock lock(device->mutex);
    concurrent = device->value->thread_safe();
  }
  TaskRunner tasks(concurrent);
  std::vector<Layer> layers;
  // This is built ahead of the switch but pushed after it, which keeps it last in the list.
  FrameLayer frame =
      tasks.spawn([device, target] { return FrameLayer::build(device, target); }).join();

  switch (chart) {
    case Chart::CpuBarPoly:
      layers.push_back(bars_of(tasks, device, target, false));
      break;
    case Chart::CpuBarPoly2:
      layers.push_back(bars_of(tasks, device, target, true));
      break;
    case Chart::CpuPolyLine:
    // Default falls through to the polyline chart.
    case Chart::Default:
      layers.push_back(polyline_of(tasks, device, target));
      break;
    case Chart::GpuSpline:
      layers.push_back(spline_of(tasks, device, target));
      break;
    case Chart::GpuSplineWithCpuBarPoly:
      // The bars go in before the spline, so they precede it in the list.
      layers.push_back(bars_of(tasks, device, target, false));
      layers.push_back(spline_of(tasks, device, target));
      break;
    case Chart::CpuMesh:
      layers.push_back(mesh_of(tasks, device, target, sys_log, false));
      break;
    case Chart::LazyCpuMesh:
      layers.push_back(mesh_of(tasks, device, target, sys_log, true));
      break;
    // This leaves a list holding only the frame.
    case Chart::Empty:
      break;
  }

  layers.push_back({Layer::Frame{std::move(frame)}});
  return layers;
}

}  // namespace velmora
