// Running the real relay binary in tests: start it with a given environment, read its start-up
// lines, and collect its exit status and output. Shared by the tests of both programs.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

#include "test_support/free_port.hpp"

namespace test_support {

using Environment = std::vector<std::pair<std::string, std::string>>;

struct RelayOptions {
  Environment environment;                       // the relay's whole environment; nothing inherited
  std::optional<std::uint64_t> open_files;       // RLIMIT_NOFILE for the relay, when given
  std::optional<std::uint64_t> open_files_hard;  // its hard limit, when not open_files too
  bool close_stdout_reader = false;              // its standard output is a pipe nobody reads
};

// Options with `environment` and nothing else.
inline RelayOptions with_environment(Environment environment) {
  RelayOptions options;
  options.environment = std::move(environment);
  return options;
}

struct RelayExit {
  int exit_status = -1;  // the exit code; -1 when it ended by a signal or had to be killed
  std::string stdout_text;
  std::string stderr_text;
};

// One started relay process. The destructor kills it (by its own pid) if it still runs and
// reaps it.
class RelayProcess {
 public:
  // Starts the binary at IMBRIX_BINARY; the error names the failed system call.
  [[nodiscard]] static tl::expected<RelayProcess, std::string> start(const RelayOptions& options);

  RelayProcess(RelayProcess&& other) noexcept;
  RelayProcess& operator=(RelayProcess&&) = delete;
  ~RelayProcess();

  pid_t pid() const { return pid_; }

  // The next whole line on its standard output, without the line feed; nothing when the output
  // ends or `timeout` passes first.
  std::optional<std::string> read_stdout_line(std::chrono::milliseconds timeout);

  // Waits for the process to end and collects the rest of its output; when `timeout` passes
  // first, kills it and reports exit_status -1.
  RelayExit wait_for_exit(std::chrono::milliseconds timeout);

  // Ends the process with SIGKILL and collects its output.
  RelayExit kill_and_collect();

 private:
  RelayProcess(pid_t pid, int stdout_fd, int stderr_fd);
  // Reads what is available on both pipes, waiting at most until `deadline`; false once both
  // are at their end.
  bool pump(std::chrono::steady_clock::time_point deadline);

  pid_t pid_ = -1;
  int stdout_fd_ = -1;
  int stderr_fd_ = -1;
  std::string stdout_text_;       // everything read so far
  std::size_t stdout_taken_ = 0;  // bytes of stdout_text_ already returned as lines
  std::string stderr_text_;
  bool reaped_ = false;
  int exit_status_ = -1;
};

// Runs the relay with `options` until it ends by itself, at most `timeout`.
RelayExit run_relay_to_exit(const RelayOptions& options, std::chrono::milliseconds timeout);

// A relay listening on 127.0.0.1 with the lines it printed up to and including its listening
// line.
struct ListeningRelay {
  RelayProcess process;
  std::uint16_t port = 0;
  std::vector<std::string> startup_lines;
};

// Starts the relay with `options` plus RELAY_BIND=127.0.0.1:{a free port} and waits for its
// "imbrix listening on" line; tries again on a new port when the chosen one was taken in the
// meantime. The error tells what the relay printed instead.
[[nodiscard]] tl::expected<ListeningRelay, std::string> start_listening_relay(
    RelayOptions options = {});

}  // namespace test_support
