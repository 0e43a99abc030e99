#pragma once
// Windows only: why a library cannot be loaded when a DLL it needs is missing. The library's
// import table names the DLLs it needs; the first of them that cannot be loaded is the one to
// name.

#include <filesystem>
#include <string>
#include <vector>

namespace velmora::gpu::os {

// The DLLs that the library file imports, in the order of its import table; empty when the file
// cannot be read or is not a 64-bit library.
std::vector<std::string> imported_libraries(const std::filesystem::path& library);

// The first of those that cannot be loaded, from the library's folder or the system's places;
// empty when every one can.
std::string first_unloadable_import(const std::filesystem::path& library);

// The text added to a load failure for a missing `dll`: that it is needed, and for the Visual
// C++ run time which package provides it.
std::string missing_dll_note(const std::string& dll);

}  // namespace velmora::gpu::os
