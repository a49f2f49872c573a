#include "http/hop_failure.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "http/http_client.hpp"

namespace console {
namespace {

TEST(HopFailure, ALackOfMemoryIsToldApartFromATooLargeHeadByWhoFailedAndWhatArrived) {
  const std::uint64_t beyond_a_line = CURL_MAX_HTTP_HEADER + 1;
  const struct {
    const char* name;
    HopFailure failure;
    std::string reason;
  } cases[] = {
      {"the library failed after a long line",
       {CURLE_OUT_OF_MEMORY, "", {}, false, false, beyond_a_line},
       std::string(kHeadTooLarge)},
      {"the client's own allocation failed after a long head",
       {CURLE_WRITE_ERROR, "", {}, false, true, beyond_a_line},
       std::string(kOutOfMemory)},
      {"the client's own allocation failed early",
       {CURLE_WRITE_ERROR, "", {}, false, true, 10},
       std::string(kOutOfMemory)},
      {"the limit passed",
       {CURLE_OUT_OF_MEMORY, "", {}, true, true, beyond_a_line},
       std::string(kTimedOut)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(send_failure_reasons(nullptr, c.failure), std::vector<std::string>{c.reason});
  }
}

}  // namespace
}  // namespace console
