#pragma once
// Names the calling thread so that debuggers, process tools and crash dumps show it.

#include <initializer_list>
#include <string_view>

namespace etw {

// Linux keeps the first 15 bytes; Windows keeps the whole name where the system can name
// threads (SetThreadDescription, Windows 10 1607 and later) and ignores it elsewhere.
void name_this_thread(std::string_view name);

#ifdef _WIN32
// The function `name` of the first of `modules` that is loaded and exports it, or null.
void* find_system_function(std::initializer_list<const wchar_t*> modules, const char* name);
#endif

}  // namespace etw
