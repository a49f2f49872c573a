// One run of the console: command line, the run's HTTP client, one subcommand, exit status.
#pragma once

#include <functional>
#include <memory>

#include "commands/command_table.hpp"
#include "http/http_client.hpp"
#include "util/error.hpp"

namespace console {

inline constexpr int kSuccessExitStatus = 0;
inline constexpr int kFailureExitStatus = 1;

// Makes the run's one HTTP client; the real one is make_curl_http_client with the default limits.
using HttpClientFactory = std::function<Result<std::unique_ptr<HttpClient>>()>;

// Builds the client with `make_client`, dispatches `cli`'s command to it and releases it.
// Errors: "failed to build pelorin HTTP client" over the factory's error, before any step of
// the subcommand; otherwise the handler's error.
[[nodiscard]] Result<void> run_cli(const Cli& cli, const HttpClientFactory& make_client);

// The process's whole run over its arguments; returns the exit status. A help request or usage
// error is written where the parser says, with its status; a failed subcommand writes its error
// report on the standard error stream and gives 1; success gives 0.
[[nodiscard]] int run_console(int argc, const char* const* argv);

}  // namespace console
