/*
 * Tests for the two pure helpers behind signal posting: signals_url, which builds the route from
 * the relay base and session id, and signal_body_text, which serializes the signal body without
 * any HTTP involved.
 */
#include "commands/signal_post.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace console {
namespace {

TEST(SignalPost, UrlDropsTrailingSlashesOfTheBaseAndKeepsTheSessionIdAsTyped) {
  struct Case {
    const char* relay;
    const char* session_id;
    const char* expected;
  };
  // Only trailing slashes of the base go. The session id is inserted unescaped, and an empty id
  // leaves "//" in the path.
  const Case cases[] = {
      {"http://127.0.0.1:4100", "s1", "http://127.0.0.1:4100/sessions/s1/signals"},
      {"http://127.0.0.1:4100///", "s1", "http://127.0.0.1:4100/sessions/s1/signals"},
      {"http://h/relay/", "a b/c?d#e", "http://h/relay/sessions/a b/c?d#e/signals"},
      {"/", "s", "/sessions/s/signals"},
      {"http://h", "", "http://h/sessions//signals"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(signals_url(c.relay, c.session_id), c.expected);
  }
}

TEST(SignalPost, BodyWritesNullForNoRecipientAndTheEmptyTextForAnEmptyOne) {
  // Keys given as b then a come out sorted, and a nullptr payload is written as null.
  const jsonrec::Value payload = jsonrec::make_object({{"b", std::uint64_t{1}}, {"a", "x"}});
  EXPECT_EQ(signal_body_text({"tech-1", std::nullopt, "k", payload, "tok"}),
            R"({"from_participant_id":"tech-1","to_participant_id":null,"kind":"k",)"
            R"("payload":{"a":"x","b":1},"token":"tok"})");
  EXPECT_EQ(signal_body_text({"tech-1", std::string(), "k", nullptr, ""}),
            R"({"from_participant_id":"tech-1","to_participant_id":"","kind":"k",)"
            R"("payload":null,"token":""})");
}

}  // namespace
}  // namespace console
