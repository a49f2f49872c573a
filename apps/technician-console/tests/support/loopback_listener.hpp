// A listening socket on 127.0.0.1 for the fake servers of the console tests.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace console_test {

// Opens a socket listening on 127.0.0.1 on a free port and stores that port in `port`.
// Returns the descriptor (close-on-exec), or -1 when it cannot listen.
[[nodiscard]] int listen_on_loopback(std::uint16_t& port);

// Writes a byte to the writing end `stop_fd` of a pipe, when open, to wake a serving thread
// that polls the reading end.
void signal_stop(int stop_fd);

// Closes each descriptor that is open and marks it closed (-1).
void close_descriptors(std::initializer_list<int*> fds);

}  // namespace console_test
