// Converting the matches of a successful parse into the `Cli` record.
#include "cli/cli_matches.hpp"

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace console {
namespace {

// Takes fields out of one subcommand's matches. A field that is missing, or of
// another type, yields an empty value and records the first such field's error.
struct FieldReader {
  const SubcommandMatches& matches;
  std::optional<std::string> error;

  template <typename T>
  std::optional<T> optional(std::string_view id) {
    const auto found = matches.values.find(id);
    if (found == matches.values.end()) return std::nullopt;
    const T* value = std::get_if<T>(&found->second);
    if (value == nullptr) return std::nullopt;
    return *value;
  }

  template <typename T>
  T required(std::string_view id) {
    std::optional<T> value = optional<T>(id);
    if (!value && !error) {
      error = "the following required argument was not provided: " + std::string(id);
    }
    return value.value_or(T{});
  }

  std::string text(std::string_view id) { return required<std::string>(id); }
};

// Braced initialisation evaluates in order, so fields are read in declared order.
CliCommand read_overview(FieldReader& r) { return Overview{r.text("api"), r.text("seller_id")}; }

CliCommand read_sessions(FieldReader& r) { return Sessions{r.text("relay")}; }

CliCommand read_join(FieldReader& r) {
  return Join{r.text("relay"), r.text("session_id"), r.text("participant_id"), r.text("role"),
              r.text("token")};
}

CliCommand read_leave(FieldReader& r) {
  return Leave{r.text("relay"), r.text("session_id"), r.text("participant_id"), r.text("role"),
               r.text("token")};
}

CliCommand read_request_transfer(FieldReader& r) {
  return RequestTransfer{r.text("relay"),          r.text("session_id"),
                         r.text("participant_id"), r.text("role"),
                         r.text("token"),          r.text("file_name"),
                         r.text("direction"),      r.required<std::uint64_t>("size_bytes")};
}

CliCommand read_send_signal(FieldReader& r) {
  return SendSignal{r.text("relay"),          r.text("session_id"),
                    r.text("participant_id"), r.text("kind"),
                    r.text("payload"),        r.optional<std::string>("to_participant_id"),
                    r.text("token")};
}

CliCommand read_poll_signals(FieldReader& r) {
  return PollSignals{r.text("relay"), r.text("session_id"), r.text("participant_id"),
                     r.required<std::uint64_t>("after"),
                     r.optional<std::filesystem::path>("save_dir")};
}

CliCommand read_request_frame(FieldReader& r) {
  return RequestFrame{r.text("relay"), r.text("session_id"), r.text("participant_id"),
                      r.text("to_participant_id"), r.text("token")};
}

CliCommand read_mouse_move(FieldReader& r) {
  return MouseMove{r.text("relay"),
                   r.text("session_id"),
                   r.text("participant_id"),
                   r.text("to_participant_id"),
                   r.required<std::int32_t>("x"),
                   r.required<std::int32_t>("y"),
                   r.text("token")};
}

CliCommand read_mouse_click(FieldReader& r) {
  return MouseClick{r.text("relay"),          r.text("session_id"),
                    r.text("participant_id"), r.text("to_participant_id"),
                    r.text("button"),         r.text("token")};
}

CliCommand read_key_text(FieldReader& r) {
  return KeyText{r.text("relay"),          r.text("session_id"),
                 r.text("participant_id"), r.text("to_participant_id"),
                 r.text("text"),           r.text("token")};
}

CliCommand read_key_press(FieldReader& r) {
  return KeyPress{
      r.text("relay"), r.text("session_id"), r.text("participant_id"), r.text("to_participant_id"),
      r.text("key"),   r.text("token")};
}

using CommandReader = CliCommand (*)(FieldReader&);

constexpr std::array<std::pair<std::string_view, CommandReader>, 12> kCommandReaders{{
    {"overview", read_overview},
    {"sessions", read_sessions},
    {"join", read_join},
    {"leave", read_leave},
    {"request-transfer", read_request_transfer},
    {"send-signal", read_send_signal},
    {"poll-signals", read_poll_signals},
    {"request-frame", read_request_frame},
    {"mouse-move", read_mouse_move},
    {"mouse-click", read_mouse_click},
    {"key-text", read_key_text},
    {"key-press", read_key_press},
}};

}  // namespace

tl::expected<Cli, std::string> read_cli_matches(const CliMatches& matches) {
  if (!matches.subcommand) {
    return tl::make_unexpected(std::string("a subcommand is required but one was not provided"));
  }
  const SubcommandMatches& sub = *matches.subcommand;
  for (const auto& [name, read_command] : kCommandReaders) {
    if (name != sub.name) continue;
    FieldReader reader{sub, std::nullopt};
    CliCommand command = read_command(reader);
    if (reader.error) return tl::make_unexpected(*std::move(reader.error));
    return Cli{std::move(command)};
  }
  return tl::make_unexpected("the subcommand '" + sub.name + "' wasn't recognized");
}

}  // namespace console
