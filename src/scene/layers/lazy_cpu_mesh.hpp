#pragma once
// The mesh layer (kinds LazyCpuMesh and CpuMesh). Not built yet: the chart styles that draw it
// build only the frame outline for now.

namespace velmora {

struct LazyCpuMesh {};

}  // namespace velmora
