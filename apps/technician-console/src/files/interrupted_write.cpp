// Keeping a frame write from leaving part of a file behind when a signal ends the process.
#include "files/interrupted_write.hpp"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>

namespace console {
namespace {

// What the handler removes. Only changed while the signals are held, so the handler never sees
// it half-written; read by the handler, which may only make async-signal-safe calls.
volatile sig_atomic_t removal_directory_fd = -1;
char removal_name[NAME_MAX + 1] = {};
volatile sig_atomic_t removal_armed = 0;

void on_write_signal(int signal_number) {
  if (removal_armed != 0) ::unlinkat(removal_directory_fd, removal_name, 0);
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  ::sigaction(signal_number, &default_action, nullptr);
  // Held while the handler runs; taken, with its default action, once the handler returns.
  ::raise(signal_number);
}

}  // namespace

InterruptedWriteGuard::InterruptedWriteGuard() {
  sigemptyset(&held_);
  for (int signal_number : kSignals) sigaddset(&held_, signal_number);
  ::pthread_sigmask(SIG_BLOCK, &held_, &earlier_mask_);
  struct sigaction action {};
  action.sa_handler = &on_write_signal;
  action.sa_mask = held_;
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    ::sigaction(kSignals[i], nullptr, &earlier_actions_[i]);
    // An ignored signal stays ignored: a run under nohup must survive its hang-up.
    if (earlier_actions_[i].sa_handler == SIG_IGN) continue;
    installed_[i] = ::sigaction(kSignals[i], &action, nullptr) == 0;
  }
}

InterruptedWriteGuard::~InterruptedWriteGuard() {
  hold();
  forget_file();
  for (std::size_t i = 0; i < kSignals.size(); ++i) {
    if (installed_[i]) ::sigaction(kSignals[i], &earlier_actions_[i], nullptr);
  }
  ::pthread_sigmask(SIG_SETMASK, &earlier_mask_, nullptr);
}

void InterruptedWriteGuard::allow() { ::pthread_sigmask(SIG_UNBLOCK, &held_, nullptr); }

void InterruptedWriteGuard::hold() { ::pthread_sigmask(SIG_BLOCK, &held_, nullptr); }

void InterruptedWriteGuard::remove_on_signal(int directory_fd, const char* name) {
  const std::size_t length = std::strlen(name);
  if (length >= sizeof removal_name) return;
  std::memcpy(removal_name, name, length + 1);
  removal_directory_fd = directory_fd;
  removal_armed = 1;
}

void InterruptedWriteGuard::forget_file() { removal_armed = 0; }

}  // namespace console
