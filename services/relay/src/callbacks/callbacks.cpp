// The three platform callbacks: their bodies, urls, and the failure line when a post fails.
#include "callbacks/callbacks.hpp"

#include <string>

#include "callbacks/callback_client.hpp"
#include "process/fatal.hpp"
#include "process/log_text.hpp"
#include "process/timestamp.hpp"

namespace relay {

// The pointer argument only picks the overload and is never read; the spec is built once, on the
// first call, and lists participantId before role.
const jsonrec::RecordSpec<ParticipantCallback>& record_spec(const ParticipantCallback*) {
  static const auto spec = jsonrec::make_record<ParticipantCallback>(
      "ParticipantCallback", jsonrec::field("participantId", &ParticipantCallback::participant_id),
      jsonrec::field("role", &ParticipantCallback::role));
  return spec;
}

const jsonrec::RecordSpec<RecordingCallback>& record_spec(const RecordingCallback*) {
  static const auto spec = jsonrec::make_record<RecordingCallback>(
      "RecordingCallback", jsonrec::field("storageKey", &RecordingCallback::storage_key));
  return spec;
}

std::string write_participant_callback(const ParticipantCallback& body) {
  return jsonrec::to_json_text(body, jsonrec::Layout::compact);
}

std::string write_recording_callback(const RecordingCallback& body) {
  return jsonrec::to_json_text(body, jsonrec::Layout::compact);
}

namespace {

// api_base has no trailing slash, so a base "{base}" and session "s1" give
// "{base}/remote/sessions/s1"; the session id is appended as given, without escaping.
std::string session_url(const CallbackConfig& config, std::string_view session_id) {
  return config.api_base + "/remote/sessions/" + std::string(session_id);
}

// The line carries the platform's own text (a Location, a url it redirected to) and the
// session id of the request: escaped, none of it can end the line or forge another.
void write_failure_line(std::FILE* stream, const std::string& line) {
  const std::string text = escape_log_text(line) + "\n";
  // A short write or a failed flush is fatal, since otherwise the failure would vanish without
  // trace.
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  if (!written || std::fflush(stream) != 0) {
    fatal("failed to write a callback failure line to the standard error stream");
  }
}

void post_or_report(const CallbackConfig& config, const std::string& url, const std::string& body,
                    const std::string& failure_prefix, std::FILE* failure_stream) {
  // The secret is offered on every call, but post_json sends it only to hops sharing api_base's
  // origin. An error is written as one line and then dropped: nothing is retried or returned, so
  // the caller carries on either way.
  auto posted = config.client->post_json(url, config.secret, body, config.api_base);
  if (!posted) write_failure_line(failure_stream, failure_prefix + posted.error());
}

// Session "s1", state "live" and timestamp T give "sessions/s1/recordings/live-T.webm". The
// timestamp is read on each call.
std::string storage_key(std::string_view session_id, std::string_view state) {
  return "sessions/" + std::string(session_id) + "/recordings/" + std::string(state) + "-" +
         current_timestamp() + ".webm";
}

}  // namespace

void notify_participant_change(const CallbackConfig& config, std::string_view session_id,
                               std::string_view participant_id, std::string_view role,
                               std::string_view action, std::FILE* failure_stream) {
  // The action becomes the last path segment and also appears in the failure prefix, so a failure
  // reads "relay callback participant {action} failed: {reason}".
  const std::string url = session_url(config, session_id) + "/participants/" + std::string(action);
  const std::string body = write_participant_callback(
      ParticipantCallback{std::string(participant_id), std::string(role)});
  post_or_report(config, url, body,
                 "relay callback participant " + std::string(action) + " failed: ", failure_stream);
}

void notify_recording_start(const CallbackConfig& config, std::string_view session_id,
                            std::FILE* failure_stream) {
  // The key is built here from the state "live" and the current time.
  const std::string url = session_url(config, session_id) + "/recordings/start";
  const std::string body =
      write_recording_callback(RecordingCallback{storage_key(session_id, "live")});
  post_or_report(config, url, body, "relay callback recording start failed: ", failure_stream);
}

void notify_recording_complete(const CallbackConfig& config, std::string_view session_id,
                               std::FILE* failure_stream) {
  // Completion builds a fresh key with state "completed" and the time of this call rather than
  // reusing the key sent at start.
  const std::string url = session_url(config, session_id) + "/recordings/complete-active";
  const std::string body =
      write_recording_callback(RecordingCallback{storage_key(session_id, "completed")});
  post_or_report(config, url, body, "relay callback recording completion failed: ", failure_stream);
}

}  // namespace relay
