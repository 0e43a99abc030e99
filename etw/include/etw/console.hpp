#pragma once
// Console text: written whole and flushed, so that lines from several threads never mix.
// On Windows a stream that is a console gets the text through the wide console interface, so it
// shows as the text it is whatever the console's code page; a stream redirected to a file or a
// pipe gets the UTF-8 bytes unchanged, as it does elsewhere.

#include <cstdio>
#include <string_view>

namespace etw {

// stream: stdout or stderr. text: UTF-8.
void write_console(std::FILE* stream, std::string_view text);

}  // namespace etw
