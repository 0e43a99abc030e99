#pragma once
// Makes the permission bits of files and folders hold for the calling thread, also when tests
// run as root: while a PermissionBitsHold lives, the thread works without the capability that
// lets it override them. Threads it starts meanwhile inherit that. Linux only.

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <stdexcept>

namespace velmora::testing {

class PermissionBitsHold {
 public:
  PermissionBitsHold() {
    if (!get(saved_)) throw std::runtime_error("capget failed");
    __user_cap_data_struct lowered[_LINUX_CAPABILITY_U32S_3];
    for (int i = 0; i < _LINUX_CAPABILITY_U32S_3; ++i)
      lowered[i] = saved_[i];
    lowered[CAP_TO_INDEX(CAP_DAC_OVERRIDE)].effective &= ~CAP_TO_MASK(CAP_DAC_OVERRIDE);
    if (!set(lowered)) throw std::runtime_error("capset failed");
  }
  ~PermissionBitsHold() { set(saved_); }
  PermissionBitsHold(const PermissionBitsHold&) = delete;
  PermissionBitsHold& operator=(const PermissionBitsHold&) = delete;

 private:
  // The raw calls act on this thread alone, which is what a test wants.
  static bool get(__user_cap_data_struct* data) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
  }
  static bool set(__user_cap_data_struct* data) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
  }

  __user_cap_data_struct saved_[_LINUX_CAPABILITY_U32S_3]{};
};

}  // namespace velmora::testing
