#pragma once
// The two-band polyline layer. Not built yet: the chart styles that draw it build only the frame
// outline for now.

namespace velmora {

struct CpuPolyLine {};

}  // namespace velmora
