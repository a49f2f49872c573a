// Running the built `pelorin` binary and collecting its exit status and both output streams.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "support/scratch_files.hpp"

namespace console_test {

struct ProcessRun {
  int exit_status = -1;  // the exit code; -1 when it ended by a signal or had to be killed
  int end_signal = 0;    // the signal that ended it, or 0
  std::string out;
  std::string err;
};

// How the child is started besides its arguments.
struct RunSettings {
  bool closed_stdout = false;
  std::optional<std::uint64_t> address_space_bytes;  // RLIMIT_AS of the child
  std::optional<std::uint64_t> file_size_bytes;      // RLIMIT_FSIZE of the child
  // "NAME=value" entries added to the child's environment; one that names NO_PROXY or no_proxy
  // replaces the local host exemption.
  std::vector<std::string> environment;
};

// The binary started with `args` and `settings`, running until finish() or destruction (which
// kills it). Its output goes to files, as for run_pelorin.
class StartedPelorin {
 public:
  StartedPelorin(std::vector<std::string> args, const RunSettings& settings);
  ~StartedPelorin();
  StartedPelorin(const StartedPelorin&) = delete;
  StartedPelorin& operator=(const StartedPelorin&) = delete;

  int pid() const { return pid_; }
  // Waits at most 10 s as run_pelorin does and collects the run; call once.
  ProcessRun finish();

 private:
  ScratchDirectory scratch_;
  int pid_ = -1;
};

// Runs the binary with `args` and waits at most 10 s for it; one still running then is killed
// and fails the test. Its environment is this process's without proxy settings and without
// NO_COLOR, with the local host exempt from any proxy. Its standard error goes to a file; its
// standard output to a file, or, with `closed_stdout`, into a pipe whose reading end is already
// closed.
// With `address_space_bytes`, the child runs under that RLIMIT_AS.
ProcessRun run_pelorin(std::vector<std::string> args, bool closed_stdout = false,
                       std::optional<std::uint64_t> address_space_bytes = std::nullopt);

// The same with every setting.
ProcessRun run_pelorin(std::vector<std::string> args, const RunSettings& settings);

}  // namespace console_test
