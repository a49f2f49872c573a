// Result lines on the standard output stream, and the one way the console ends early.
#include "util/output.hpp"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "util/os_error.hpp"

namespace console {
namespace {

constexpr int kOutputFailureStatus = 101;

// The console's only exit besides returning from main: nothing sensible can follow a lost line.
[[noreturn]] void end_after_output_failure(const char* stream_name, int error_number) {
  std::string message =
      std::string("failed printing to ") + stream_name + ": " + os_error_text(error_number) + "\n";
  std::fputs(message.c_str(), stderr);
  std::fflush(stderr);
  std::_Exit(kOutputFailureStatus);
}

}  // namespace

void ignore_broken_pipe_signal() { std::signal(SIGPIPE, SIG_IGN); }

void print_line(std::string_view text) {
  errno = 0;
  bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
                 std::fputc('\n', stdout) != EOF && std::fflush(stdout) == 0;
  if (!written) end_after_output_failure("stdout", errno != 0 ? errno : EIO);
}

}  // namespace console
