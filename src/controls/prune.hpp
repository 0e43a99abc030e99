#pragma once
// Removal of ended processes from the capture's process maps, run by every build of the Config
// page.

#include "controls/page.hpp"

namespace velmora {

// Asks the system for the exit code of every named process; those that are not running any more
// (or cannot be opened) leave process_names, process_records and process_locks. Logs
// "exitcode {}" for each ended one, then "{}: {}が終了しています" for each removed name. A process
// whose naming failed and has ended is forgotten there too, without a line.
void prune_exited_processes(ConfigPage& page);

}  // namespace velmora
