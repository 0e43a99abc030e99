/*
 * Routes process queries to a FakeProcesses table while one exists: the constructor points the
 * file-level `current` at itself and installs kFakeApi through sys::set_process_api, and the
 * destructor puts back the table it replaced. open_process hands out a heap FakeHandle holding the
 * pid. image_file_name looks that pid up in `paths`, and close_handle deletes the handle. The
 * counters `opens` and `open_handles` let a test count calls and spot handles left open. Failing
 * calls set a per-thread last error that get_last_error reads back.
 */
#include "fake_process_api.hpp"

#include <cstring>

namespace etw::testing {

namespace {

FakeProcesses* current = nullptr;
// Kept per thread, so a failure on one thread is never read back on another; calls that succeed
// leave it as it was.
thread_local uint32_t last_error = 0;

struct FakeHandle {
  uint32_t pid;
};

sys::ProcessHandle open_process(uint32_t, int, uint32_t pid) {
  std::lock_guard lock(current->mutex);
  ++current->opens;
  // The open is counted before the pid is checked, so failed opens show up in `opens` too.
  if (!current->paths.contains(pid)) {
    last_error = 87;
    return nullptr;
  }
  ++current->open_handles;
  return new FakeHandle{pid};
}

uint32_t image_file_name(sys::ProcessHandle handle, char* buffer, uint32_t size) {
  std::lock_guard lock(current->mutex);
  if (current->query_error != 0) {
    last_error = current->query_error;
    return 0;
  }
  const std::string& path = current->paths.at(static_cast<FakeHandle*>(handle)->pid);
  // The path and its terminating zero must both fit: a 5-character path needs a size of 6 or more,
  // and the count returned leaves the zero out.
  if (path.size() + 1 > size) {
    last_error = current->short_buffer_error;
    return 0;
  }
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<uint32_t>(path.size());
}

int exit_code(sys::ProcessHandle, uint32_t* code) {
  *code = sys::kStillActive;
  return 1;
}

int close_handle(sys::ProcessHandle handle) {
  std::lock_guard lock(current->mutex);
  // The handle is freed and uncounted before close_error is checked, so even a close that reports
  // failure releases it.
  delete static_cast<FakeHandle*>(handle);
  --current->open_handles;
  if (current->close_error != 0) {
    last_error = current->close_error;
    return 0;
  }
  return 1;
}

uint32_t get_last_error() {
  return last_error;
}

// The functions must be listed in the order of sys::ProcessApi's members.
const sys::ProcessApi kFakeApi{open_process, image_file_name, exit_code, close_handle,
                               get_last_error};

}  // namespace

FakeProcesses::FakeProcesses() {
  current = this;
  previous_ = sys::set_process_api(&kFakeApi);
}

FakeProcesses::~FakeProcesses() {
  sys::set_process_api(previous_);
  current = nullptr;
}

void FakeProcesses::add(uint32_t pid, std::string image_path) {
  std::lock_guard lock(mutex);
  paths[pid] = std::move(image_path);
}

}  // namespace etw::testing
