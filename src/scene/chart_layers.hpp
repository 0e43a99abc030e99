#pragma once
// The layer list of a chart style, built by builder tasks that share the device through its
// cell: at the same time where the device is thread-safe, else one after another on the calling
// thread. The frame outline comes last, over the graph.

#include <vector>

#include "etw/syslog.hpp"
#include "scene/device_cell.hpp"
#include "scene/layer.hpp"
#include "settings/settings.hpp"

namespace velmora {

// The mesh layers report their threads' ends into `sys_log` when dropped.
std::vector<Layer> build_layers(Chart chart, const DeviceCell& device, PipelineTarget target,
                                const etw::SysLog& sys_log);

}  // namespace velmora
