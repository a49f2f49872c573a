#include "files/frame_write.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/scratch_files.hpp"

namespace console {
namespace {

namespace fs = std::filesystem;

struct Writer {
  const char* label;
  int (*write)(int, const std::string&, std::string_view);
};
constexpr Writer kWriters[] = {
    {"unnamed file", &replace_file_at},
    {"hidden name", &replace_file_through_hidden_name},
};

// A scratch folder held open as the console holds a save folder, under a known umask.
class FrameWriteOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    fd_ = ::open(root_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd_, 0);
    earlier_umask_ = ::umask(022);
  }
  void TearDown() override {
    ::umask(earlier_umask_);
    ::close(fd_);
  }

  mode_t mode_of(const std::string& name) const {
    struct stat status {};
    EXPECT_EQ(::lstat((root_ / name).c_str(), &status), 0);
    return status.st_mode & 07777;
  }

  // Every name in the folder, hidden ones included.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(root_)) {
      found.push_back(entry.path().filename().string());
    }
    return found;
  }

  const console_test::ScratchDirectory scratch_;
  const fs::path root_ = scratch_.path();
  int fd_ = -1;
  mode_t earlier_umask_ = 0;
};

TEST_F(FrameWriteOnDisk, ReplacedFileOfTheUsersOwnKeepsItsPermissionBitsButNoSpecialOnes) {
  const struct {
    const char* label;
    mode_t before;  // 0: no file there before
    mode_t after;
  } cases[] = {
      {"new file", 0, 0644},
      {"0600 file", 0600, 0600},
      {"0640 file", 0640, 0640},
      {"0777 file", 0777, 0777},
      {"setuid and sticky file", 05750, 0750},
  };
  for (const Writer& writer : kWriters) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(writer.label) + ": " + c.label);
      fs::remove(root_ / "shot.png");
      if (c.before != 0) {
        console_test::write_file(root_ / "shot.png", "earlier frame, longer than the new one");
        ASSERT_EQ(::chmod((root_ / "shot.png").c_str(), c.before), 0);
      }

      ASSERT_EQ(writer.write(fd_, "shot.png", "new"), 0);

      EXPECT_EQ(console_test::file_content(root_ / "shot.png"), "new");
      EXPECT_EQ(mode_of("shot.png"), c.after);
      EXPECT_EQ(names(), std::vector<std::string>{"shot.png"});
    }
  }
}

TEST_F(FrameWriteOnDisk, ReplacedLinkGivesNoModeAndItsTargetStaysUntouched) {
  const fs::path target = root_ / "target";
  console_test::write_file(target, "mine");
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.label);
    fs::remove(root_ / "shot.png");
    fs::create_symlink(target, root_ / "shot.png");

    ASSERT_EQ(writer.write(fd_, "shot.png", "new"), 0);

    EXPECT_EQ(mode_of("shot.png"), 0644u);
    EXPECT_EQ(console_test::file_content(target), "mine");
    EXPECT_EQ(mode_of("target"), 0600u);
  }
}

// A child process writes a frame large enough to take a while by the hidden-name way; the
// parent ends it by a signal once the hidden file shows. Whenever the signal lands, the folder
// ends up holding no hidden file and at most the whole frame, and the child ends by that signal.
TEST_F(FrameWriteOnDisk, SignalDuringAWriteByHiddenNameRemovesTheHiddenFileAndEndsTheProcess) {
  const std::string frame(std::size_t{32} << 20, 'f');
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    fs::remove(root_ / "shot.png");
    const pid_t child = ::fork();
    if (child == 0) _exit(replace_file_through_hidden_name(fd_, "shot.png", frame));
    ASSERT_GT(child, 0);
    bool hidden_seen = false;
    for (int i = 0; i < 100'000 && !hidden_seen; ++i) {
      for (const std::string& name : names()) hidden_seen |= name.rfind(".pelorin-frame-", 0) == 0;
      if (!hidden_seen) std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    ::kill(child, signal_number);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);

    EXPECT_TRUE(hidden_seen);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), signal_number);
    const std::vector<std::string> left = names();
    EXPECT_TRUE(left.empty() || left == std::vector<std::string>{"shot.png"});
    if (!left.empty()) {
      EXPECT_EQ(fs::file_size(root_ / "shot.png"), frame.size());
    }
  }
}

}  // namespace
}  // namespace console
