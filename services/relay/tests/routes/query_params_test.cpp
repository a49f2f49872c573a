/*
 * find_query_param returns the value of the first pair whose name equals the key exactly, with no
 * percent or plus decoding and no letter-case folding. Per the cases, a pair is split only at its
 * first =, a name without = is skipped, empty pairs are ignored, and an empty key matches an empty
 * name.
 */
#include "routes/query_params.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace relay {
namespace {

TEST(QueryParams, FindsTheFirstPairWithTheKeyWithoutDecoding) {
  struct Case {
    std::string_view query;
    std::string_view name;
    std::optional<std::string_view> value;
  };
  const Case cases[] = {
      {"participant_id=p1&after=3", "participant_id", "p1"},
      {"participant_id=p1&after=3", "after", "3"},
      {"participant_id=a=b&participant_id=c", "participant_id", "a=b"},
      {"participant_id&participant_id=c", "participant_id", "c"},
      {"participant_id=%41", "participant_id", "%41"},
      {"participant_id=a+b", "participant_id", "a+b"},
      {"participant_id=", "participant_id", ""},
      {"&&after=1&", "after", "1"},
      {"=x", "", "x"},
      {"After=1", "after", std::nullopt},
      {"after", "after", std::nullopt},
      {"", "after", std::nullopt},
      {"afterwards=1", "after", std::nullopt},
      {"p%5Fid=1", "p_id", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.query) + " / " + std::string(c.name));
    EXPECT_EQ(find_query_param(c.query, c.name), c.value);
  }
}

}  // namespace
}  // namespace relay
