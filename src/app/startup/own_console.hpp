#pragma once
// A console made for this process alone (the program was started from the desktop, not from a
// command prompt) closes with the process. When start-up fails there, the console waits for a
// key so that the "Error: " line can be read.

namespace velmora {

// On Windows, when the console holds this process alone and the error stream and the input are
// that console: asks for a key and waits for it. At once otherwise (a console shared with the
// program that started this one, a redirected error stream, no console, other systems).
void wait_for_key_on_own_console();

}  // namespace velmora
