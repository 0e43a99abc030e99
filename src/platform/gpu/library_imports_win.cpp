// Reads a library's import table from its file (a 64-bit PE image: the DOS header leads to the
// NT headers, whose import directory lists one descriptor per imported DLL, each with the RVA of
// its name) and tries each imported DLL the way the loader would look for it.
#include "platform/gpu/library_imports_win.hpp"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>

#include "etw/wide_text.hpp"
#include "platform/win/wide_text.hpp"

namespace velmora::gpu::os {

namespace {

namespace fs = std::filesystem;

class Image {
 public:
  explicit Image(std::string bytes) : bytes_(std::move(bytes)) {}

  template <class T>
  std::optional<T> read(size_t offset) const {
    // The test is split so that `offset + sizeof(T)` is never formed and cannot overflow. For
    // example, in a 100-byte file a 64-byte read at offset 40 fails because 60 < 64.
    if (offset > bytes_.size() || bytes_.size() - offset < sizeof(T)) return std::nullopt;
    // The value is copied out byte by byte because an offset taken from the file need not be
    // aligned for T.
    T value;
    std::memcpy(&value, bytes_.data() + offset, sizeof(T));
    return value;
  }

  // The zero-terminated text at `offset`, or nothing when it runs past the file.
  std::optional<std::string> text(size_t offset) const {
    if (offset >= bytes_.size()) return std::nullopt;
    const size_t end = bytes_.find('\0', offset);
    // Text with no terminator before the end of the file counts as unreadable rather than being
    // cut short.
    if (end == std::string::npos) return std::nullopt;
    return bytes_.substr(offset, end - offset);
  }

 private:
  std::string bytes_;
};

// Where in the file the section holding `rva` keeps it.
std::optional<size_t> file_offset(const std::vector<IMAGE_SECTION_HEADER>& sections, DWORD rva) {
  for (const IMAGE_SECTION_HEADER& s : sections) {
    // An RVA is matched against the larger of the section's two sizes. For example, a section at
    // VA 0x2000 with size 0x400 maps RVA 0x2100 to PointerToRawData + 0x100.
    const DWORD size = std::max(s.Misc.VirtualSize, s.SizeOfRawData);
    if (rva >= s.VirtualAddress && rva - s.VirtualAddress < size)
      return size_t{s.PointerToRawData} + (rva - s.VirtualAddress);
  }
  // No section holds the RVA; callers treat this as the end of what can be read.
  return std::nullopt;
}

// Loads and immediately frees the DLL. The copy beside the library is tried first, with its own
// folder also searched; if that is absent or fails to load, the bare name is tried in the default
// directories only.
bool loadable(const fs::path& folder, const std::string& dll) {
  const fs::path beside = folder / win::utf8_path(dll);
  std::error_code ec;
  HMODULE module = nullptr;
  if (fs::exists(beside, ec))
    module = LoadLibraryExW(beside.c_str(), nullptr,
                            LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (module == nullptr)
    module = LoadLibraryExW(etw::widen(dll).c_str(), nullptr, LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
  if (module == nullptr) return false;
  FreeLibrary(module);
  return true;
}

std::string lower(std::string text) {
  for (char& c : text)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

std::vector<std::string> imported_libraries(const fs::path& library) {
  std::ifstream file(library, std::ios::binary);
  // A file that cannot be opened yields no bytes, so the DOS-header read below fails and the
  // result is empty.
  const Image image(std::string(std::istreambuf_iterator<char>(file), {}));

  const auto dos = image.read<IMAGE_DOS_HEADER>(0);
  // e_lfanew is signed; a negative value is rejected before it is used as an offset.
  if (!dos || dos->e_magic != IMAGE_DOS_SIGNATURE || dos->e_lfanew < 0) return {};
  const size_t nt_at = static_cast<size_t>(dos->e_lfanew);
  const auto nt = image.read<IMAGE_NT_HEADERS64>(nt_at);
  // The directory count must reach past the import slot, or DataDirectory's import entry is not
  // part of the image.
  if (!nt || nt->Signature != IMAGE_NT_SIGNATURE ||
      nt->OptionalHeader.Magic != IMAGE_NT_OPTIONAL_HDR64_MAGIC ||
      nt->OptionalHeader.NumberOfRvaAndSizes <= IMAGE_DIRECTORY_ENTRY_IMPORT)
    return {};

  std::vector<IMAGE_SECTION_HEADER> sections;
  // The section table starts right after the optional header at the size the file header declares,
  // not at sizeof of the 64-bit optional header.
  const size_t sections_at =
      nt_at + offsetof(IMAGE_NT_HEADERS64, OptionalHeader) + nt->FileHeader.SizeOfOptionalHeader;
  for (WORD i = 0; i < nt->FileHeader.NumberOfSections; ++i) {
    auto section = image.read<IMAGE_SECTION_HEADER>(sections_at + i * sizeof(IMAGE_SECTION_HEADER));
    // A truncated section table discards the whole result rather than mapping RVAs against a
    // partial list.
    if (!section) return {};
    sections.push_back(*section);
  }

  const DWORD imports_rva =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT].VirtualAddress;
  // An import RVA of 0, or one outside every section, leaves this empty, so the loop never runs
  // and the list is empty.
  auto descriptor_at = file_offset(sections, imports_rva);
  std::vector<std::string> names;
  for (; descriptor_at; *descriptor_at += sizeof(IMAGE_IMPORT_DESCRIPTOR)) {
    const auto descriptor = image.read<IMAGE_IMPORT_DESCRIPTOR>(*descriptor_at);
    if (!descriptor || descriptor->Name == 0) break;  // a zero descriptor ends the table
    const auto name_at = file_offset(sections, descriptor->Name);
    const auto name = name_at ? image.text(*name_at) : std::nullopt;
    // An unmapped or unterminated name stops the walk, keeping the names already collected.
    if (!name) break;
    names.push_back(*name);
  }
  return names;
}

std::string first_unloadable_import(const fs::path& library) {
  const fs::path folder = library.parent_path();
  // Imports are checked in table order and the first failure wins; an unreadable table gives the
  // empty string.
  for (const std::string& dll : imported_libraries(library))
    if (!loadable(folder, dll)) return dll;
  return {};
}

std::string missing_dll_note(const std::string& dll) {
  std::string note = "it needs " + dll + ", which cannot be loaded";
  const std::string name = lower(dll);
  // The prefix test is done on the lowercased name, so "VCRUNTIME140_1.DLL" also gets the note.
  if (name.starts_with("vcruntime140") || name.starts_with("msvcp140"))
    note += "; the Microsoft Visual C++ Redistributable (x64) provides it";
  return note;
}

}  // namespace velmora::gpu::os
