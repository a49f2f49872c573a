// Keeping a frame write from leaving part of a file behind when a signal ends the process.
#pragma once

#include <signal.h>

#include <array>

namespace console {

// While alive, SIGINT, SIGTERM, SIGHUP and SIGXFSZ (those not ignored when it was made) remove
// the file named with remove_on_signal, if any, and then end the process by the same signal with
// its default action. Made with those signals held back; they stay held until allow() and again
// after hold(), so that a file is created, named and renamed without a signal in between. On
// destruction the earlier actions and signal mask come back, and a signal that waited meanwhile
// then takes its usual effect. One at a time per process; not thread-safe (the console writes
// frames on its one thread).
class InterruptedWriteGuard {
 public:
  InterruptedWriteGuard();
  ~InterruptedWriteGuard();
  InterruptedWriteGuard(const InterruptedWriteGuard&) = delete;
  InterruptedWriteGuard& operator=(const InterruptedWriteGuard&) = delete;

  void allow();  // lets the signals in, for the slow part: writing the bytes
  void hold();   // holds them back again

  // The file that a signal removes: `name` (copied) in the directory open at `directory_fd`.
  // REQUIRES: signals held. A name too long to copy is not registered.
  void remove_on_signal(int directory_fd, const char* name);
  // No file is removed any more. REQUIRES: signals held.
  void forget_file();

 private:
  static constexpr std::array<int, 4> kSignals = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};

  sigset_t held_{};
  sigset_t earlier_mask_{};
  std::array<struct sigaction, kSignals.size()> earlier_actions_{};
  std::array<bool, kSignals.size()> installed_{};
};

}  // namespace console
