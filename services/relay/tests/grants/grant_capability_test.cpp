/*
 * Tests require_capability, which passes only when the list holds an entry exactly equal to the
 * name and otherwise fails with "grant missing <name> capability".
 */
#include "grants/grant_capability.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace relay {
namespace {

// Case and trailing blanks matter, so "Control" and "control " do not satisfy "control"; an empty
// list fails for any name, and a repeated entry still passes.
TEST(GrantCapability, RequiresAnExactEntry) {
  const struct {
    std::vector<std::string> capabilities;
    std::string name;
    std::string failure;  // empty: the check passes
  } cases[] = {
      {{}, "control", "grant missing control capability"},
      {{}, "file-transfer", "grant missing file-transfer capability"},
      {{"Control"}, "control", "grant missing control capability"},
      {{"control "}, "control", "grant missing control capability"},
      {{"control"}, "signal", "grant missing signal capability"},
      {{"control"}, "control", ""},
      {{"signal", "file-transfer"}, "file-transfer", ""},
      {{"signal", "signal"}, "signal", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + " with " + std::to_string(c.capabilities.size()) + " entries");
    const auto result = require_capability(c.capabilities, c.name);
    if (c.failure.empty()) {
      EXPECT_TRUE(result.has_value()) << result.error();
    } else {
      ASSERT_FALSE(result.has_value());
      EXPECT_EQ(result.error(), c.failure);
    }
  }
}

}  // namespace
}  // namespace relay
