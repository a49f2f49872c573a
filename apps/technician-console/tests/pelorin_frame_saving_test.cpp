// Runs of the built `pelorin` binary that save frames while being interrupted, and over frames
// saved before: the save folder only ever holds whole frames, with the permissions they had.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "support/binary_run.hpp"
#include "support/fake_http_server.hpp"
#include "support/scratch_files.hpp"

namespace {

namespace fs = std::filesystem;
using console_test::ProcessRun;

// A poll reply holding one capture frame of `zero_bytes` zero bytes (a multiple of 3, so that
// its base64 text is all 'A') under the name shot.png.
std::string frame_reply(std::size_t zero_bytes) {
  return R"({"signals":[{"signal_id":"i","sequence":1,"from_participant_id":"dev",)"
         R"("kind":"capture.frame","payload":{"dataBase64":")" +
         std::string(zero_bytes / 3 * 4, 'A') +
         R"(","fileName":"shot.png"},"created_at":"1"}],"next_sequence":2})";
}

class PelorinSavingFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(relay_.start());
    fs::create_directory(frames_);
  }

  std::vector<std::string> poll_args() const {
    return {"poll-signals",     "--relay", relay_.base_url(), "--session-id",  "s1",
            "--participant-id", "p1",      "--save-dir",      frames_.string()};
  }

  // Every name in the save folder, hidden ones included.
  std::vector<std::string> saved_names() const {
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(frames_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  // True once the process `pid` holds a file of the save folder open, named or not; false when
  // that did not happen within about ten seconds.
  bool wait_for_open_frame(int pid) const {
    const std::string prefix = frames_.string() + "/";
    const fs::path descriptors = "/proc/" + std::to_string(pid) + "/fd";
    for (int i = 0; i < 100'000; ++i) {
      std::error_code code;
      for (fs::directory_iterator it(descriptors, code), end; !code && it != end;
           it.increment(code)) {
        std::error_code link_code;
        const std::string target = fs::read_symlink(it->path(), link_code).string();
        if (!link_code && target.rfind(prefix, 0) == 0) return true;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return false;
  }

  console_test::FakeHttpServer relay_;
  const console_test::ScratchDirectory scratch_;
  const fs::path frames_ = scratch_.path() / "frames";
};

TEST_F(PelorinSavingFrames, SignalDuringTheWriteOfALargeFrameLeavesOnlyWholeFrames) {
  constexpr std::size_t kFrameBytes = std::size_t{6} << 20;
  const std::string earlier_frame = "an earlier whole frame";
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal_number);
    console_test::write_file(frames_ / "shot.png", earlier_frame);
    relay_.add_response(console_test::json_reply(200, frame_reply(kFrameBytes)));
    console_test::StartedPelorin started(poll_args(), {});

    ASSERT_TRUE(wait_for_open_frame(started.pid()));
    ::kill(started.pid(), signal_number);
    const ProcessRun run = started.finish();

    EXPECT_EQ(run.end_signal, signal_number) << run.err;
    EXPECT_EQ(saved_names(), std::vector<std::string>{"shot.png"});
    const std::uintmax_t size = fs::file_size(frames_ / "shot.png");
    EXPECT_TRUE(size == earlier_frame.size() || size == kFrameBytes) << size;
  }
}

TEST_F(PelorinSavingFrames, FrameBeyondTheFileSizeLimitEndsTheRunAndLeavesNothing) {
  relay_.add_response(console_test::json_reply(200, frame_reply(std::size_t{3} << 20)));
  console_test::RunSettings settings;
  settings.file_size_bytes = std::uint64_t{1} << 20;

  const ProcessRun run = console_test::run_pelorin(poll_args(), settings);

  EXPECT_EQ(run.end_signal, SIGXFSZ) << run.err;
  EXPECT_EQ(saved_names(), std::vector<std::string>{});
}

TEST_F(PelorinSavingFrames, ReplacedFrameKeepsItsPermissionsAndANewOneFollowsTheUmask) {
  const struct {
    const char* label;
    mode_t before;  // 0: no frame there before
    mode_t after;
  } cases[] = {{"replaced 0600 frame", 0600, 0600}, {"new frame", 0, 0644}};
  const mode_t earlier_umask = ::umask(022);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    fs::remove(frames_ / "shot.png");
    if (c.before != 0) {
      console_test::write_file(frames_ / "shot.png", "earlier");
      ASSERT_EQ(::chmod((frames_ / "shot.png").c_str(), c.before), 0);
    }
    relay_.add_response(console_test::json_reply(200, frame_reply(3)));

    const ProcessRun run = console_test::run_pelorin(poll_args());

    EXPECT_EQ(run.exit_status, 0) << run.err;
    struct stat status {};
    ASSERT_EQ(::stat((frames_ / "shot.png").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, c.after);
  }
  ::umask(earlier_umask);
}

}  // namespace
