// Buffers that large replies are written into.
#include "routes/reply_buffer.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace relay {

namespace {

constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;
// Below this a reply touches too few pages for the advice to pay for its system call.
constexpr std::size_t kHugeReplyBytes = std::size_t{8} << 20;

}  // namespace

void reserve_reply_buffer(std::string& buffer, std::size_t bytes) {
  buffer.clear();
  buffer.reserve(bytes);
  if (bytes < kHugeReplyBytes) return;
  // Only whole huge pages inside the buffer can be advised; the edges stay small pages.
  const auto start = reinterpret_cast<std::uintptr_t>(buffer.data());
  const std::uintptr_t first = (start + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
  const std::uintptr_t last = (start + buffer.capacity()) & ~(kHugePageBytes - 1);
  if (last > first) {
    // Advice only: a kernel that refuses it leaves the buffer as it was.
    (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
  }
}

}  // namespace relay
