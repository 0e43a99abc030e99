# toml++ for the Windows build: Debian's headers from the prefix (header-only).
if(NOT TARGET tomlplusplus::tomlplusplus)
  add_library(tomlplusplus::tomlplusplus INTERFACE IMPORTED)
  set_target_properties(tomlplusplus::tomlplusplus PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${VELMORA_WIN_PREFIX}/include")
endif()
