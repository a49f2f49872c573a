// The table of the console's subcommands, and the parsed command line built from it.
#pragma once

#include <string_view>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "cli/cli_declaration.hpp"
#include "cli/command_line_parser.hpp"
#include "cli/option_binding.hpp"
#include "commands/control_signals.hpp"
#include "commands/overview_command.hpp"
#include "commands/poll_signals.hpp"
#include "commands/relay_session_commands.hpp"
#include "commands/send_signal.hpp"
#include "commands/transfer_command.hpp"
#include "http/http_client.hpp"
#include "util/error.hpp"

namespace console {

// One subcommand: its name, its options record, its options bound to the record's fields (which
// both declare the command line and read the record back from a parse's matches), and what runs
// it.
template <class Options>
struct Subcommand {
  std::string_view name;      // as typed after the program name
  std::string_view group_id;  // the id of its argument group: the name of its options record
  const OptionList<Options>& (*options)();  // in declared order
  Result<void> (*run)(HttpClient&, const Options&);
};

// Every subcommand, in the order of the root's help and of CliCommand's alternatives. Adding
// one takes its file pair and one row here.
inline constexpr std::tuple kSubcommands{
    Subcommand<Overview>{"overview", "Overview", &overview_options, &run_overview},
    Subcommand<Sessions>{"sessions", "Sessions", &sessions_options, &run_sessions},
    Subcommand<Join>{"join", "Join", &join_options, &run_join},
    Subcommand<Leave>{"leave", "Leave", &leave_options, &run_leave},
    Subcommand<RequestTransfer>{"request-transfer", "RequestTransfer", &request_transfer_options,
                                &run_request_transfer},
    Subcommand<SendSignal>{"send-signal", "SendSignal", &send_signal_options, &run_send_signal},
    Subcommand<PollSignals>{"poll-signals", "PollSignals", &poll_signals_options,
                            &run_poll_signals},
    Subcommand<RequestFrame>{"request-frame", "RequestFrame", &request_frame_options,
                             &run_request_frame},
    Subcommand<MouseMove>{"mouse-move", "MouseMove", &mouse_move_options, &run_mouse_move},
    Subcommand<MouseClick>{"mouse-click", "MouseClick", &mouse_click_options, &run_mouse_click},
    Subcommand<KeyText>{"key-text", "KeyText", &key_text_options, &run_key_text},
    Subcommand<KeyPress>{"key-press", "KeyPress", &key_press_options, &run_key_press},
};

namespace detail {
template <class Table>
struct ChoiceOf;
template <class... Options>
struct ChoiceOf<std::tuple<Subcommand<Options>...>> {
  using type = std::variant<Options...>;
};
}  // namespace detail

// The chosen subcommand with its values: one alternative per row of kSubcommands, in order.
using CliCommand = detail::ChoiceOf<std::remove_const_t<decltype(kSubcommands)>>::type;

// One run's command line; it owns all its texts.
struct Cli {
  CliCommand command;
  bool operator==(const Cli&) const = default;
};

// Returns `root` with the subcommands of kSubcommands appended in their order, each with its
// options and its argument group.
[[nodiscard]] CommandDecl define_subcommands(CommandDecl root);

// The root `pelorin` with its subcommands, its description and its two settings (a subcommand
// is required; help when there is no argument at all).
[[nodiscard]] CommandDecl define_cli();

// The `Cli` that `matches` describe, each field taken by its identifier as its declared type.
// A failure is a usage error against a fresh define_cli(), with the root's usage line: "a
// subcommand is required but one was not provided"; "the subcommand '{name}' wasn't
// recognized"; "the following required argument was not provided: {field}" for the first
// field in declared order without a value of its type. A successful parse of the declared
// command line rules all of them out.
[[nodiscard]] ParseResult<Cli> read_cli_matches(const CliMatches& matches);

// Runs the row of `command`'s subcommand, exactly one, with `client` and the command's values,
// and returns its result unchanged.
[[nodiscard]] Result<void> dispatch_command(HttpClient& client, const CliCommand& command);

}  // namespace console
