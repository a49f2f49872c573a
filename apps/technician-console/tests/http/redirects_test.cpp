#include "http/redirects.hpp"

#include <gtest/gtest.h>

namespace console {
namespace {

TEST(Redirects, OnlyTheFiveRedirectStatusesAreFollowed) {
  for (long status : {301L, 302L, 303L, 307L, 308L}) EXPECT_TRUE(is_followed_redirect(status));
  for (long status : {200L, 300L, 304L, 305L, 306L, 309L, 400L}) {
    EXPECT_FALSE(is_followed_redirect(status)) << status;
  }
}

TEST(Redirects, ThreeHundredOneToThreeTurnAPostIntoAGetWhileSevenAndEightKeepIt) {
  const struct {
    long status;
    HttpMethod from;
    HttpMethod to;
  } cases[] = {
      {301, HttpMethod::kPost, HttpMethod::kGet},  {302, HttpMethod::kPost, HttpMethod::kGet},
      {303, HttpMethod::kPost, HttpMethod::kGet},  {307, HttpMethod::kPost, HttpMethod::kPost},
      {308, HttpMethod::kPost, HttpMethod::kPost}, {303, HttpMethod::kGet, HttpMethod::kGet},
      {307, HttpMethod::kGet, HttpMethod::kGet},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    EXPECT_EQ(follow_up_method(c.status, c.from), c.to);
  }
}

}  // namespace
}  // namespace console
