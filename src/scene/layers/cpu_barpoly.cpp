/*
 * Implements the instanced bar layer: one shared quad is drawn once per bar, with each bar's model
 * matrix and colour held in an instance buffer. In plain mode, on_sample rebuilds and uploads the
 * bars on the calling thread. In threaded mode, on_sample_threaded hands the statistics handle to
 * a worker. on_frame then takes each finished list and, between lists, grows the newest bar using
 * the value and maximum that note_newest recorded. Destruction drops the job sender before joining
 * the worker.
 */
#include "scene/layers/cpu_barpoly.hpp"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <utility>

#include "etw/console.hpp"
#include "scene/layers/bar_geometry.hpp"
#include "scene/layers/bar_growth.hpp"
#include "scene/layers/pipeline.hpp"
#include "shaders/bar.hpp"

namespace velmora {

CpuBarPoly CpuBarPoly::build(DeviceCell cell, PipelineTarget target, bool threaded) {
  std::shared_lock lock(cell->mutex);
  const gpu::Device& device = cell->value.value();

  const gpu::ShaderModule module = device.create_shader_module(shaders::bar, "Polygon_Shader");
  gpu::RenderPipeline pipeline = create_layer_pipeline(
      device, module, bar_vertex_layouts(), gpu::PrimitiveTopology::TriangleList, target);
  gpu::Buffer vertex_buffer = device.create_buffer_init(
      "Vertex Buffer", gpu::buffer_usage::Vertex | gpu::buffer_usage::CopyDst, kBarQuad.data(),
      sizeof(kBarQuad));
  std::vector<Bar> bars;
  // Capacity matches the 60-value window.
  bars.reserve(60);
  // The buffer is sized once for kBarInstanceCapacity instances, and upload rewrites it from
  // offset 0.
  gpu::Buffer instance_buffer =
      device.create_buffer({.label = "Instance Buffer",
                            .usage = gpu::buffer_usage::Vertex | gpu::buffer_usage::CopyDst,
                            .size = kBarInstanceCapacity * sizeof(BarInstance)});
  gpu::Buffer index_buffer = device.create_buffer_init("Index Buffer", gpu::buffer_usage::Index,
                                                       kBarIndices.data(), sizeof(kBarIndices));
  // The index count is the quad's six indices, drawn once per bar instance.
  return create(std::move(pipeline), std::move(vertex_buffer), std::move(index_buffer),
                std::move(bars), std::move(instance_buffer), kBarIndices.size(), threaded);
}

CpuBarPoly CpuBarPoly::create(gpu::RenderPipeline pipeline, gpu::Buffer vertex_buffer,
                              gpu::Buffer index_buffer, std::vector<Bar> bars,
                              gpu::Buffer instance_buffer, uint32_t index_count, bool threaded) {
  CpuBarPoly layer;
  layer.pipeline = std::move(pipeline);
  layer.vertex_buffer = std::move(vertex_buffer);
  layer.index_buffer = std::move(index_buffer);
  layer.bars = std::move(bars);
  layer.instance_buffer = std::move(instance_buffer);
  layer.index_count = index_count;
  // Only the threaded layer gets channels and a worker. The plain one leaves all three optionals
  // empty, and the destructor, on_sample_threaded and on_frame test for that.
  if (threaded) {
    auto [job_sender, job_receiver] = make_channel<FrameStatsHandle>();
    auto [result_sender, result_receiver] = make_channel<std::vector<Bar>>();
    // The thread body must be copyable; the channel ends are moved into the loop once it runs.
    auto jobs = std::make_shared<BarJobReceiver>(std::move(job_receiver));
    auto results = std::make_shared<BarResultSender>(std::move(result_sender));
    layer.worker.emplace(ThreadHandle::spawn(
        "", [jobs, results] { bar_worker_loop(std::move(*jobs), std::move(*results)); }));
    layer.job_sender.emplace(std::move(job_sender));
    layer.result_receiver.emplace(std::move(result_receiver));
  }
  return layer;
}

// The source's optionals are reset with exchange, so its destructor finds no worker to join and no
// sender to drop.
CpuBarPoly::CpuBarPoly(CpuBarPoly&& other) noexcept
    : pipeline(std::move(other.pipeline)),
      vertex_buffer(std::move(other.vertex_buffer)),
      index_buffer(std::move(other.index_buffer)),
      instance_buffer(std::move(other.instance_buffer)),
      bars(std::move(other.bars)),
      last_frame(other.last_frame),
      newest(other.newest),
      window_max(other.window_max),
      worker(std::exchange(other.worker, std::nullopt)),
      job_sender(std::exchange(other.job_sender, std::nullopt)),
      result_receiver(std::exchange(other.result_receiver, std::nullopt)),
      index_count(other.index_count),
      anim_micros(other.anim_micros) {}

CpuBarPoly::~CpuBarPoly() {
  // Dropping the sender ends the job channel, so the worker's loop can finish before the join
  // below.
  job_sender.reset();
  if (worker && !worker->join()) {
    etw::write_console(stderr, "Couldn't join on the associated thread\n");
    std::abort();
  }
}

void CpuBarPoly::on_sample(const gpu::Queue& queue, FrameStatsHandle stats) {
  bars.clear();
  std::vector<Bar> rebuilt;
  {
    std::shared_lock lock(stats->mutex);
    note_newest(stats->value);
    // Built under the read lock, so the window and max come from the same state.
    rebuilt = make_bars(stats->value.values(), stats->value.max);
  }
  stats.reset();
  bars = std::move(rebuilt);
  // A window with no values leaves bars empty, so upload writes nothing and draw asks for zero
  // instances.
  upload(queue);
}

void CpuBarPoly::on_sample_threaded(FrameStatsHandle stats) {
  {
    std::shared_lock lock(stats->mutex);
    // These are recorded on the sampling thread and later scale the per-tick growth.
    note_newest(stats->value);
  }
  // A worker that has ended cannot take the job; the handle is released with it.
  if (job_sender) (void)job_sender->send(std::move(stats));
}

bool CpuBarPoly::on_frame(const gpu::Queue& queue, Clock::time_point now) {
  if (result_receiver) {
    // A new list replaces the bars and restarts the clock, then returns without uploading or
    // updating last_frame. The next tick's gap therefore spans both ticks, and the buffer is
    // rewritten by a later growth step.
    if (std::optional<std::vector<Bar>> list = result_receiver->try_recv()) {
      bars = std::move(*list);
      anim_micros = 0;
      return true;
    }
  }
  if (bars.empty()) return false;
  // The first tick only records the time, because a gap needs two ticks.
  const std::optional<Clock::time_point> previous = std::exchange(last_frame, now);
  if (!previous) return false;
  // After 60 ticks of 16,666 µs the sum is exactly 999,960: the clock wraps to 0 and the bar is
  // shown at full height.
  const GrowthStep step = advance_growth(anim_micros, elapsed_micros(*previous, now));
  anim_micros = step.anim_micros;
  // Until a sample with a non-empty window arrives, the clock advances but nothing is redrawn.
  if (!newest || !window_max) return false;
  // The window holds only finite values, so the last bar belongs to the newest one.
  grow_newest(bars.back(), *newest, *window_max, step.shown_micros);
  upload(queue);
  return true;
}

void CpuBarPoly::draw(gpu::RenderPass& pass) const {
  pass.set_pipeline(pipeline);
  pass.set_vertex_buffer(0, vertex_buffer);
  pass.set_vertex_buffer(1, instance_buffer);
  pass.set_index_buffer(index_buffer, gpu::IndexFormat::Uint16);
  // The instance count follows bars, not what the buffer last held.
  pass.draw_indexed(index_count, static_cast<uint32_t>(bars.size()));
}

void CpuBarPoly::note_newest(const FrameStats& stats) {
  // An empty window keeps the previously noted newest value and max.
  if (stats.window.empty()) return;
  newest = stats.window.back();
  window_max = stats.max;
}

void CpuBarPoly::upload(const gpu::Queue& queue) const {
  if (bars.empty()) return;
  std::vector<BarInstance> instances;
  instances.reserve(bars.size());
  for (const Bar& bar : bars)
    instances.push_back(bar.to_instance());
  // Only the first bars.size() instances are rewritten.
  queue.write_buffer(instance_buffer, 0, std::span<const BarInstance>(instances));
}

}  // namespace velmora
