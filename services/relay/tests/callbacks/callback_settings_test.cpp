#include "callbacks/callback_settings.hpp"

#include <gtest/gtest.h>

#include <string>

namespace relay {
namespace {

TEST(CallbackSettings, OnlyTheFourLettersOfTrueInAnyCaseDisable) {
  struct Case {
    std::string value;
    bool disables;
  };
  const Case cases[] = {
      {"true", true},   {"TRUE", true},   {"True", true}, {"tRuE", true},
      {"true ", false}, {" true", false}, {"yes", false}, {"1", false},
      {"", false},      {"truee", false}, {"tru", false}, {"t\xC5\x95ue", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.value + "]");
    EXPECT_EQ(disables_callbacks(c.value), c.disables);
  }
}

TEST(CallbackSettings, ApiBaseLosesEveryTrailingSlash) {
  struct Case {
    std::string base;
    std::string trimmed;
  };
  const Case cases[] = {
      {"http://127.0.0.1:4000/api", "http://127.0.0.1:4000/api"},
      {"http://platform/api/", "http://platform/api"},
      {"http://platform/api///", "http://platform/api"},
      {"///", ""},
      {"", ""},
      {"http://platform//api", "http://platform//api"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    EXPECT_EQ(without_trailing_slashes(c.base), c.trimmed);
  }
}

}  // namespace
}  // namespace relay
