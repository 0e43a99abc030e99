#pragma once
// One graph layer: a closed set of seven kinds, each with the payload it draws from. Two pairs
// of kinds share a payload and differ in how they answer new values and ticks.

#include <span>
#include <string_view>
#include <variant>

#include "platform/gpu/gpu.hpp"
#include "scene/frame_stats.hpp"
#include "scene/layers/cpu_barpoly.hpp"
#include "scene/layers/cpu_polyline2.hpp"
#include "scene/layers/frame.hpp"
#include "scene/layers/gpu_spline.hpp"
#include "scene/layers/lazy_cpu_mesh.hpp"

namespace velmora {

struct Layer {
  struct Frame {
    FrameLayer layer;
  };
  struct CpuBarPoly {  // bars rebuilt on the UI thread
    ::velmora::CpuBarPoly layer;
  };
  struct CpuBarPoly2 {  // bars built by a worker thread, newest one animated per tick
    ::velmora::CpuBarPoly layer;
  };
  struct LazyCpuMesh {  // mesh rebuilt per value
    ::velmora::LazyCpuMesh layer;
  };
  struct CpuMesh {  // mesh rebuilt per tick
    ::velmora::LazyCpuMesh layer;
  };
  struct CpuPolyLine {
    ::velmora::CpuPolyLine layer;
  };
  struct GpuSpline {
    ::velmora::GpuSpline layer;
  };
  using Kind =
      std::variant<Frame, CpuBarPoly, CpuBarPoly2, LazyCpuMesh, CpuMesh, CpuPolyLine, GpuSpline>;

  Kind kind;

  // A new frame rate is in `stats`; the layer keeps the handle or lets it go.
  void on_sample(const gpu::Device& device, const gpu::Queue& queue, FrameStatsHandle stats);
  // Per tick, with the statistics read-locked by the caller and the maximum copied before. True
  // when what the layer draws may have changed since the tick before.
  bool on_frame(const gpu::Device& device, gpu::CommandEncoder& encoder, const gpu::Queue& queue,
                const FrameStats& stats, double max);
  // Records the layer's draw commands into the frame's pass.
  void draw(gpu::RenderPass& pass) const;

  // "Frame", "CpuBarPoly", ... "GpuSpline".
  std::string_view kind_name() const;
};

}  // namespace velmora
