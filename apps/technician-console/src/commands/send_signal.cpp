// `send-signal`: one signal of any kind with a JSON payload from the command line or a file.
#include "commands/send_signal.hpp"

#include <filesystem>
#include <string>
#include <utility>

#include <json_records/record.hpp>

#include "commands/fetch_record.hpp"
#include "commands/shared_options.hpp"
#include "commands/signal_post.hpp"
#include "files/payload_file.hpp"
#include "records/relay_records.hpp"

namespace console {
namespace {

// Text without a leading '@' is returned as written. For example, "@p.json" reads the file
// "p.json", and `{"a":1}` is used as the payload itself. Any literal payload that begins with '@'
// is therefore treated as a file path.
Result<std::string> payload_text(std::string_view payload_option) {
  if (!payload_option.starts_with('@')) return std::string(payload_option);
  const std::string_view path = payload_option.substr(1);
  return wrap_payload_file_error(read_payload_file(std::filesystem::path(path)), path);
}

}  // namespace

// Built once on first use. --to-participant-id is bound here directly to the optional field, not
// through the shared required declaration.
const OptionList<SendSignal>& send_signal_options() {
  static const OptionList<SendSignal> options{
      relay_option(&SendSignal::relay),
      session_id_option(&SendSignal::session_id),
      participant_id_option(&SendSignal::participant_id),
      bind_option("kind", &SendSignal::kind),
      bind_option("payload", &SendSignal::payload),
      bind_option("to_participant_id", &SendSignal::to_participant_id),
      token_option(&SendSignal::token)};
  return options;
}

Result<std::string> wrap_payload_file_error(Result<std::string> result, std::string_view path) {
  // A success is returned as it came, so the file's text is moved through without change.
  if (result) return result;
  // The message is built only for a failure.
  return tl::unexpected(with_context(std::move(result.error()),
                                     "failed to read signal payload file " + std::string(path)));
}

Result<jsonrec::Value> read_signal_payload(std::string_view payload_option) {
  Result<std::string> text = payload_text(payload_option);
  // A read failure is returned as it is, because payload_text has already put the file-path
  // message over it.
  if (!text) return tl::unexpected(std::move(text.error()));
  // The whole text must parse as a single JSON value. The reader's display text, with its message
  // and position, becomes the detail under the fixed message.
  jsonrec::ReadResult<jsonrec::Value> parsed = jsonrec::read_json<jsonrec::Value>(*text);
  if (!parsed) {
    return tl::unexpected(
        make_error("signal payload must be valid JSON", {parsed.error().display()}));
  }
  return std::move(*parsed);
}

Result<void> run_send_signal(HttpClient& client, const SendSignal& options) {
  // The payload is settled before anything goes out, so a bad one sends nothing.
  Result<jsonrec::Value> payload = read_signal_payload(options.payload);
  if (!payload) return tl::unexpected(std::move(payload.error()));
  // The parsed payload is moved into the request. An absent recipient stays absent and is passed
  // to the body writer as given.
  const CreateSignalRequest request{options.participant_id, options.to_participant_id, options.kind,
                                    std::move(*payload), options.token};
  const RequestMessages messages{"relay signal request failed", "relay signal request was rejected",
                                 std::string(kSignalResponseInvalid)};
  return post_signal(client, options.relay, options.session_id, request, messages);
}

}  // namespace console
