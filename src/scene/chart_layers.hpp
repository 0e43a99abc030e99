#pragma once
// The layer list of a chart style, built by builder tasks that share the device through its
// cell. The frame outline comes last, over the graph.

#include <vector>

#include "scene/device_cell.hpp"
#include "scene/layer.hpp"
#include "settings.hpp"

namespace velmora {

// The mesh styles draw only the frame outline so far.
std::vector<Layer> build_layers(Chart chart, const DeviceCell& device, PipelineTarget target);

}  // namespace velmora
