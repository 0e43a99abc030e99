// Names and texts of the settings' enums and of the target program.

#include "settings/settings.hpp"

#include <string>

namespace velmora {

// The texts read_backend compares against, lower-cased, so any case of "vulkan", "dx11" or "dx12"
// reads back as the same value. "default" is not in the reader's loop, but an unmatched text falls
// back to Default anyway.
std::string_view name(Backend b) {
  switch (b) {
    case Backend::Vulkan:
      return "vulkan";
    case Backend::Dx11:
      return "dx11";
    case Backend::Dx12:
      return "dx12";
    case Backend::Default:
      return "default";
  }
  // Reached only when b holds a value outside the four enumerators, such as
  // static_cast<Backend>(7).
  return "default";
}

std::string_view debug_name(Backend b) {
  switch (b) {
    case Backend::Vulkan:
      return "Vulkan";
    case Backend::Dx11:
      return "Dx11";
    case Backend::Dx12:
      return "Dx12";
    case Backend::Default:
      return "Default";
  }
  return "Default";
}

// Any value but Utf8N gives "UTF-8". The reader accepts "utf-8n" in any case, so a saved "UTF-8N"
// reads back as Utf8N, and "UTF-8" falls back to Utf8.
std::string_view name(Encode e) {
  return e == Encode::Utf8N ? "UTF-8N" : "UTF-8";
}

std::string_view debug_name(Encode e) {
  return e == Encode::Utf8N ? "Utf8N" : "Utf8";
}

// read_chart tries values 0 to 7 against these names, so each one written here reads back as its
// own value. The reader also accepts "gpu_spline_with_cpu_barpoly" for GpuSplineWithCpuBarPoly.
std::string_view name(Chart c) {
  switch (c) {
    case Chart::CpuMesh:
      return "cpu_mesh";
    case Chart::LazyCpuMesh:
      return "lazy_cpu_mesh";
    case Chart::CpuBarPoly:
      return "cpu_barpoly";
    case Chart::CpuBarPoly2:
      return "cpu_barpoly2";
    case Chart::CpuPolyLine:
      return "cpu_polyline";
    case Chart::GpuSpline:
      return "gpu_spline";
    case Chart::GpuSplineWithCpuBarPoly:
      return "gpu_spline_with_barpoly";
    case Chart::Empty:
      return "empty";
    case Chart::Default:
      return "default";
  }
  return "default";
}

std::string_view debug_name(Chart c) {
  switch (c) {
    case Chart::CpuMesh:
      return "CpuMesh";
    case Chart::LazyCpuMesh:
      return "LazyCpuMesh";
    case Chart::CpuBarPoly:
      return "CpuBarPoly";
    case Chart::CpuBarPoly2:
      return "CpuBarPoly2";
    case Chart::CpuPolyLine:
      return "CpuPolyLine";
    case Chart::GpuSpline:
      return "GpuSpline";
    case Chart::GpuSplineWithCpuBarPoly:
      return "GpuSplineWithCpuBarPoly";
    case Chart::Empty:
      return "Empty";
    case Chart::Default:
      return "Default";
  }
  return "Default";
}

std::string list_label(const TargetProgram& program) {
  return std::to_string(program.id) + " " + program.name;
}

// Puts a backslash before each '"' and '\\' only, so the name a"b shows as a\"b. Other characters,
// line breaks included, pass through unchanged.
std::string debug_text(const TargetProgram& program) {
  std::string quoted;
  for (char c : program.name) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return "TargetProgram { id: " + std::to_string(program.id) + ", name: \"" + quoted + "\" }";
}

// These print the display name, not debug_name, so Backend::Dx11 prints "dx11".
std::ostream& operator<<(std::ostream& os, Backend b) {
  return os << name(b);
}
std::ostream& operator<<(std::ostream& os, Encode e) {
  return os << name(e);
}
std::ostream& operator<<(std::ostream& os, Chart c) {
  return os << name(c);
}

}  // namespace velmora
