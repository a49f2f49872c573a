#include "process/output_lines.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>

namespace relay {
namespace {

// Points standard output at a pipe whose reading end is closed, as when the reader has gone.
void print_into_closed_pipe() {
  std::signal(SIGPIPE, SIG_IGN);
  int fds[2];
  if (::pipe(fds) != 0) return;
  ::close(fds[0]);
  ::dup2(fds[1], STDOUT_FILENO);
  print_line("imbrix listening on 127.0.0.1:4100");
}

TEST(OutputLines, WriteErrorOnStandardOutputIsFatal) {
  EXPECT_EXIT(print_into_closed_pipe(), ::testing::ExitedWithCode(101),
              "^failed printing to stdout: Broken pipe \\(os error 32\\)\n$");
}

}  // namespace
}  // namespace relay
