/*
 * Checks that os_error_text gives "description (os error N)". It also checks that write_all and
 * read_all carry a whole buffer through a pipe, that read_all gives an empty result for an empty
 * stream, and that both report the errno of a failed call. write_all returns 0 on success.
 */
#include "process/os_io.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

namespace relay {
namespace {

TEST(OsIo, ErrorTextIsTheSystemDescriptionAndTheNumber) {
  EXPECT_EQ(os_error_text(ENOENT), "No such file or directory (os error 2)");
  EXPECT_EQ(os_error_text(EPIPE), "Broken pipe (os error 32)");
}

// A text larger than a pipe's buffer takes several writes and several reads.
TEST(OsIo, WriteAllAndReadAllCarryAWholeTextThroughAPipe) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  std::string text(1 << 20, '\0');
  // Byte values cycle from 0 to 250, including NUL, so a lost or repeated chunk changes the
  // content.
  for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i % 251);
  int write_result = -1;
  // Writing from a second thread lets read_all drain the pipe; with one thread the write would
  // block once the buffer filled. Closing the write end gives the reader end of file.
  std::thread writer([&] {
    write_result = write_all(fds[1], text);
    ::close(fds[1]);
  });
  const auto read = read_all(fds[0]);
  writer.join();
  ::close(fds[0]);
  EXPECT_EQ(write_result, 0);
  ASSERT_TRUE(read.has_value()) << os_error_text(read.error());
  EXPECT_EQ(read->size(), text.size());
  // Used instead of EXPECT_EQ so that a failure does not print two megabyte strings.
  EXPECT_TRUE(*read == text);
}

TEST(OsIo, ReadAllOfAnEmptyStreamIsEmpty) {
  int fds[2];
  ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
  ::close(fds[1]);
  const auto read = read_all(fds[0]);
  ::close(fds[0]);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, "");
}

TEST(OsIo, FailuresGiveTheErrnoOfTheFailedCall) {
  EXPECT_EQ(write_all(-1, "x"), EBADF);
  EXPECT_EQ(write_all(-1, ""), 0);  // nothing to write: no call is made
  const auto read = read_all(-1);
  ASSERT_FALSE(read.has_value());
  EXPECT_EQ(read.error(), EBADF);
}

}  // namespace
}  // namespace relay
