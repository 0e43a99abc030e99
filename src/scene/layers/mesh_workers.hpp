#pragma once
// The mesh layer's pipeline without its GPU side: the threads "catmull", "integrate" and
// "create_mesh" with the channels between them. Windows go in, meshes come out.

#include <memory>
#include <optional>
#include <vector>

#include "etw/syslog.hpp"
#include "runtime/channel.hpp"
#include "runtime/thread_handle.hpp"
#include "scene/layers/mesh_curve.hpp"
#include "scene/layers/mesh_triangulation.hpp"

namespace velmora {

struct MeshWorkers {
  std::optional<Sender<MeshJob>> job_sender;
  std::vector<ThreadHandle> threads;  // "catmull", "integrate", "create_mesh"
  etw::SysLog sys_log;
  // Closes the job channel, joins the threads in pipeline order and reports each join on the
  // console and in the system log.
  ~MeshWorkers();
};

struct StartedMeshWorkers {
  std::unique_ptr<MeshWorkers> workers;
  Receiver<MeshData> results;
};

// Starts the three threads; their reports at the end go to `sys_log`.
StartedMeshWorkers start_mesh_workers(etw::SysLog sys_log);

}  // namespace velmora
