// `poll-signals`: one poll of a session's signals, printing each and saving capture frames.
#include "commands/poll_signals.hpp"

#include <filesystem>
#include <mutex>
#include <string>
#include <utility>

#include <json_records/record.hpp>
#include <json_records/value.hpp>

#include "commands/base_url.hpp"
#include "commands/fetch_record.hpp"
#include "commands/shared_options.hpp"
#include "files/frame_files.hpp"
#include "http/http_client.hpp"
#include "records/signal_payloads.hpp"
#include "util/base64.hpp"
#include "util/output.hpp"
#include "util/printable_text.hpp"

namespace console {
namespace {

// `result` unchanged on success; otherwise its error under `prefix` followed by `argument`.
// The message is built only for a failure.
Result<void> wrap_under(Result<void> result, std::string_view prefix, std::string_view argument) {
  if (result) return result;
  std::string message;
  message.append(prefix).append(argument);
  return tl::unexpected(with_context(std::move(result.error()), std::move(message)));
}

std::string poll_url(const PollSignals& options) {
  std::string url = trim_base_url(options.relay);
  url.append("/sessions/")
      .append(options.session_id)
      .append("/signals?participant_id=")
      .append(options.participant_id)
      .append("&after=")
      .append(std::to_string(options.after));
  return url;
}

// Decodes the frame of `signal`, whose payload is `payload`, into the save directory and prints
// "saved_frame={path}".
Result<void> save_frame(const SaveDirectory& directory, const RelaySignal& signal,
                        const jsonrec::Value& payload, const std::string& data_base64) {
  const std::string name = frame_file_name(payload.find("fileName"), signal.sequence);
  const std::filesystem::path path = directory.path() / name;
  Result<std::string> bytes =
      with_context(decode_base64(data_base64), "capture frame payload was not valid base64");
  if (!bytes) return tl::unexpected(std::move(bytes.error()));
  Result<void> written =
      wrap_frame_write_error(write_file_in(directory, name, *bytes), path.string());
  if (!written) return written;
  print_line("saved_frame=" + printable(path.string()));
  return {};
}

}  // namespace

const OptionList<PollSignals>& poll_signals_options() {
  static const OptionList<PollSignals> options{
      relay_option(&PollSignals::relay), session_id_option(&PollSignals::session_id),
      participant_id_option(&PollSignals::participant_id),
      bind_option("after", &PollSignals::after, after_default_text()),
      bind_option("save_dir", &PollSignals::save_dir)};
  return options;
}

void fill_after_default_text(std::string& slot) { slot = std::to_string(std::uint64_t{0}); }

std::string_view after_default_text() {
  static std::once_flag filled;
  static std::string slot;
  std::call_once(filled, [] { fill_after_default_text(slot); });
  return slot;
}

Result<void> wrap_save_directory_error(Result<void> result, std::string_view directory) {
  return wrap_under(std::move(result), "failed to create save directory ", directory);
}

Result<void> wrap_frame_write_error(Result<void> result, std::string_view path) {
  return wrap_under(std::move(result), "failed to write frame ", path);
}

std::string signal_line(const RelaySignal& signal) {
  std::string line = "signal=" + printable(signal.signal_id);
  line.append(" seq=").append(std::to_string(signal.sequence));
  line.append(" from=").append(printable(signal.from_participant_id));
  line.append(" to=").append(printable(signal.to_participant_id.value_or("broadcast")));
  line.append(" kind=").append(printable(signal.kind));
  line.append(" at=").append(printable(signal.created_at));
  // The JSON text already escapes U+0000 to U+001F; DEL and U+0080 to U+009F it leaves raw.
  line.append(" payload=").append(printable(signal.payload.text));
  return line;
}

Result<void> run_poll_signals(HttpClient& client, const PollSignals& options) {
  const RequestMessages messages{"relay signal poll failed", "relay signal poll was rejected",
                                 "relay signal poll payload was invalid"};
  Result<SignalPollResponse> poll =
      fetch_record(client, HttpRequest{HttpMethod::kGet, poll_url(options), {}}, messages,
                   &read_signal_poll_response);
  if (!poll) return tl::unexpected(std::move(poll.error()));
  // Settled on every decoded poll, frames or not, and before any line is printed.
  const std::filesystem::path path = options.save_dir.value_or(default_save_directory());
  Result<SaveDirectory> directory =
      options.save_dir ? open_save_directory(path) : open_default_save_directory(path);
  if (!directory) {
    return wrap_save_directory_error(tl::unexpected(std::move(directory.error())), path.string());
  }
  print_line("next_sequence=" + std::to_string(poll->next_sequence));
  for (const RelaySignal& signal : poll->signals) {
    // Only a frame's payload is needed as a tree: its compact text reads back without fail.
    if (signal.kind == kCaptureFrameKind) {
      const jsonrec::Value payload = *jsonrec::read_json<jsonrec::Value>(signal.payload.text);
      if (const std::string* data = capture_frame_data(signal.kind, payload)) {
        Result<void> saved = save_frame(*directory, signal, payload, *data);
        if (!saved) return saved;
      }
    }
    print_line(signal_line(signal));
  }
  return {};
}

}  // namespace console
