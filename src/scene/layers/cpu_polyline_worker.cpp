/*
 * Holds the polyline worker's state and its loop. Every job is cut into joins; each join yields a
 * core block and possibly an edge block, and these are appended to two meshes with their indices
 * rebased. After a job, both meshes are copied into one LineMeshes result and then cleared, and
 * their reserved room stays for the next job.
 */
#include "scene/layers/cpu_polyline_worker.hpp"

#include <algorithm>

namespace velmora {

namespace {

// Rebases the block's indices in place using the old base before the base moves. For example, a
// mesh holding 10 vertices turns a 4-vertex block's indices 0..3 into 10..13 and then has base 14.
// The uint16 casts wrap at 65536.
void append(LineMesh& mesh, LineBlock& block) {
  for (uint16_t& index : block.indices)
    index = static_cast<uint16_t>(index + mesh.base);
  mesh.vertices.insert(mesh.vertices.end(), block.vertices.begin(), block.vertices.end());
  mesh.base = static_cast<uint16_t>(mesh.vertices.size());
  mesh.indices.insert(mesh.indices.end(), block.indices.begin(), block.indices.end());
}

// The bases are not reset here; the loop resets them at the start of each job.
void clear(LineMesh& mesh) {
  mesh.vertices.clear();
  mesh.indices.clear();
}

}  // namespace

CpuPolyLineWorker CpuPolyLineWorker::create(Sender<LineMeshes> result_sender,
                                            Receiver<LineJob> job_receiver) {
  CpuPolyLineWorker state{.result_sender = std::move(result_sender),
                          .job_receiver = std::move(job_receiver),
                          .core = {},
                          .edge = {}};
  state.core.vertices.reserve(1080);
  state.core.indices.reserve(1080);
  state.edge.vertices.reserve(720);
  state.edge.indices.reserve(1440);
  return state;
}

void CpuPolyLineWorker::tessellate_joins(const LineJob& job) {
  // The layer sends n points and n - 1 smoothed ones; anything shorter yields fewer joins.
  const size_t joins = job.points.size() < 2 || job.smoothed.empty()
                           ? 0
                           : std::min(job.points.size() - 2, job.smoothed.size() - 1);
  for (size_t k = 0; k < joins; ++k) {
    JoinBlocks blocks = join_blocks(job.smoothed[k], job.points[k + 1], job.smoothed[k + 1],
                                    job.half_width, job.edge_ratio);
    append_blocks(std::move(blocks.core), std::move(blocks.edge));
  }
}

void CpuPolyLineWorker::append_blocks(std::optional<LineBlock> core_block,
                                      std::optional<LineBlock> edge_block) {
  // An edge block is dropped along with a missing core block, so the edge mesh never gets a block
  // that the core mesh lacks.
  if (!core_block) return;
  append(core, *core_block);
  if (edge_block) append(edge, *edge_block);
}

void polyline_worker_loop(CpuPolyLineWorker state) {
  while (std::optional<LineJob> job = state.job_receiver.recv()) {
    state.core.base = 0;
    state.edge.base = 0;
    state.tessellate_joins(*job);
    if (state.result_sender) {
      // Exact-size copies; the worker's own lists keep their room for the next job.
      (void)state.result_sender->send(LineMeshes{.core_vertices = state.core.vertices,
                                                 .core_indices = state.core.indices,
                                                 .edge_vertices = state.edge.vertices,
                                                 .edge_indices = state.edge.indices});
    }
    clear(state.core);
    clear(state.edge);
  }
  // Dropping the sender ends the result channel once the job channel has ended and drained.
  state.result_sender.reset();
}

}  // namespace velmora
