#pragma once
// The GPU-computed spline layer. Not built yet: the chart styles that draw it build only their
// other layers for now.

namespace velmora {

struct GpuSpline {};

}  // namespace velmora
