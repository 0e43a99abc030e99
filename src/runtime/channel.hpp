#pragma once
// An unbounded multi-producer, single-consumer channel: a mutex and a condition variable over
// a queue, with counted senders. The receiver sees the end once every sender is gone or one of
// them closed the channel, after the values already sent; a send fails once the receiver is
// gone or the channel is closed.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "etw/result.hpp"

namespace velmora {

// A value that could not be sent, handed back to the sender.
template <class T>
struct SendError {
  T value{};
  static constexpr std::string_view text = "sending on a disconnected channel";
};

template <class T>
using SendResult = etw::Result<void, SendError<T>>;

namespace detail {

template <class T>
struct ChannelCore {
  std::mutex mutex;
  std::condition_variable readable;
  std::deque<T> queue;
  size_t senders = 0;
  bool receiver_alive = true;
  bool closed = false;

  bool finished() const { return senders == 0 || closed; }
};

}  // namespace detail

template <class T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {
    std::lock_guard lock(core_->mutex);
    ++core_->senders;
  }
  Sender(const Sender& other) : Sender(other.core_) {}
  Sender(Sender&& other) noexcept = default;
  Sender& operator=(Sender other) noexcept {
    std::swap(core_, other.core_);
    return *this;
  }
  ~Sender() { release(); }

  SendResult<T> send(T value) const {
    {
      std::lock_guard lock(core_->mutex);
      if (!core_->receiver_alive || core_->closed) return etw::err(SendError<T>{std::move(value)});
      core_->queue.push_back(std::move(value));
    }
    core_->readable.notify_one();
    return {};
  }

  // Ends the channel for every sender: the receiver gets what was sent, then the end.
  void close() const {
    {
      std::lock_guard lock(core_->mutex);
      core_->closed = true;
    }
    core_->readable.notify_all();
  }

 private:
  void release() {
    if (!core_) return;
    bool last;
    {
      std::lock_guard lock(core_->mutex);
      last = --core_->senders == 0;
    }
    if (last) core_->readable.notify_all();
    core_.reset();
  }

  std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <class T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&&) noexcept = default;
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() {
    if (!core_) return;
    std::lock_guard lock(core_->mutex);
    core_->receiver_alive = false;
    core_->queue.clear();
  }

  // Blocks until a value arrives; no value once the channel has ended and is drained.
  std::optional<T> recv() {
    std::unique_lock lock(core_->mutex);
    core_->readable.wait(lock, [&] { return !core_->queue.empty() || core_->finished(); });
    return pop();
  }

  // Does not block: no value when nothing is waiting (see `disconnected` for the reason).
  std::optional<T> try_recv() {
    std::lock_guard lock(core_->mutex);
    return pop();
  }

  // A value waits, so `try_recv` would give one.
  bool ready() const {
    std::lock_guard lock(core_->mutex);
    return !core_->queue.empty();
  }

  // Nothing waits and nothing more can arrive.
  bool disconnected() const {
    std::lock_guard lock(core_->mutex);
    return core_->queue.empty() && core_->finished();
  }

 private:
  std::optional<T> pop() {
    if (core_->queue.empty()) return std::nullopt;
    T value = std::move(core_->queue.front());
    core_->queue.pop_front();
    return value;
  }

  std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto core = std::make_shared<detail::ChannelCore<T>>();
  return {Sender<T>(core), Receiver<T>(core)};
}

}  // namespace velmora
