// How long a client may hold a connection without moving it forward.
#pragma once

#include <chrono>
#include <cstddef>

namespace relay {

// The socket-side deadlines of one connection. None of them runs while a complete request
// waits in the queue or is being handled: a request that reached the queue is always answered.
// Each deadline that passes closes the connection without a reply.
struct ConnectionDeadlines {
  // From accept until the first request head is complete.
  std::chrono::milliseconds first_head{30'000};
  // Between requests on a kept-alive connection, until the next head's first byte. Longer than
  // two platform callbacks, so a client that waited on a join and reuses its pooled connection
  // does not race our close.
  std::chrono::milliseconds keep_alive_idle{75'000};
  // From a later head's first byte until that head is complete.
  std::chrono::milliseconds head{30'000};
  // Once begun, a request body (read or discarded) must move at least min(window_bytes, the
  // bytes it has left) in every sliding window of this length: a minimum rate, so a trickle
  // cannot hold a descriptor for ever, while a large frame on a slow link still passes.
  std::chrono::milliseconds body_window{30'000};
  // The same for a reply, in the bytes the client takes.
  std::chrono::milliseconds reply_window{30'000};
  // After a refusal that closes the connection, how long what the client still sends is read
  // and dropped, so that the reply is not wiped out by a reset.
  std::chrono::milliseconds linger{2'000};
  // The most bytes read and dropped during that linger.
  std::size_t linger_bytes = 1 << 20;
  // The bytes each window must see: 30 KiB per 30 s is 1 KiB/s.
  std::size_t window_bytes = 30 * 1024;
};

}  // namespace relay
