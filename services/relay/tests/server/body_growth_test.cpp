/*
 * Tests next_body_capacity, which gives the buffer size a body grows to before its next read, or 0
 * for no growth. Growth doubles but never goes past what is declared left. A short declared body
 * gets its exact length, and a huge declared length reserves only one read.
 */
#include "server/body_growth.hpp"

#include <gtest/gtest.h>

namespace relay {
namespace {

constexpr std::uint64_t kRead = 64 * 1024;

TEST(BodyGrowth, GrowsWithWhatArrivesNeverWithWhatIsDeclared) {
  struct Case {
    const char* what;
    BodyGrowth body;
    std::uint64_t capacity;  // 0: no growth
  };
  // Worked case: 4,000,000 held with 1,000,000 declared left gives 5,000,000, not the doubled
  // 8,000,000.
  const Case cases[] = {
      {"a declared 2^63 - 1 reserves one read", {0, 15, 0, kRead, 9223372036854775807u}, kRead},
      {"a short body gets exactly its length", {0, 15, 100, kRead, 100}, 100},
      {"buffered bytes are part of what is left", {0, 15, 40, kRead, 40}, 40},
      {"room for the next read: no growth", {10, 200'000, 0, kRead, 1'000'000}, 0},
      {"doubling", {100'000, 100'000, 0, kRead, 10'000'000}, 200'000},
      {"doubling stops at the declared end",
       {4'000'000, 4'000'000, 0, kRead, 1'000'000},
       5'000'000},
      {"a chunked body doubles", {100'000, 100'000, 0, kRead, std::nullopt}, 200'000},
      {"a chunked body takes one read at least",
       {10, 15, 1000, kRead, std::nullopt},
       10 + 1000 + kRead},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(next_body_capacity(c.body), c.capacity);
  }
}

}  // namespace
}  // namespace relay
