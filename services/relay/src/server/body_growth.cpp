// How far a request body's string grows ahead of the next read.
#include "server/body_growth.hpp"

#include <algorithm>

namespace relay {

std::uint64_t next_body_capacity(const BodyGrowth& body) {
  std::uint64_t wanted = body.size + body.buffered + body.read_bytes;
  if (body.left) wanted = std::min(wanted, body.size + *body.left);
  if (wanted <= body.capacity) return 0;
  std::uint64_t capacity = std::max(wanted, body.capacity * 2);
  if (body.left) capacity = std::min(capacity, body.size + *body.left);
  return capacity;
}

}  // namespace relay
