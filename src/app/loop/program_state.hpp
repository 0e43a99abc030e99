#pragma once
// The toolkit's program state around the control panel, behind its own lock.

#include <memory>
#include <mutex>
#include <utility>

#include "controls/controls.hpp"
#include "platform/ui/program.hpp"

namespace velmora {

using ProgramState = ui::ProgramState<Controls>;

// The program state stays where it was built (its widget tree refers to the panel's states),
// so it is made in place next to its mutex.
struct LockedProgramState {
  template <class... Args>
  explicit LockedProgramState(Args&&... args) : value(std::forward<Args>(args)...) {}

  std::mutex mutex;
  ProgramState value;
};

using ProgramStateHandle = std::shared_ptr<LockedProgramState>;

}  // namespace velmora
