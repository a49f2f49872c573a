// Reply buffers: empty, and large enough that writing the reply never moves them.
#include "routes/reply_buffer.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace relay {
namespace {

TEST(ReplyBuffer, HoldsTheWholeReplyWithoutMovingAtEverySize) {
  // The sizes run from zero through either side of 8 << 20 bytes and well past it, with an odd
  // tail on the last one.
  const std::size_t sizes[] = {0,
                               1,
                               4096,
                               (std::size_t{8} << 20) - 1,
                               std::size_t{8} << 20,
                               (std::size_t{19} << 20) + 12345};
  for (const std::size_t bytes : sizes) {
    SCOPED_TRACE(bytes);
    // The buffer starts out holding old text, so the test also shows that reserving empties it.
    std::string buffer = "left over from an earlier reply";
    reserve_reply_buffer(buffer, bytes);
    EXPECT_TRUE(buffer.empty());
    ASSERT_GE(buffer.capacity(), bytes);
    const char* start = buffer.data();
    buffer.append(bytes, 'x');
    // Appending exactly the reserved size must not reallocate, so the data pointer stays where it
    // was.
    EXPECT_EQ(buffer.data(), start);
    EXPECT_EQ(buffer.size(), bytes);
    EXPECT_EQ(buffer.find_first_not_of('x'), std::string::npos);
  }
}

}  // namespace
}  // namespace relay
