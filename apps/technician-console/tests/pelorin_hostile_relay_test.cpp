// Runs of the built `pelorin` binary against a fake relay that records the raw request bytes and
// answers as a hostile one would: odd ids, redirects, broken and endless bodies, forged lines.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <test_support/scoped_environment.hpp>

#include "support/binary_run.hpp"
#include "support/fake_http_server.hpp"
#include "support/scratch_files.hpp"

namespace {

namespace fs = std::filesystem;
using console_test::ProcessRun;
using console_test::run_pelorin;

// A join reply with no participants and no transfers, so a successful join prints "session=s1
// participants=0"; the redirect test checks that line to prove the reply served after the redirect
// was the one read.
constexpr const char* kOneSession =
    R"({"session_id":"s1","technician_id":"t","device_id":"d","participants":[],"transfers":[]})";

// Every test gets a newly started fake relay and its own scratch directory; frames_ is only a path
// inside that directory, and the fixture never creates it, so a test that needs it to exist
// creates it itself.
class PelorinAgainstHostileRelay : public ::testing::Test {
 protected:
  // ASSERT inside SetUp stops the test before its body runs, so no case ever points `pelorin` at a
  // relay that failed to start.
  void SetUp() override { ASSERT_TRUE(relay_.start()); }

  // Participant and token are fixed at "p1" and "tok", so the join tests differ only in the
  // session id they put into the path.
  std::vector<std::string> join_args(const std::string& session_id) const {
    return {"join",         "--relay",  relay_.base_url(),
            "--session-id", session_id, "--participant-id",
            "p1",           "--token",  "tok"};
  }

  // The explicit --save-dir keeps saved frames inside the scratch directory; the run without it,
  // further down, tests the default folder instead.
  std::vector<std::string> poll_args(const std::string& session_id,
                                     const std::string& participant_id) const {
    return {"poll-signals",     "--relay",      relay_.base_url(), "--session-id",  session_id,
            "--participant-id", participant_id, "--save-dir",      frames_.string()};
  }

  // Each run consumes the replies queued with add_response in order, and requests() keeps every
  // request recorded since the relay started, across all runs of one test.
  console_test::FakeHttpServer relay_;
  // scratch_ must be declared before frames_, because members are initialised in declaration order
  // and frames_ is built from scratch_.path().
  const console_test::ScratchDirectory scratch_;
  const fs::path frames_ = scratch_.path() / "frames";
};

// Ids reach the request line byte for byte: non-ASCII bytes, '%' and '+' stay as typed, and only a
// blank is encoded, e.g. "a b" gives "/sessions/a%20b/signals?participant_id=a%20b&after=0".
TEST_F(PelorinAgainstHostileRelay, IdsReachTheRequestLineAsTypedWithOnlyBlanksEncoded) {
  const struct {
    const char* session_id;
    const char* participant_id;
    const char* target;
  } cases[] = {
      {"sé", "josé", "/sessions/sé/signals?participant_id=josé&after=0"},
      {"s%41", "50%", "/sessions/s%41/signals?participant_id=50%&after=0"},
      {"a+b", "a+b", "/sessions/a+b/signals?participant_id=a+b&after=0"},
      {"a b", "a b", "/sessions/a%20b/signals?participant_id=a%20b&after=0"},
  };
  // Requests pile up across the cases of this loop, so each case queues its own reply and then
  // checks only the latest request.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    // An empty signal list lets the poll succeed without writing any frame.
    relay_.add_response(console_test::json_reply(200, R"({"signals":[],"next_sequence":1})"));
    const ProcessRun run = run_pelorin(poll_args(c.session_id, c.participant_id));
    EXPECT_EQ(run.exit_status, 0) << run.err;
    ASSERT_FALSE(relay_.requests().empty());
    EXPECT_EQ(relay_.requests().back().target, c.target);
  }
}

// One run uses an id with a blank and a non-ASCII byte, the other an id with a control byte; only
// the first reaches the relay.
TEST_F(PelorinAgainstHostileRelay, ErrorsShowTheUrlAsTypedAndAControlByteIsNeverSent) {
  // A single reply is queued, because the run with the control byte fails while the URL is being
  // built and never connects.
  relay_.add_response(console_test::json_reply(404, R"({"error":"session not found"})"));

  const ProcessRun rejected = run_pelorin(join_args("a bé"));
  const ProcessRun unusable = run_pelorin(join_args("a\x01"));

  // The error report shows the URL with the raw blank, while the wire target below carries %20, so
  // the text a user sees is not the text that was sent.
  EXPECT_EQ(rejected.err,
            "Error: relay join request was rejected\n\nCaused by:\n    HTTP status "
            "client error (404 Not Found) for url (" +
                relay_.base_url() + "/sessions/a bé/join)\n");
  // Exactly one recorded request after two runs proves that the "a\x01" run sent nothing.
  ASSERT_EQ(relay_.requests().size(), 1u);
  EXPECT_EQ(relay_.requests()[0].target, "/sessions/a%20bé/join");
  EXPECT_EQ(unusable.exit_status, 1);
  // rfind with position 0 is a prefix test; the text after "1: " is left unchecked.
  EXPECT_EQ(unusable.err.rfind("Error: relay join request failed\n\nCaused by:\n    0: builder "
                               "error\n    1: ",
                               0),
            0u)
      << unusable.err;
}

// After a redirected POST, 301, 302 and 303 lead to a GET with no body and no Content-Type, while
// 307 and 308 repeat the POST with the same body; no User-Agent is sent either way.
TEST_F(PelorinAgainstHostileRelay, RedirectOfAPostIsFollowedByTheRulesOfItsStatus) {
  const struct {
    int status;
    const char* method;
    bool keeps_body;
  } cases[] = {{301, "GET", false},
               {302, "GET", false},
               {303, "GET", false},
               {307, "POST", true},
               {308, "POST", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    // before marks where this case's requests begin: requests[before] is the original POST and
    // requests[before + 1] the request that follows the redirect.
    const std::size_t before = relay_.requests().size();
    // The redirect is queued ahead of the join reply, so the first request gets the redirect and
    // the follow-up gets kOneSession.
    relay_.add_response(console_test::redirect("/elsewhere/join", c.status));
    relay_.add_response(console_test::json_reply(200, kOneSession));

    const ProcessRun run = run_pelorin(join_args("s1"));

    EXPECT_EQ(run.out, "session=s1 participants=0\n") << run.err;
    const std::vector<console_test::RecordedRequest> requests = relay_.requests();
    ASSERT_EQ(requests.size(), before + 2);
    const console_test::RecordedRequest& follow_up = requests.back();
    EXPECT_EQ(follow_up.method, c.method);
    EXPECT_EQ(follow_up.target, "/elsewhere/join");
    EXPECT_EQ(follow_up.header("Content-Type"),
              c.keeps_body ? std::optional<std::string>("application/json") : std::nullopt);
    // For 307 and 308 the follow-up body is compared with the body of the original POST, not with
    // a fixed text.
    EXPECT_EQ(follow_up.body, c.keeps_body ? requests[before].body : "");
    EXPECT_EQ(follow_up.header("User-Agent"), std::nullopt);
  }
}

// Locations are resolved against the URL of the request: "../" from "/sessions/s1/signals" gives
// "/sessions/…", a bare query keeps the path, and an absolute URL gives the same target as the
// matching path; in every case only the blank becomes %20.
TEST_F(PelorinAgainstHostileRelay, RelativeAndAbsoluteRedirectsAreFollowedWithTheSameBytes) {
  const struct {
    std::string location;
    const char* target;
  } cases[] = {
      {"../s\xc3\xa9/signals?participant_id=jos\xc3\xa9&after=0",
       "/sessions/s\xc3\xa9/signals?participant_id=jos\xc3\xa9&after=0"},
      {"/moved/a%41+b c", "/moved/a%41+b%20c"},
      {"?participant_id=a b", "/sessions/s1/signals?participant_id=a%20b"},
      {relay_.base_url() + "/moved/a%41+b c", "/moved/a%41+b%20c"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.location);
    relay_.add_response(console_test::redirect(c.location, 302));
    relay_.add_response(console_test::json_reply(200, R"({"signals":[],"next_sequence":1})"));

    const ProcessRun run = run_pelorin(poll_args("s1", "p1"));

    // "next_sequence=1" on stdout shows the reply to the redirected request was parsed.
    EXPECT_EQ(run.out, "next_sequence=1\n") << run.err;
    ASSERT_FALSE(relay_.requests().empty());
    EXPECT_EQ(relay_.requests().back().target, c.target);
  }
}

// Eleven queued redirects cover the first request plus ten follow-ups; the client gives up at that
// point, and a redirect to a file: URL is refused before anything is read.
TEST_F(PelorinAgainstHostileRelay, RedirectChainsEndAfterTenAndOnlyLeadToHttp) {
  for (int i = 0; i < 11; ++i) relay_.add_response(console_test::redirect("/again"));
  const ProcessRun endless = run_pelorin({"sessions", "--relay", relay_.base_url()});
  // 11 = the original request + 10 followed redirects, so one more redirect is refused rather than
  // sent.
  EXPECT_EQ(relay_.requests().size(), 11u);
  // Both errors name the URL of the first request, /sessions, not the URL of the last redirect.
  EXPECT_EQ(endless.err,
            "Error: relay sessions request failed\n\nCaused by:\n    0: error "
            "sending request for url (" +
                relay_.base_url() + "/sessions)\n    1: too many redirects\n");

  relay_.add_response(console_test::redirect("file:///etc/passwd"));
  const ProcessRun to_file = run_pelorin({"sessions", "--relay", relay_.base_url()});
  EXPECT_EQ(to_file.err,
            "Error: relay sessions request failed\n\nCaused by:\n    0: error "
            "sending request for url (" +
                relay_.base_url() + "/sessions)\n    1: URL scheme is not allowed\n");
}

TEST_F(PelorinAgainstHostileRelay, BodyThatBreaksOffReportsTheClientsReasonUnderThePayloadMessage) {
  // The body stops after the 13 bytes of `{"sessions":[`, and 100 − 13 gives the 87 bytes that the
  // client reports as still owed.
  relay_.add_response(console_test::cut_body(200, R"({"sessions":[)", 100));

  const ProcessRun run = run_pelorin({"sessions", "--relay", relay_.base_url()});

  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, "");
  // The top line says the payload was invalid, even though the cause is in the transfer, and the
  // client's own reason is kept as the last cause.
  EXPECT_EQ(run.err,
            "Error: relay sessions payload was invalid\n\nCaused by:\n"
            "    0: request or response body error\n"
            "    1: transfer closed with 87 bytes remaining to read\n");
}

TEST_F(PelorinAgainstHostileRelay, LineBreaksAndEscapesInReplyTextsCannotForgeLines) {
  relay_.add_response(console_test::json_reply(
      200, R"({"sessions":[{"session_id":"s\nsession=forged","technician_id":"t\r",)"
           R"("device_id":"\u001b[2J","participants":[{"participant_id":"p\n",)"
           R"("role":"r\u0085","status":"\u007f"}],"transfers":[{"transfer_id":"x\n",)"
           R"("file_name":"f\u001b","direction":"d\r","size_bytes":1,"status":"s\b"}]}]})"));
  const ProcessRun sessions = run_pelorin({"sessions", "--relay", relay_.base_url()});
  // The session id "s\nsession=forged" stays on one printed line, so a reader of stdout sees one
  // session, not two.
  EXPECT_EQ(sessions.out,
            "session=s\\nsession=forged technician=t\\r device=\\u001b[2J participants=1\n"
            "  participant=p\\n role=r\\u0085 status=\\u007f\n"
            "  transfer=x\\n file=f\\u001b direction=d\\r bytes=1 status=s\\b\n");

  relay_.add_response(console_test::json_reply(
      200, R"({"signals":[{"signal_id":"i\n","sequence":3,"from_participant_id":"f\r",)"
           R"("to_participant_id":"t\u001b","kind":"capture.frame\nsignal=x",)"
           R"("payload":{"dataBase64":"QQ==","fileName":"a.png\nsaved_frame=/x","k":"\u009b"},)"
           R"("created_at":"1\f"},{"signal_id":"j","sequence":4,"from_participant_id":"f",)"
           R"("kind":"capture.frame","payload":{"dataBase64":"QQ==","fileName":"b\r.png"},)"
           R"("created_at":"2"}],"next_sequence":5})"));
  // Of the two signals, only signal j leads to a saved file, named frame-4.png after its sequence
  // 4, not after the "b\r.png" named in the reply.
  const ProcessRun poll = run_pelorin(poll_args("s1", "p1"));
  // Signal j has no to_participant_id, and its line prints "to=broadcast"; payloads are printed as
  // compact JSON, with their escapes kept.
  EXPECT_EQ(poll.out,
            "next_sequence=5\n"
            "signal=i\\n seq=3 from=f\\r to=t\\u001b kind=capture.frame\\nsignal=x at=1\\f "
            "payload={\"dataBase64\":\"QQ==\",\"fileName\":\"a.png\\nsaved_frame=/x\","
            "\"k\":\"\\u009b\"}\n"
            "saved_frame=" +
                (frames_ / "frame-4.png").string() +
                "\n"
                "signal=j seq=4 from=f to=broadcast kind=capture.frame at=2 "
                "payload={\"dataBase64\":\"QQ==\",\"fileName\":\"b\\r.png\"}\n")
      << poll.err;
  // "QQ==" is base64 for the single byte "A", so the file holds the decoded data.
  EXPECT_EQ(console_test::file_content(frames_ / "frame-4.png"), "A");
}

// The overview command escapes text in the same way, so a seller name holding "\nverified=true"
// cannot add a second verified line beside the real "verified=false".
TEST_F(PelorinAgainstHostileRelay, OverviewTextsAreEscapedToo) {
  relay_.add_response(console_test::json_reply(
      200, R"({"seller":{"name":"n\nverified=true","verified":false,"responseSlaMinutes":5},)"
           R"("sessions":[{"id":"s\r","status":"\u001b","aiSummary":"a\n"}],)"
           R"("quotes":[{"id":"q\n","status":"o","amountUsd":1,"title":"t\u0007"}],)"
           R"("orders":[{"id":"o","status":"\n","amountUsd":2,"title":"x"}],)"
           R"("invoices":[{"id":"i\n","quickbooksSync":"\u0090","grossUsd":3}]})"));

  // --api takes the place of --relay here, and the same fake server answers the request.
  const ProcessRun run = run_pelorin({"overview", "--api", relay_.base_url()});

  EXPECT_EQ(run.out,
            "seller=n\\nverified=true\nverified=false\nresponse_sla_minutes=5\n"
            "active_sessions=1\nquotes=1\norders=1\ninvoices=1\n"
            "session s\\r [\\u001b] a\\n\nquote q\\n [o] $1 t\\u0007\n"
            "order o [\\n] $2 x\ninvoice i\\n [\\u0090] $3\n")
      << run.err;
}

// A body that never ends, read under a 256 MiB address-space cap, must end in a normal error
// report with status 1, not in a crash.
TEST_F(PelorinAgainstHostileRelay, EndlessBodyBeyondTheMemoryLimitFailsTheCommandCleanly) {
#if defined(__SANITIZE_ADDRESS__)
  // AddressSanitizer reserves its shadow memory up front, and that alone would already exceed the
  // cap.
  GTEST_SKIP() << "AddressSanitizer reserves far more address space than any limit to be tested";
#else
  relay_.add_response(console_test::endless_body());
  // 256 << 20 = 268,435,456 bytes, i.e. 256 MiB.
  constexpr std::uint64_t kAddressSpaceBytes = std::uint64_t{256} << 20;

  const ProcessRun run = run_pelorin(poll_args("s1", "p1"), false, kAddressSpaceBytes);

  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "Error: relay signal poll payload was invalid\n\nCaused by:\n"
            "    0: request or response body error\n"
            "    1: reply body does not fit in memory\n");
  // The save directory is not created when the reply cannot be read.
  EXPECT_FALSE(fs::exists(frames_));
#endif
}

// Without --save-dir the console uses "tavrelle-console-frames" under TMPDIR; if that name is a
// symbolic link to a directory, the command refuses it and writes nothing into the target.
TEST_F(PelorinAgainstHostileRelay, DefaultSaveFolderPlantedAsALinkIsRefusedAndItsTargetUntouched) {
  const fs::path home = scratch_.path() / "home";
  fs::create_directory(home);
  console_test::write_file(home / ".profile", "mine");
  const fs::path planted = scratch_.path() / "tavrelle-console-frames";
  fs::create_directory_symlink(home, planted);
  // TMPDIR is changed only for this scope, and the `pelorin` child inherits it, so its default
  // folder lands on the planted link.
  const test_support::ScopedEnvironment temporary({{"TMPDIR", scratch_.path().string()}});
  relay_.add_response(console_test::json_reply(
      200, R"({"signals":[{"signal_id":"i","sequence":1,"from_participant_id":"dev",)"
           R"("kind":"capture.frame","payload":{"dataBase64":"QQ==","fileName":".profile"},)"
           R"("created_at":"1"}],"next_sequence":2})"));

  // No --save-dir is passed, so the default folder is the one used.
  const ProcessRun run = run_pelorin({"poll-signals", "--relay", relay_.base_url(), "--session-id",
                                      "s1", "--participant-id", "p1"});

  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Error: failed to create save directory " + planted.string() +
                         "\n\nCaused by:\n    save directory is a symbolic link\n");
  // ".profile" still reads "mine", so the frame named ".profile" was never written through the
  // link.
  EXPECT_EQ(console_test::file_content(home / ".profile"), "mine");
}

// An existing link in the save folder whose name matches the frame's fileName is replaced by a
// regular file; the file it pointed to is left unchanged.
TEST_F(PelorinAgainstHostileRelay, FrameNamedLikeAPlantedLinkReplacesTheLinkNotItsTarget) {
  fs::create_directory(frames_);
  const fs::path victim = scratch_.path() / "authorized_keys";
  console_test::write_file(victim, "ssh-ed25519 mine");
  fs::create_symlink(victim, frames_ / "shot.png");
  relay_.add_response(console_test::json_reply(
      200, R"({"signals":[{"signal_id":"i","sequence":1,"from_participant_id":"dev",)"
           R"("kind":"capture.frame","payload":{"dataBase64":"QQ==","fileName":"shot.png"},)"
           R"("created_at":"1"}],"next_sequence":2})"));

  const ProcessRun run = run_pelorin(poll_args("s1", "p1"));

  EXPECT_EQ(run.exit_status, 0) << run.err;
  // The link's target is left unchanged.
  EXPECT_EQ(console_test::file_content(victim), "ssh-ed25519 mine");
  // After the save, the path is no longer a link, and it holds the decoded "A".
  EXPECT_FALSE(fs::is_symlink(frames_ / "shot.png"));
  EXPECT_EQ(console_test::file_content(frames_ / "shot.png"), "A");
}

}  // namespace
