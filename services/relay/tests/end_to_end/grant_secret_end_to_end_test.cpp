// Where the grant secret comes from, checked through the real relay binary: an empty secret,
// from whichever variable, must never let a grant signed with the empty key in.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <test_support/relay_process.hpp>

#include "support/grant_test_tokens.hpp"
#include "support/http_test_client.hpp"
#include "support/temporary_files.hpp"

namespace relay {
namespace {

using test_support::Environment;
using test_support::RelayExit;
using test_support::start_listening_relay;
using test_support::with_environment;

// Every reply as "200" or "401 {error text}".
std::string outcome_of(const tl::expected<HttpResponse, std::string>& reply) {
  // A transport failure gets its own text, so it can never equal an expected outcome.
  if (!reply) return "no reply: " + reply.error();
  if (reply->status == 200) return "200";
  // The marker matches the relay's pretty-printed JSON, which has a space after the colon. For
  // example, a 401 with body {"error": "invalid grant signature", ...} gives "401 invalid grant
  // signature". Without the marker, the whole body follows the status.
  const std::string marker = "\"error\": \"";
  const std::size_t at = reply->body.find(marker);
  if (at == std::string::npos) return std::to_string(reply->status) + " " + reply->body;
  const std::size_t start = at + marker.size();
  // If no closing quote follows, find returns npos and substr takes the rest of the body.
  return std::to_string(reply->status) + " " +
         reply->body.substr(start, reply->body.find('"', start) - start);
}

std::string grant_source_join_body(const std::string& token) {
  return R"({"participant_id":"p1","role":"technician","token":")" + token + R"("})";
}

// One way of configuring the grant secret, together with what a join signed by an issuer holding
// that secret should get.
struct SecretSource {
  const char* name;
  Environment environment;
  std::string issuer_key;  // what an issuer holding the configured secret signs with
  std::string issuer_grant_outcome;
};

TEST(GrantSecretEndToEnd, AnEmptySecretFromAnySourceRejectsEveryGrant) {
  const std::string refused = "401 invalid grant signature";
  TemporaryFiles files;
  // Each write returns the path of a new file holding the given text.
  const std::string empty_file = files.write("");
  const std::string blank_file = files.write(" \t\r\n \n");
  // Empty values from variables or files never fall back to the next source, and a file holding
  // only white space counts as empty. A plain variable holding one space is still a usable key.
  const SecretSource sources[] = {
      {"nothing configured", {}, "anything", refused},
      {"empty plain variable does not fall back",
       {{"RELAY_SESSION_SECRET", ""}, {"SESSION_SECRET", "fallback"}},
       "fallback",
       refused},
      {"empty file", {{"RELAY_SESSION_SECRET_FILE", empty_file}}, "anything", refused},
      {"white-space-only file", {{"RELAY_SESSION_SECRET_FILE", blank_file}}, "anything", refused},
      {"fallback from a white-space-only file",
       {{"SESSION_SECRET_FILE", blank_file}},
       "anything",
       refused},
      {"empty fallback variable", {{"SESSION_SECRET", ""}}, "anything", refused},
      {"blank plain value is a key", {{"RELAY_SESSION_SECRET", " "}}, " ", "200"},
      {"non-empty plain value", {{"RELAY_SESSION_SECRET", "k"}}, "k", "200"},
      {"non-empty fallback", {{"SESSION_SECRET", "k"}}, "k", "200"},
  };
  for (const SecretSource& source : sources) {
    SCOPED_TRACE(source.name);
    Environment environment = source.environment;
    // Callbacks are switched off so that no platform is needed.
    environment.emplace_back("RELAY_DISABLE_CALLBACKS", "true");
    auto relay = start_listening_relay(with_environment(environment));
    ASSERT_TRUE(relay) << relay.error();
    const std::string session = "s-grant-source";
    ASSERT_EQ(outcome_of(send_request(
                  relay->port, "POST", "/sessions",
                  R"({"session_id":")" + session + R"(","technician_id":"t","device_id":"d"})")),
              "200");
    const auto join_with = [&](const std::string& token) {
      return outcome_of(send_request(relay->port, "POST", "/sessions/" + session + "/join",
                                     grant_source_join_body(token)));
    };
    // A grant signed with an empty key is refused in every case, including those where the
    // issuer's grant gets in.
    EXPECT_EQ(join_with(grant_for("", session, "p1", "technician")), refused);
    EXPECT_EQ(join_with(grant_for(source.issuer_key, session, "p1", "technician")),
              source.issuer_grant_outcome);
    // A token without a dot fails the format check, with its own message in every configuration.
    EXPECT_EQ(join_with("no-dot"), "401 invalid grant token format");
    const RelayExit ended = relay->process.kill_and_collect();
    // The stderr output must be empty, so refused grants print nothing.
    EXPECT_EQ(ended.stderr_text, "");
  }
}

}  // namespace
}  // namespace relay
