#include "http/http_client.hpp"

#include <gtest/gtest.h>

#include <string>

namespace console {
namespace {

HttpReply reply_with_status(long status) {
  return HttpReply{"http://127.0.0.1:4100/sessions", status, std::string("{}")};
}

TEST(HttpStatusCheck, RejectsOnlyStatusesFrom400To599) {
  struct Case {
    long status;
    const char* error;  // nullptr: accepted
  };
  const Case cases[] = {
      {200, nullptr},
      {302, nullptr},
      {399, nullptr},
      {400, "HTTP status client error (400 Bad Request) for url (http://127.0.0.1:4100/sessions)"},
      {401, "HTTP status client error (401 Unauthorized) for url (http://127.0.0.1:4100/sessions)"},
      {404, "HTTP status client error (404 Not Found) for url (http://127.0.0.1:4100/sessions)"},
      {499,
       "HTTP status client error (499 <unknown status code>) for url "
       "(http://127.0.0.1:4100/sessions)"},
      {500,
       "HTTP status server error (500 Internal Server Error) for url "
       "(http://127.0.0.1:4100/sessions)"},
      {504,
       "HTTP status server error (504 Gateway Timeout) for url (http://127.0.0.1:4100/sessions)"},
      {599,
       "HTTP status server error (599 <unknown status code>) for url "
       "(http://127.0.0.1:4100/sessions)"},
      {600, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    Result<void> checked = check_status(reply_with_status(c.status));
    if (c.error == nullptr) {
      EXPECT_TRUE(checked);
    } else {
      ASSERT_FALSE(checked);
      EXPECT_EQ(checked.error(), make_error(c.error));
    }
  }
}

TEST(HttpStatusCheck, NamesTheStandardReasonPhrases) {
  const std::pair<long, const char*> cases[] = {
      {403, "Forbidden"},
      {405, "Method Not Allowed"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {413, "Payload Too Large"},
      {415, "Unsupported Media Type"},
      {422, "Unprocessable Entity"},
      {429, "Too Many Requests"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {200, "OK"},
      {299, "<unknown status code>"},
  };
  for (const auto& [status, phrase] : cases) {
    SCOPED_TRACE(status);
    EXPECT_EQ(http_reason_phrase(status), phrase);
  }
}

TEST(HttpReplyBody, ReadBodyHandsOverTheBodyOrItsError) {
  EXPECT_EQ(read_body(reply_with_status(200)), std::string("{}"));

  HttpReply failed{
      "http://h/", 200,
      tl::unexpected(make_error("error decoding response body", {"operation timed out"}))};
  Result<std::string> body = read_body(std::move(failed));
  ASSERT_FALSE(body);
  EXPECT_EQ(body.error().causes, std::vector<std::string>{"operation timed out"});
}

TEST(HttpReplyBody, DecodeErrorShowsTheReaderMessageWithItsPosition) {
  Error error = body_decode_error(jsonrec::ReadError{"EOF while parsing a value", 1, 0});

  EXPECT_EQ(error, make_error("error decoding response body",
                              {"EOF while parsing a value at line 1 column 0"}));
}

}  // namespace
}  // namespace console
