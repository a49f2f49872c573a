/*
 * Tests the poll-signals command, which GETs the signals after a given sequence for one
 * participant, prints next_sequence and then one line per signal, and decodes each capture.frame
 * signal's base64 data into a file in a save directory before printing that signal's line. The
 * SignalPoll fixture scripts one answer per poll into a fresh RecordingHttpClient and saves into a
 * ScratchDirectory unless a test names another folder. Helpers build reply JSON and the exact
 * lines expected for frames, so each test pins down the order of printing and writing, the file
 * names chosen and where a failure stops the run. The last test checks payload printing against
 * the JSON tree writer directly.
 */
#include "commands/poll_signals.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <json_records/record.hpp>
#include <json_records/value.hpp>
#include <test_support/scoped_environment.hpp>

#include "command_line.hpp"
#include "http/curl_http_client.hpp"
#include "support/command_run.hpp"
#include "support/error_printing.hpp"
#include "support/fake_http_server.hpp"
#include "support/recording_http_client.hpp"
#include "support/scratch_files.hpp"
#include "util/printable_text.hpp"

namespace console {
namespace {

namespace fs = std::filesystem;
using console_test::answer;
using console_test::file_content;
using console_test::RecordingHttpClient;
using console_test::run_capturing;
using console_test::ScratchDirectory;

// Relay base with a trailing slash, joined to /sessions with one slash in every expected URL.
constexpr const char* kPollRelay = "http://127.0.0.1:4100/";

// One signal of a poll reply; `to` and `payload` are JSON texts, `to` empty for a missing key.
std::string signal_json(int sequence, const std::string& to, const std::string& kind,
                        const std::string& payload) {
  // The sender is dev-1 and created_at is "17000000" followed by the sequence, so sequence 3
  // prints at=170000003.
  std::string json = R"({"signal_id":"signal-)" + std::to_string(sequence) + R"(","sequence":)" +
                     std::to_string(sequence) + R"(,"from_participant_id":"dev-1",)";
  // An empty `to` leaves the key out entirely, unlike the JSON text null.
  if (!to.empty()) json += R"("to_participant_id":)" + to + ",";
  return json + R"("kind":")" + kind + R"(","payload":)" + payload + R"(,"created_at":"17000000)" +
         std::to_string(sequence) + "\"}";
}

// A broadcast capture.frame signal; data goes into the dataBase64 string as given, and fileName,
// when given, is JSON text, so tests can pass non-strings.
std::string frame_json(int sequence, const std::string& data, const std::string& file_name = "") {
  std::string payload = R"({"dataBase64":")" + data + "\"";
  if (!file_name.empty()) payload += R"(,"fileName":)" + file_name;
  return signal_json(sequence, "null", "capture.frame", payload + "}");
}

// Wraps the signals in the poll reply object; next_sequence defaults to 10, which is why most
// expected outputs begin next_sequence=10.
std::string poll_reply(const std::vector<std::string>& signals, int next_sequence = 10) {
  std::string list;
  for (const std::string& signal : signals) list += (list.empty() ? "" : ",") + signal;
  return R"({"signals":[)" + list + R"(],"next_sequence":)" + std::to_string(next_sequence) + "}";
}

// The line printed for a frame_json signal: a null recipient shows as broadcast, and the payload
// is compact with dataBase64 before fileName, the sorted key order.
std::string frame_line(int sequence, const std::string& data, const std::string& file_name = "") {
  std::string payload = R"({"dataBase64":")" + data + "\"";
  if (!file_name.empty()) payload += R"(,"fileName":)" + file_name;
  return "signal=signal-" + std::to_string(sequence) + " seq=" + std::to_string(sequence) +
         " from=dev-1 to=broadcast kind=capture.frame at=17000000" + std::to_string(sequence) +
         " payload=" + payload + "}\n";
}

// Fixture holding a scratch folder for frames and the client of the latest poll.
class SignalPoll : public ::testing::Test {
 protected:
  // Polls with one scripted answer, saving into `save_dir` (the scratch folder by default).
  console_test::CommandRun poll(Result<HttpReply> reply,
                                std::optional<fs::path> save_dir = std::nullopt) {
    // Each call replaces the client, so client_ holds only the requests of the most recent poll.
    client_ = std::make_unique<RecordingHttpClient>(std::vector{std::move(reply)});
    // Polls from sequence 0; with no folder given, frames are saved in the scratch folder.
    PollSignals options{kPollRelay, "sess-1", "tech-1", 0, save_dir.value_or(frames())};
    return run_capturing([&] { return run_poll_signals(*client_, options); });
  }

  fs::path frames() const { return scratch_.path(); }
  std::string saved(const std::string& name) const { return (frames() / name).string(); }

  ScratchDirectory scratch_;
  std::unique_ptr<RecordingHttpClient> client_;
};

TEST_F(SignalPoll, GetsTheSignalsAfterTheGivenSequenceAndPrintsOnlyNextSequenceForNone) {
  RecordingHttpClient client({answer(200, poll_reply({}, 12))});
  const fs::path nested = frames() / "a" / "b" / "c";
  // Triple trailing slash on the base, a space in the session id and a slash in the participant
  // id: the base is trimmed, the ids go into the path and query unescaped, and after=5 is
  // appended.
  PollSignals options{"http://127.0.0.1:4100///", "sess 1", "tech/1", 5, nested};
  auto run = run_capturing([&] { return run_poll_signals(client, options); });

  ASSERT_TRUE(run.result) << run.result.error().message;
  EXPECT_EQ(run.output, "next_sequence=12\n");
  ASSERT_EQ(client.requests.size(), 1u);
  EXPECT_EQ(client.requests[0].method, HttpMethod::kGet);
  EXPECT_EQ(client.requests[0].url,
            "http://127.0.0.1:4100/sessions/sess 1/signals?participant_id=tech/1&after=5");
  // The nested save directory is created even though no frame arrived and only next_sequence was
  // printed.
  EXPECT_TRUE(fs::is_directory(nested));
}

TEST_F(SignalPoll, AfterTypedWithLeadingZerosIsSentInDecimal) {
  // --after typed as 007 is parsed as the number 7; no relay is given, so the URL shows the
  // parser's default relay.
  auto cli =
      parse_cli(std::vector<std::string>{"poll-signals", "--session-id", "s", "--participant-id",
                                         "p", "--after", "007", "--save-dir", frames().string()});
  ASSERT_TRUE(cli.has_value());
  RecordingHttpClient client({answer(200, poll_reply({}))});
  auto run =
      run_capturing([&] { return run_poll_signals(client, std::get<PollSignals>(cli->command)); });
  ASSERT_TRUE(run.result);
  ASSERT_EQ(client.requests.size(), 1u);
  EXPECT_EQ(client.requests[0].url,
            "http://localhost:4100/sessions/s/signals?participant_id=p&after=7");
}

TEST_F(SignalPoll, ListsEverySignalWithRecipientOrBroadcastAndSortedCompactPayload) {
  // Covers payload and recipient forms: extra whitespace and a duplicate key, a missing to, an
  // empty-string to, a named recipient, a capture.frame whose dataBase64 is a number, and a kind
  // that differs only in case.
  auto run = poll(answer(
      200, poll_reply({signal_json(3, "null", "note", R"({ "b": [1, 2.5], "a": "x", "a": "y" })"),
                       signal_json(4, "", "control.key_text", R"({"text":""})"),
                       signal_json(5, R"("")", "k", "null"),
                       signal_json(6, R"("tech-1")", "capture.frame", R"({"dataBase64":7})"),
                       signal_json(7, "null", "Capture.Frame", R"({"dataBase64":"AA=="})")},
                      8)));

  ASSERT_TRUE(run.result) << run.result.error().message;
  // Payloads print compact with sorted keys, and the duplicate "a" keeps its last value "y". A
  // missing or null to prints broadcast, while an empty string prints nothing after to=.
  EXPECT_EQ(run.output,
            "next_sequence=8\n"
            "signal=signal-3 seq=3 from=dev-1 to=broadcast kind=note at=170000003 "
            "payload={\"a\":\"y\",\"b\":[1,2.5]}\n"
            "signal=signal-4 seq=4 from=dev-1 to=broadcast kind=control.key_text at=170000004 "
            "payload={\"text\":\"\"}\n"
            "signal=signal-5 seq=5 from=dev-1 to= kind=k at=170000005 payload=null\n"
            "signal=signal-6 seq=6 from=dev-1 to=tech-1 kind=capture.frame at=170000006 "
            "payload={\"dataBase64\":7}\n"
            "signal=signal-7 seq=7 from=dev-1 to=broadcast kind=Capture.Frame at=170000007 "
            "payload={\"dataBase64\":\"AA==\"}\n");
  // Neither the numeric dataBase64 nor "Capture.Frame" leaves a file, so the kind must match
  // exactly and the data must be a string.
  EXPECT_TRUE(fs::is_empty(frames()));
}

TEST_F(SignalPoll, FrameIsDecodedIntoItsFileBeforeItsLine) {
  // The first frame names its file; the second has empty data and no name.
  auto run = poll(
      answer(200, poll_reply({frame_json(4, "AAEC/w==", R"("shot.png")"), frame_json(5, "")})));

  ASSERT_TRUE(run.result) << run.result.error().message;
  // For each frame the saved_frame line comes before the signal line; an unnamed frame is saved as
  // frame-<sequence>.png.
  EXPECT_EQ(run.output, "next_sequence=10\nsaved_frame=" + saved("shot.png") + "\n" +
                            frame_line(4, "AAEC/w==", R"("shot.png")") +
                            "saved_frame=" + saved("frame-5.png") + "\n" + frame_line(5, ""));
  EXPECT_EQ(file_content(frames() / "shot.png"), std::string("\x00\x01\x02\xFF", 4));
  EXPECT_TRUE(fs::exists(frames() / "frame-5.png"));
  // Empty data is accepted and still yields a file, of zero bytes.
  EXPECT_EQ(file_content(frames() / "frame-5.png"), "");
}

TEST_F(SignalPoll, OnlyAPlainStringFileNameIsUsed) {
  struct Case {
    const char* file_name;  // JSON text of the payload's fileName
    const char* saved_as;
  };
  // Only a single plain file name is kept; parent references, forward or back slashes, a drive
  // prefix, ".", "..", an empty string and any non-string value all fall back to frame-42.png,
  // named from the signal's sequence.
  const Case cases[] = {
      {R"("shot.png")", "shot.png"},
      {R"("../shot.png")", "frame-42.png"},
      {R"("sub/shot.png")", "frame-42.png"},
      {R"("C:\\shot.png")", "frame-42.png"},
      {R"("\\shot.png")", "frame-42.png"},
      {R"(".")", "frame-42.png"},
      {R"("..")", "frame-42.png"},
      {R"("")", "frame-42.png"},
      {"7", "frame-42.png"},
      {"null", "frame-42.png"},
      {R"(["shot.png"])", "frame-42.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_name);
    // Each case gets its own folder, so the one-entry count below sees only this case's write.
    ScratchDirectory directory;
    std::string payload = std::string(R"({"dataBase64":"cG5n","fileName":)") + c.file_name + "}";
    auto run = poll(answer(200, poll_reply({signal_json(42, "null", "capture.frame", payload)})),
                    directory.path());
    ASSERT_TRUE(run.result) << run.result.error().message;
    const fs::path expected = directory.path() / c.saved_as;
    EXPECT_NE(run.output.find("saved_frame=" + expected.string() + "\n"), std::string::npos)
        << run.output;
    EXPECT_EQ(file_content(expected), "png");
    // Exactly one entry: nothing is written under any name but the one chosen.
    EXPECT_EQ(std::distance(fs::directory_iterator(directory.path()), fs::directory_iterator()), 1);
  }
}

TEST_F(SignalPoll, FrameThatIsNotCanonicalBase64StopsBeforeItsLine) {
  // Rejected forms include short or missing padding, an escaped newline, a space, the URL-safe '-'
  // and '_', padding in the middle, extra padding and non-canonical final characters.
  const char* refused[] = {"AAEC/w=",  "AAEC/w", "AAEC\\n/w==", "AAEC -w==", "AAEC-w==",
                           "AAEC_w==", "AAF=",   "AA==AA==",    "AAEC/w===", "AAEC/x=="};
  for (const char* data : refused) {
    SCOPED_TRACE(data);
    ScratchDirectory directory;
    auto run = poll(answer(200, poll_reply({frame_json(1, data)})), directory.path());
    ASSERT_FALSE(run.result);
    // The error carries one cause; next_sequence was already printed, but neither the frame line
    // nor any file appears.
    EXPECT_EQ(run.result.error().message, "capture frame payload was not valid base64");
    EXPECT_EQ(run.result.error().causes.size(), 1u);
    EXPECT_EQ(run.output, "next_sequence=10\n");
    EXPECT_TRUE(fs::is_empty(directory.path()));
  }
}

TEST_F(SignalPoll, SecondFrameWithTheSameNameReplacesTheFirst) {
  // Two frames share one file name; both report the same saved path, and the second write replaces
  // the first.
  auto run = poll(answer(200, poll_reply({frame_json(1, "Zmlyc3Q=", R"("same.bin")"),
                                          frame_json(2, "Mg==", R"("same.bin")")})));
  ASSERT_TRUE(run.result) << run.result.error().message;
  const std::string saved_line = "saved_frame=" + saved("same.bin") + "\n";
  EXPECT_EQ(run.output, "next_sequence=10\n" + saved_line +
                            frame_line(1, "Zmlyc3Q=", R"("same.bin")") + saved_line +
                            frame_line(2, "Mg==", R"("same.bin")"));
  EXPECT_EQ(file_content(frames() / "same.bin"), "2");
}

TEST_F(SignalPoll, FailureAtTheSecondOfThreeSignalsKeepsWhatCameBefore) {
  // The second frame's data lacks padding, so the run stops there.
  auto run = poll(answer(200, poll_reply({frame_json(1, "b2s="), frame_json(2, "b2s"),
                                          signal_json(3, "null", "note", "{}")})));
  ASSERT_FALSE(run.result);
  EXPECT_EQ(run.result.error().message, "capture frame payload was not valid base64");
  // The first frame's file and line stay; the failing frame and the note after it print nothing.
  EXPECT_EQ(run.output,
            "next_sequence=10\nsaved_frame=" + saved("frame-1.png") + "\n" + frame_line(1, "b2s="));
  EXPECT_EQ(file_content(frames() / "frame-1.png"), "ok");
  EXPECT_FALSE(fs::exists(frames() / "frame-2.png"));
}

// Non-frame signals never touch the save directory, so the failure only shows once a frame must be
// written, and the message names the path inside the regular file.
TEST_F(SignalPoll, SaveDirectoryThatIsARegularFileFailsOnlyWhenAFrameArrives) {
  const fs::path file = frames() / "not-a-dir";
  console_test::write_file(file, "x");

  auto quiet = poll(answer(200, poll_reply({signal_json(1, "null", "note", "1")})), file);
  ASSERT_TRUE(quiet.result) << quiet.result.error().message;
  EXPECT_EQ(quiet.output,
            "next_sequence=10\nsignal=signal-1 seq=1 from=dev-1 to=broadcast kind=note "
            "at=170000001 payload=1\n");

  auto framed = poll(answer(200, poll_reply({frame_json(2, "AA==")})), file);
  ASSERT_FALSE(framed.result);
  EXPECT_EQ(framed.result.error(),
            make_error("failed to write frame " + (file / "frame-2.png").string(),
                       {"Not a directory (os error 20)"}));
  EXPECT_EQ(framed.output, "next_sequence=10\n");
  // The regular file standing where the folder should be is left as it was.
  EXPECT_EQ(file_content(file), "x");
}

// The directory is created before anything is printed, so a parent that is a regular file fails
// the run with no output even when the reply has no signals.
TEST_F(SignalPoll, SaveDirectoryThatCannotBeCreatedFailsBeforeAnyOutput) {
  const fs::path blocker = frames() / "blocker";
  console_test::write_file(blocker, "x");
  const fs::path directory = blocker / "frames";

  auto run = poll(answer(200, poll_reply({})), directory);

  ASSERT_FALSE(run.result);
  EXPECT_EQ(run.result.error().message, "failed to create save directory " + directory.string());
  // One cause, carrying the OS error text.
  ASSERT_EQ(run.result.error().causes.size(), 1u);
  EXPECT_NE(run.result.error().causes[0].find("(os error 20)"), std::string::npos)
      << run.result.error().causes[0];
  EXPECT_EQ(run.output, "");
}

TEST_F(SignalPoll, FailedPollHasItsOwnMessagesAndCreatesNoDirectory) {
  std::vector<console_test::RequestFailure> failures = console_test::common_request_failures();
  // A 200 answer without next_sequence fails at decoding, alongside the shared transport and
  // status failures.
  failures.push_back({"reply without next_sequence", answer(200, R"({"signals":[]})"),
                      console_test::FailedStep::kPayload, [](const std::string&) {
                        return std::vector<std::string>{
                            "error decoding response body",
                            "missing field `next_sequence` at line 1 column 14"};
                      }});
  const fs::path directory = frames() / "never";
  console_test::expect_failures_reported(
      failures,
      {"relay signal poll failed", "relay signal poll was rejected",
       "relay signal poll payload was invalid"},
      "http://127.0.0.1:4100/sessions/sess-1/signals?participant_id=tech-1&after=0",
      [&](HttpClient& client) {
        return run_poll_signals(client, {kPollRelay, "sess-1", "tech-1", 0, directory});
      });
  // None of the failed polls creates the save directory, so it is made only after a reply decodes.
  EXPECT_FALSE(fs::exists(directory));
}

TEST_F(SignalPoll, WithoutSaveDirFramesGoToTheTemporaryDirectory) {
  // TMPDIR points at the scratch folder so that the default location is predictable.
  const test_support::ScopedEnvironment temporary({{"TMPDIR", frames().string()}});
  RecordingHttpClient client({answer(200, poll_reply({frame_json(3, "AA==")}))});
  auto run = run_capturing([&] {
    // With no save directory, frames go under tavrelle-console-frames in the temporary directory,
    // which is created as needed.
    return run_poll_signals(client, {kPollRelay, "sess-1", "tech-1", 0, std::nullopt});
  });
  ASSERT_TRUE(run.result) << run.result.error().message;
  const fs::path expected = frames() / "tavrelle-console-frames" / "frame-3.png";
  EXPECT_EQ(run.output,
            "next_sequence=10\nsaved_frame=" + expected.string() + "\n" + frame_line(3, "AA=="));
  // The test expects "AA==" to be written as one zero byte.
  EXPECT_EQ(file_content(expected), std::string(1, '\0'));
}

// The real client against a local server: the poll carries no body and no token.
TEST_F(SignalPoll, PollGoesOverTheWireAsAPlainGet) {
  // The real curl client runs with the environment from test_support::local_traffic_only for this
  // test's scope.
  const test_support::ScopedEnvironment local(test_support::local_traffic_only());
  console_test::FakeHttpServer server;
  ASSERT_TRUE(server.start());
  server.add_response(console_test::json_reply(200, poll_reply({frame_json(4, "aGk=")}, 5)));
  Result<std::unique_ptr<HttpClient>> client = make_curl_http_client(HttpLimits{});
  ASSERT_TRUE(client) << client.error().message;

  auto run = run_capturing([&] {
    // The server's base URL has no trailing slash, and the route is still joined with one.
    return run_poll_signals(**client, {server.base_url(), "sess-1", "tech-1", 3, frames()});
  });

  ASSERT_TRUE(run.result) << run.result.error().message;
  EXPECT_EQ(run.output,
            "next_sequence=5\nsaved_frame=" + saved("frame-4.png") + "\n" + frame_line(4, "aGk="));
  EXPECT_EQ(file_content(frames() / "frame-4.png"), "hi");
  const std::vector<console_test::RecordedRequest> requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "GET");
  EXPECT_EQ(requests[0].target, "/sessions/sess-1/signals?participant_id=tech-1&after=3");
  EXPECT_EQ(requests[0].body, "");
  // No body and no Content-Type: the poll is a plain GET, unlike the JSON POST sent for control
  // signals.
  EXPECT_EQ(requests[0].header("Content-Type"), std::nullopt);
}

// The payload part of a signal line is the tree writer's compact text of the payload, with the
// output line's own escapes on top (DEL and U+0080 to U+009F, which JSON leaves raw).
TEST(SignalLine, PayloadIsPrintedAsItsTreeIsWrittenWithTheLinesEscapes) {
  // Payloads that stress the writer: number forms, nested objects with a duplicate key, DEL and C1
  // controls both raw and escaped, an escaped key equal to a plain one, a surrogate pair, forty
  // levels of nesting, and null.
  const std::string payloads[] = {
      R"({"b":[1e3,-0,1.50,18446744073709551616],"a":{"d":null,"c":true},"b":"last"})",
      "[\"\x7f\xc2\x80\xc2\x9f\xc2\xa0\", \"\\u007f\\u0085\\u001f\\u0000\\b\\/\\\"\"]",
      R"({"\u0062":1, "b":2, "\u0001":3, " ":4})",
      R"("\ud83d\ude00 \u00e9")",
      std::string(40, '[') + "{}" + std::string(40, ']'),
      "null",
  };
  for (const std::string& payload : payloads) {
    SCOPED_TRACE(payload);
    // The signal is read from the array form, with the payload in sixth place and a null
    // recipient.
    const auto signal = read_relay_signal(R"(["signal-1",1,"a",null,"k",)" + payload + R"(,"1"])");
    ASSERT_TRUE(signal) << signal.error().display();
    const std::string line = signal_line(*signal);
    const auto tree = jsonrec::read_json<jsonrec::Value>(payload);
    ASSERT_TRUE(tree) << tree.error().display();
    // The expected text is computed rather than written out, so the test fixes only that the line
    // is the compact tree writer's text with printable's escapes, not any particular number
    // format.
    EXPECT_EQ(line.substr(line.find(" payload=") + 9),
              printable(jsonrec::to_json(*tree, jsonrec::Layout::compact)));
  }
}

}  // namespace
}  // namespace console
