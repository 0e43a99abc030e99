#pragma once
// The settings in memory: what "config.toml" holds plus the program chosen on the Config page.
// Shared behind a read-write lock through SettingsHandle.

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "etw/locked.hpp"
#include "etw/provider.hpp"

namespace velmora {

// GPU back end; used at start only.
enum class Backend : uint8_t { Vulkan = 0, Dx11 = 1, Dx12 = 2, Default = 3 };

// Text encoding of result files: Utf8 starts them with a byte-order mark, Utf8N does not.
enum class Encode : uint8_t { Utf8 = 0, Utf8N = 1 };

// Graph style. Default draws like CpuPolyLine.
enum class Chart : uint8_t {
  CpuMesh = 0,
  LazyCpuMesh = 1,
  CpuBarPoly = 2,
  CpuBarPoly2 = 3,
  CpuPolyLine = 4,
  GpuSpline = 5,
  GpuSplineWithCpuBarPoly = 6,
  Empty = 7,
  Default = 8,
};

// The measured program as the user picked it.
struct TargetProgram {
  uint32_t id = 0;
  std::string name{};
  friend bool operator==(const TargetProgram&, const TargetProgram&) = default;
};

struct Settings {
  TargetProgram target_program{};  // never stored in the file
  std::optional<double> upper{};   // frames per second
  std::optional<double> lower{};
  uint32_t msaa = 4;
  etw::Provider provider = etw::Provider::Default;
  Backend api = Backend::Default;
  Encode encode = Encode::Utf8;
  Chart chart = Chart::Default;
  etw::Provider previous_provider = etw::Provider::Default;  // not saved
  friend bool operator==(const Settings&, const Settings&) = default;
};

using SettingsHandle = std::shared_ptr<etw::RwLocked<Settings>>;

inline SettingsHandle make_settings_handle(Settings settings) {
  auto handle = std::make_shared<etw::RwLocked<Settings>>();
  handle->value = std::move(settings);
  return handle;
}

// Display forms: the settings values "vulkan", "dx11", "dx12", "default" and "UTF-8", "UTF-8N".
std::string_view name(Backend b);
std::string_view name(Encode e);
// The name the writer uses: "cpu_mesh" ... "gpu_spline_with_barpoly", "empty", "default".
std::string_view name(Chart c);

// Debug forms: the variant names ("Dx11", "Utf8N", "GpuSpline").
std::string_view debug_name(Backend b);
std::string_view debug_name(Encode e);
std::string_view debug_name(Chart c);

// "4242 game.exe": the id, a space, the name as stored.
std::string list_label(const TargetProgram& program);
// TargetProgram { id: 4242, name: "game.exe" }
std::string debug_text(const TargetProgram& program);

std::ostream& operator<<(std::ostream& os, Backend b);  // display form
std::ostream& operator<<(std::ostream& os, Encode e);   // display form
std::ostream& operator<<(std::ostream& os, Chart c);    // writer name

}  // namespace velmora
