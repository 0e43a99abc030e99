#pragma once
// Windows only: the program's text is UTF-8 and the system's wide interfaces take UTF-16. A
// sequence that does not convert (bytes that are not UTF-8, an unpaired surrogate) becomes
// U+FFFD.

#include <string>
#include <string_view>

namespace etw {

std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view wide);

}  // namespace etw
