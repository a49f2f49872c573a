// Running the built `pelorin` binary and collecting its exit status and both output streams.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace console_test {

struct ProcessRun {
  int exit_status = -1;  // the exit code; -1 when it ended by a signal or had to be killed
  std::string out;
  std::string err;
};

// Runs the binary with `args` and waits at most 10 s for it; one still running then is killed
// and fails the test. Its environment is this process's without proxy settings and without
// NO_COLOR, with the local host exempt from any proxy. Its standard error goes to a file; its
// standard output to a file, or, with `closed_stdout`, into a pipe whose reading end is already
// closed.
// With `address_space_bytes`, the child runs under that RLIMIT_AS.
ProcessRun run_pelorin(std::vector<std::string> args, bool closed_stdout = false,
                       std::optional<std::uint64_t> address_space_bytes = std::nullopt);

}  // namespace console_test
