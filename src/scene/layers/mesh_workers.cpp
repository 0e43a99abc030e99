/*
 * Builds the mesh pipeline: four channels link the job sender, the "catmull", "integrate" and
 * "create_mesh" threads, and the result receiver handed back to the caller. Each thread owns one
 * stage struct holding its receiver and its sender. Destroying the MeshWorkers closes the job
 * channel and joins the threads in spawn order, so each stage has already lost its input when it
 * is joined.
 */
#include "scene/layers/mesh_workers.hpp"

#include <fmt/core.h>

#include <string>

namespace velmora {

StartedMeshWorkers start_mesh_workers(etw::SysLog sys_log) {
  // Of the four channel pairs, only the job sender and the result receiver leave this function;
  // every other end moves into a stage.
  auto [job_sender, job_receiver] = make_channel<MeshJob>();
  auto [segment_sender, segment_receiver] = make_channel<SegmentPoints>();
  auto [curve_sender, curve_receiver] = make_channel<Curve>();
  auto [result_sender, result_receiver] = make_channel<MeshData>();

  auto workers = std::make_unique<MeshWorkers>();
  // Held in an optional so the destructor can drop it before joining.
  workers->job_sender.emplace(std::move(job_sender));
  workers->sys_log = std::move(sys_log);
  // The state sits behind a shared_ptr so the closure stays copyable; the body receives it by
  // move, so the state is consumed on the first call.
  auto stage = [](auto body, auto state) {
    return [body, state = std::make_shared<decltype(state)>(std::move(state))]() mutable {
      body(std::move(*state));
    };
  };
  workers->threads.push_back(ThreadHandle::spawn(
      "catmull", stage(catmull_loop, CatmullStage{std::move(job_receiver),
                                                  std::move(segment_sender), curve_step()})));
  workers->threads.push_back(ThreadHandle::spawn(
      "integrate",
      stage(integrate_loop, IntegrateStage{std::move(segment_receiver), std::move(curve_sender)})));
  workers->threads.push_back(ThreadHandle::spawn(
      "create_mesh", stage(create_mesh_loop,
                           CreateMeshStage{std::move(curve_receiver), std::move(result_sender)})));
  return {std::move(workers), std::move(result_receiver)};
}

MeshWorkers::~MeshWorkers() {
  // Closing the job channel ends "catmull" once its queued jobs are done, and each stage ends
  // the next by dropping its sender.
  job_sender.reset();
  // Joining in push order means each join waits for a stage whose input is already closed or
  // closing.
  for (ThreadHandle& thread : threads) {
    const std::string name = thread.name();
    if (auto joined = thread.join()) {
      fmt::print("{} thread has been successfully closed.\n", name);
      etw::log_line(*sys_log, name + " スレッドを正常に終了しました。");
    } else {
      // A failed join goes to the system log only, with its error text.
      etw::log_line(*sys_log, name + " スレッドの終了に失敗しました。(" + joined.error() + ")");
    }
  }
  fmt::print("has successfully completed the end processing.\n");
  etw::log_line(*sys_log, "終了処理を完了しました。");
}

}  // namespace velmora
