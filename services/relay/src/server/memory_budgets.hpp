// How much memory the clients of the relay may make it hold, and how many of them at once.
#pragma once

#include <chrono>
#include <cstddef>

namespace relay {

// The smaller of 1 GiB and a quarter of physical memory: the default size of each budget below.
std::size_t default_memory_budget_bytes();

// Limits on what all connections hold together. Bodies and replies are never refused for their
// size: over a budget, bodies wait and the slowest readers of replies are dropped.
struct MemoryBudgets {
  // Request bodies held at once: being read, queued, or in the hands of the main thread.
  std::size_t body_bytes = default_memory_budget_bytes();
  // The share of body_bytes kept for bodies that are nearly read: those with at most
  // small_body_left_bytes still to come never wait, so joins, leaves and ordinary signals
  // always go through behind large bodies.
  std::size_t small_body_reserve_bytes = 64u << 20;
  std::size_t small_body_left_bytes = 64u << 10;
  // A body that waits for room this long is closed as a stalled one.
  std::chrono::milliseconds longest_body_wait{120'000};
  // Reply bytes not yet taken by clients; a buffer shared by several replies counts once.
  std::size_t reply_bytes = default_memory_budget_bytes();
  // A client that takes its reply at this many bytes per second or more is never dropped for
  // the reply budget.
  std::size_t fast_reader_bytes_per_second = 1u << 20;
  // Open connections at most; 0 means the open files limit less descriptor_reserve.
  std::size_t max_connections = 0;
  // Descriptors kept for everything but connections: the listening socket, the event loop's
  // own, standard streams, callback requests, configuration files.
  std::size_t descriptor_reserve = 32;
};

}  // namespace relay
