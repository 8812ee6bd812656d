/*
 * Delays other processes' reads of a file by withholding the kernel's permission answers. A server
 * thread receives the events and either answers them or queues them, while the test's calls
 * release the queue or allow reads in advance. The queue, the pass count and the open flag are
 * shared under one mutex, and the condition variable tells waiting calls that events came in.
 */
#include "support/read_gate.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/fanotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace kesmor::testing {

bool ReadGate::Available() {
  const int fd = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

ReadGate::ReadGate(const std::filesystem::path& file) {
  fanotify_ = ::fanotify_init(FAN_CLASS_CONTENT | FAN_CLOEXEC, O_RDONLY | O_CLOEXEC);
  if (fanotify_ < 0)
    throw std::runtime_error(std::string("fanotify_init: ") + std::strerror(errno));
  if (::fanotify_mark(fanotify_, FAN_MARK_ADD, FAN_ACCESS_PERM, AT_FDCWD, file.c_str()) != 0 ||
      ::pipe2(stop_, O_CLOEXEC) != 0) {
    const std::string error = std::strerror(errno);
    ::close(fanotify_);
    throw std::runtime_error("read gate on " + file.string() + ": " + error);
  }
  server_ = std::thread([this] { Serve(); });
}

ReadGate::~ReadGate() {
  // The order matters: opening first releases held readers and lets later ones pass, the byte then
  // wakes the poll, and the join comes before closing descriptors the thread uses.
  Open();
  char stop = 0;
  while (::write(stop_[1], &stop, 1) < 0 && errno == EINTR) {
  }
  server_.join();
  ::close(stop_[0]);
  ::close(stop_[1]);
  ::close(fanotify_);
}

// Allows the read and closes the event's descriptor, so each descriptor may be answered only once.
void ReadGate::Answer(int fd) {
  fanotify_response response{fd, FAN_ALLOW};
  while (::write(fanotify_, &response, sizeof response) < 0 && errno == EINTR) {
  }
  ::close(fd);
}

void ReadGate::Serve() {
  alignas(fanotify_event_metadata) char buffer[4096];
  for (;;) {
    pollfd fds[2] = {{fanotify_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    const ssize_t got = ::read(fanotify_, buffer, sizeof buffer);
    if (got <= 0) continue;
    std::lock_guard lock(mutex_);
    auto* event = reinterpret_cast<const fanotify_event_metadata*>(buffer);
    for (ssize_t left = got; FAN_EVENT_OK(event, left); event = FAN_EVENT_NEXT(event, left)) {
      // A queue overflow event carries no descriptor, so there is nothing to answer.
      if (event->fd < 0) continue;
      if (!(event->mask & FAN_ACCESS_PERM)) {
        ::close(event->fd);
      } else if (open_ || passes_ > 0) {
        // Passes are used up only while the gate is shut: after two early calls to Pass, two reads
        // go through and the third is held.
        if (!open_) --passes_;
        Answer(event->fd);
      } else {
        held_.push_back({event->fd, std::chrono::steady_clock::now()});
      }
    }
    changed_.notify_all();
  }
}

bool ReadGate::WaitForReader(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return !held_.empty(); });
}

void ReadGate::Pass() {
  std::lock_guard lock(mutex_);
  if (held_.empty()) {
    ++passes_;
    return;
  }
  AnswerHeld();
}

bool ReadGate::PassAfter(std::chrono::milliseconds hold) {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, kWaitTimeout, [this] { return !held_.empty(); })) return false;
  // Time counts from when the oldest read was queued, not from this call: one already held for 30
  // ms with a hold of 50 waits 20 more. The waits release the mutex, so the server can keep
  // queuing.
  const auto due = held_.front().since + hold;
  // Only the gate's own clock decides here: the source is this slow, whatever else happens.
  while (std::chrono::steady_clock::now() < due) changed_.wait_until(lock, due);
  AnswerHeld();
  return true;
}

void ReadGate::Open() {
  std::lock_guard lock(mutex_);
  open_ = true;
  AnswerHeld();
}

// The caller must hold mutex_, since the server thread adds to the same queue.
void ReadGate::AnswerHeld() {
  for (const Held& held : held_) Answer(held.fd);
  held_.clear();
}

}  // namespace kesmor::testing
