#pragma once
// The polyline layer's worker thread: for every job it receives it builds the core and edge
// meshes of the line, one block of each per inner sample point, and sends both back.

#include <cstdint>
#include <optional>
#include <vector>

#include <glm/vec3.hpp>

#include "runtime/channel.hpp"
#include "scene/layers/polyline_job.hpp"
#include "scene/layers/polyline_joins.hpp"

namespace velmora {

struct LineMesh {
  std::vector<glm::vec3> vertices;
  std::vector<uint16_t> indices;
  uint16_t base = 0;  // first vertex of the next block: the vertex count modulo 65536
};

struct CpuPolyLineWorker {
  std::optional<Sender<LineMeshes>> result_sender;
  Receiver<LineJob> job_receiver;
  LineMesh core;
  LineMesh edge;

  // The state with the mesh lists' room reserved once for every job to come.
  static CpuPolyLineWorker create(Sender<LineMeshes> result_sender, Receiver<LineJob> job_receiver);

  // Appends the blocks of every inner point of the job, in order.
  void tessellate_joins(const LineJob& job);
  // Appends one point's blocks, offset by their meshes' bases; nothing without a core block.
  void append_blocks(std::optional<LineBlock> core_block, std::optional<LineBlock> edge_block);
};

// The thread's body: one job at a time until the job channel has ended and is drained.
void polyline_worker_loop(CpuPolyLineWorker state);

}  // namespace velmora
