#include "util/output.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace console {
namespace {

// Points the standard output stream at a fresh temporary file for one test.
class StdoutToFile : public ::testing::Test {
 protected:
  void SetUp() override {
    std::fflush(stdout);
    path_ = ::testing::TempDir() + "print_line_XXXXXX";
    file_fd_ = ::mkstemp(path_.data());
    ASSERT_GE(file_fd_, 0);
    saved_stdout_ = ::dup(STDOUT_FILENO);
    ASSERT_GE(saved_stdout_, 0);
    ASSERT_GE(::dup2(file_fd_, STDOUT_FILENO), 0);
  }

  void TearDown() override {
    std::fflush(stdout);
    ::dup2(saved_stdout_, STDOUT_FILENO);
    ::close(saved_stdout_);
    ::close(file_fd_);
    ::unlink(path_.c_str());
  }

  // What has reached the file so far, without flushing the stream.
  std::string file_content() const {
    std::string content;
    char buffer[256];
    ssize_t count = 0;
    off_t offset = 0;
    while ((count = ::pread(file_fd_, buffer, sizeof buffer, offset)) > 0) {
      content.append(buffer, static_cast<std::size_t>(count));
      offset += count;
    }
    return content;
  }

  std::string path_;
  int file_fd_ = -1;
  int saved_stdout_ = -1;
};

TEST_F(StdoutToFile, PrintLineWritesTheTextAndALineFeedAtOnce) {
  print_line("next_sequence=4");
  EXPECT_EQ(file_content(), "next_sequence=4\n");

  print_line("");
  EXPECT_EQ(file_content(), "next_sequence=4\n\n");
}

// Runs in the death-test child: standard output becomes a pipe whose reading end is closed.
void print_into_closed_pipe() {
  int ends[2];
  if (::pipe(ends) != 0) std::abort();
  ::close(ends[0]);
  ::dup2(ends[1], STDOUT_FILENO);
  ignore_broken_pipe_signal();
  print_line("signal_count=1");
}

TEST(PrintLineDeathTest, ClosedPipeEndsTheProcessWithStatus101AndAMessage) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string expected = std::string("failed printing to stdout: ") + std::strerror(EPIPE) +
                               " \\(os error " + std::to_string(EPIPE) + "\\)";
  EXPECT_EXIT(print_into_closed_pipe(), ::testing::ExitedWithCode(101), expected);
}

}  // namespace
}  // namespace console
