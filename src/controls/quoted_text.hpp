#pragma once
// A text in its quoted form, as a debug line shows it.

#include <string>
#include <string_view>

namespace velmora {

// The text between double quotes, with quotes, backslashes and control characters escaped:
// C:\work gives "C:\\work".
std::string quoted_text(std::string_view text);

}  // namespace velmora
