// Present events from a producer process: one channel, with a buffer of its own, to every
// consumer of every session; an event goes to the consumers whose session enabled its provider.

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <dirent.h>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <vector>

#include "etw/trace_emit.hpp"
#include "linux_trace.hpp"

namespace etw::sys {

using namespace linux_trace;

namespace {

// Counts the forks this process came from: a child must not send through its parent's
// channels, whose consumers know the parent's process id.
std::atomic<uint64_t> forks{0};

uint64_t fork_count() {
  static std::once_flag registered;
  std::call_once(registered, [] {
    ::pthread_atfork(nullptr, nullptr, [] { forks.fetch_add(1, std::memory_order_relaxed); });
  });
  return forks.load(std::memory_order_relaxed);
}

std::vector<std::string> session_names(const std::string& root) {
  std::vector<std::string> names;
  DIR* d = ::opendir(sessions_dir(root).c_str());
  if (d == nullptr) return names;
  while (dirent* entry = ::readdir(d)) {
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  }
  ::closedir(d);
  return names;
}

}  // namespace

struct PresentEmitter::Targets {
  struct Consumer {
    std::string path;                        // of the consumer's socket
    std::vector<EnabledProvider> providers;  // of the consumer's session
    ProducerChannel channel;
  };
  std::vector<Consumer> consumers;
  uint64_t forks = 0;  // when the channels were made
  bool stale = false;
};

PresentEmitter::PresentEmitter() : targets_(std::make_unique<Targets>()) {
  targets_->forks = fork_count();
}
PresentEmitter::~PresentEmitter() = default;

void PresentEmitter::refresh() {
  std::vector<Targets::Consumer> previous = std::move(targets_->consumers);
  targets_->consumers.clear();
  targets_->stale = false;
  if (targets_->forks != fork_count()) {
    previous.clear();
    targets_->forks = fork_count();
  }
  for (const Targets::Consumer& consumer : previous) {
    if (refusal_ || !has_hung_up(consumer.channel)) continue;
    if (auto reason = receive_refusal(consumer.channel.connection.get())) {
      refusal_ = Refusal{consumer.path, describe_refusal(*reason)};
    }
  }
  auto root = open_root();
  if (!root) return;
  for (const std::string& session : session_names(root.value())) {
    const std::string dir = session_dir(root.value(), session);
    if (check_session_dir(dir) != 0) continue;
    std::vector<EnabledProvider> providers = read_providers(dir).providers;
    Fd dir_fd(::open(dir.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (const std::string& name : consumer_sockets(dir)) {
      const std::string path = dir + "/" + name;
      // A consumer already reached keeps its channel and what waits in it.
      auto kept = std::find_if(previous.begin(), previous.end(), [&](const Targets::Consumer& c) {
        return c.path == path && !has_hung_up(c.channel);
      });
      if (kept != previous.end()) {
        targets_->consumers.push_back({path, providers, std::move(kept->channel)});
        previous.erase(kept);
      } else if (auto channel = connect_producer(dir, dir_fd.get(), name)) {
        targets_->consumers.push_back({path, providers, std::move(*channel)});
      }
    }
  }
}

size_t PresentEmitter::emit(const Guid& provider, uint16_t event_id, uint8_t level) {
  // Stamped when the present happens, not after the look for new consumers below.
  const int64_t presented = filetime_now();
  const auto now = std::chrono::steady_clock::now();
  if (targets_->stale || now - refreshed_ >= kRefreshInterval ||
      targets_->forks != forks.load(std::memory_order_relaxed)) {
    refresh();
    refreshed_ = now;
  }
  const EventWire event = make_event(provider, event_id, level, presented);
  size_t reached = 0;
  for (auto& consumer : targets_->consumers) {
    if (!is_enabled(consumer.providers, provider, level)) continue;
    ssize_t written = ::write(consumer.channel.buffer.get(), &event, sizeof event);
    if (written == static_cast<ssize_t>(sizeof event)) {
      ++reached;
    } else if (written < 0 && errno == EAGAIN) {
      ++dropped_;  // the consumer's buffer is full: the newest event goes
    } else {
      targets_->stale = true;
    }
  }
  return reached;
}

}  // namespace etw::sys
