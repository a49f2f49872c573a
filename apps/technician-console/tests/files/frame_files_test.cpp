/*
 * Tests the helpers that save device frames into a scratch directory. frame_file_name turns a JSON
 * value from the device into a file name, falling back to "frame-<n>.png" whenever the value is
 * not a plain single-component string. Preparing a save folder creates it or accepts whatever
 * exists. The default folder is also checked for links and ownership and made private. Writes put
 * the whole content on disk, replacing a symbolic link planted at the frame name instead of
 * following it. An opened SaveDirectory keeps writing into the folder that was checked, even after
 * something else is planted at its path.
 */
#include "files/frame_files.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "support/scratch_files.hpp"
#include "util/os_error.hpp"

namespace console {
namespace {

namespace fs = std::filesystem;

// A name is kept only if it is a non-empty string with no slash, backslash, colon, NUL or control
// character, and is not "." or "..". A leading ".." inside a longer name and accented letters are
// kept. Numbers, null and arrays give the fallback, built from the 42 passed in.
TEST(FrameFileName, UsesOnlyAPlainStringFileName) {
  struct Case {
    jsonrec::Value file_name;
    std::string expected;
  };
  const Case cases[] = {
      {"shot.png", "shot.png"},
      {"frame 1.bin", "frame 1.bin"},
      {"..shot", "..shot"},
      {"../shot.png", "frame-42.png"},
      {"sub/shot.png", "frame-42.png"},
      {"C:\\shot.png", "frame-42.png"},
      {"\\shot.png", "frame-42.png"},
      {"shot:1.png", "frame-42.png"},
      {".", "frame-42.png"},
      {"..", "frame-42.png"},
      {"", "frame-42.png"},
      {std::string("shot\0.png", 9), "frame-42.png"},
      {"shot.png\nsaved_frame=/home/x", "frame-42.png"},
      {"shot\r.png", "frame-42.png"},
      {"\x1b]0;title\x07.png", "frame-42.png"},
      {"tab\t.png", "frame-42.png"},
      {"del\x7f.png", "frame-42.png"},
      {"c1\xc2\x9b.png", "frame-42.png"},
      {"café.png", "café.png"},
      {std::uint64_t{7}, "frame-42.png"},
      {nullptr, "frame-42.png"},
      {jsonrec::Array{jsonrec::Value("shot.png")}, "frame-42.png"},
  };
  for (const Case& c : cases) {
    // "&c - cases" is the row index. Most rows expect the same fallback, so the index is what
    // identifies a failing row.
    SCOPED_TRACE(c.expected + " from case " + std::to_string(&c - cases));
    EXPECT_EQ(frame_file_name(&c.file_name, 42), c.expected);
  }
  // A null pointer, meaning no value at all, also gives the fallback, here numbered 0.
  EXPECT_EQ(frame_file_name(nullptr, 0), "frame-0.png");
}

// The default folder has a fixed name placed directly under the system temporary directory.
TEST(FrameFiles, DefaultSaveDirectoryIsUnderTheTemporaryDirectory) {
  fs::path directory = default_save_directory();

  EXPECT_EQ(directory.filename(), "tavrelle-console-frames");
  EXPECT_EQ(directory.parent_path(), fs::temp_directory_path());
}

// A fresh directory per test, removed afterwards.
class FrameFilesOnDisk : public ::testing::Test {
 protected:
  const console_test::ScratchDirectory scratch_;
  // root_ is declared after scratch_, so it is initialised from a scratch directory that already
  // exists. Swapping the two members would read an unbuilt object.
  const fs::path root_ = scratch_.path();
};

TEST_F(FrameFilesOnDisk, PrepareCreatesTheDirectoryWithItsMissingParents) {
  fs::path directory = root_ / "a" / "b" / "frames";

  ASSERT_TRUE(prepare_save_directory(directory));

  EXPECT_TRUE(fs::is_directory(directory));
}

// Preparing a named folder only requires that the path exist in the end. A regular file passes and
// is left as a regular file, so a file at that path fails only when a frame is written.
TEST_F(FrameFilesOnDisk, PrepareAcceptsAnythingThatExists) {
  fs::path file = root_ / "not-a-directory";
  ASSERT_TRUE(write_whole_file(file, "x"));

  EXPECT_TRUE(prepare_save_directory(root_));
  EXPECT_TRUE(prepare_save_directory(file));
  EXPECT_TRUE(fs::is_regular_file(file));
}

// The error carries just the OS text for ENOTDIR, with no wrapping message and no causes.
TEST_F(FrameFilesOnDisk, PrepareFailsBelowARegularFileWithTheSystemReason) {
  fs::path file = root_ / "plain";
  ASSERT_TRUE(write_whole_file(file, "x"));

  Result<void> prepared = prepare_save_directory(file / "frames");

  ASSERT_FALSE(prepared);
  EXPECT_EQ(prepared.error(), make_error(os_error_text(ENOTDIR)));
}

// The earlier content is longer than the new bytes, so equality proves the old tail was dropped.
// The bytes include a NUL. Writing an empty string still leaves the file in place, at size zero.
TEST_F(FrameFilesOnDisk, WriteCreatesOrReplacesTheWholeFile) {
  fs::path file = root_ / "shot.png";
  const std::string bytes("\x89PNG\0\r\n", 7);

  ASSERT_TRUE(write_whole_file(file, "a much longer earlier content"));
  ASSERT_TRUE(write_whole_file(file, bytes));
  EXPECT_EQ(console_test::file_content(file), bytes);

  ASSERT_TRUE(write_whole_file(file, ""));
  EXPECT_EQ(console_test::file_content(file), "");
  EXPECT_TRUE(fs::exists(file));
}

// A missing parent folder gives ENOENT. A path that names a directory gives EISDIR. Both come back
// as the bare OS text.
TEST_F(FrameFilesOnDisk, WriteFailsWithTheSystemReason) {
  Result<void> into_missing = write_whole_file(root_ / "missing" / "shot.png", "x");
  ASSERT_FALSE(into_missing);
  EXPECT_EQ(into_missing.error(), make_error(os_error_text(ENOENT)));

  Result<void> onto_directory = write_whole_file(root_, "x");
  ASSERT_FALSE(onto_directory);
  EXPECT_EQ(onto_directory.error(), make_error(os_error_text(EISDIR)));
}

// The names in `directory`, hidden ones included.
std::vector<std::string> entries(const fs::path& directory) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    names.push_back(entry.path().filename().string());
  }
  // Sorting makes the list comparable regardless of the order the directory returns entries in.
  std::sort(names.begin(), names.end());
  return names;
}

// A link at the frame name points to a file outside the folder. The write must put a regular file
// in the link's place and leave the target unchanged. The single entry left in the folder shows no
// temporary file was left behind.
TEST_F(FrameFilesOnDisk, WriteReplacesALinkPlantedAtTheNameInsteadOfFollowingIt) {
  const fs::path victim = root_ / "victim-home-file";
  console_test::write_file(victim, "precious");
  fs::create_directory(root_ / "frames");
  const fs::path frame = root_ / "frames" / "shot.png";
  fs::create_symlink(victim, frame);

  ASSERT_TRUE(write_whole_file(frame, "device bytes"));

  EXPECT_EQ(console_test::file_content(victim), "precious");
  EXPECT_FALSE(fs::is_symlink(frame));
  EXPECT_EQ(console_test::file_content(frame), "device bytes");
  EXPECT_EQ(entries(root_ / "frames"), std::vector<std::string>{"shot.png"});
}

TEST_F(FrameFilesOnDisk, WriteGivesTheNewFileTheUsualModeAndLeavesNoTemporaryOnFailure) {
  // With umask 022 the expected mode is 0666 masked to 0644. The old umask is restored at once so
  // other tests see their usual value.
  const mode_t previous = ::umask(022);
  const bool written = static_cast<bool>(write_whole_file(root_ / "shot.png", "x"));
  ::umask(previous);
  ASSERT_TRUE(written);
  EXPECT_EQ(fs::status(root_ / "shot.png").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);

  // Writing onto a non-empty directory must fail, and the sorted listing then shows that no hidden
  // temporary was left beside the existing entries.
  fs::create_directories(root_ / "taken" / "inner");
  ASSERT_FALSE(write_whole_file(root_ / "taken", "x"));
  EXPECT_EQ(entries(root_), (std::vector<std::string>{"shot.png", "taken"}));
}

TEST_F(FrameFilesOnDisk, DefaultDirectoryIsCreatedPrivate) {
  const fs::path directory = root_ / "tmp" / "tavrelle-console-frames";

  ASSERT_TRUE(prepare_default_save_directory(directory));

  // Only the permission bits are compared, and they must be exactly owner read, write and execute.
  // The second call shows an already prepared default folder is accepted again.
  EXPECT_EQ(fs::status(directory).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_TRUE(prepare_default_save_directory(directory));
}

TEST_F(FrameFilesOnDisk, DefaultDirectoryPlantedAsALinkIsRefused) {
  const fs::path home = root_ / "home";
  fs::create_directory(home);
  const fs::path directory = root_ / "tavrelle-console-frames";
  fs::create_directory_symlink(home, directory);

  Result<void> prepared = prepare_default_save_directory(directory);

  ASSERT_FALSE(prepared);
  EXPECT_EQ(prepared.error(), make_error("save directory is a symbolic link"));
  // A folder the user names is taken at its word, link or not.
  EXPECT_TRUE(prepare_save_directory(directory));
}

// A regular file of our own at the default path passes this step. It fails only later, when a
// frame is written into it.
TEST_F(FrameFilesOnDisk, DefaultDirectoryOfAnotherUserIsRefusedButAFileOfOursPasses) {
  const fs::path file = root_ / "regular";
  console_test::write_file(file, "x");
  EXPECT_TRUE(prepare_default_save_directory(file));

  // Giving a directory to another uid with chown needs root, so without root only the first half
  // of the test runs.
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a directory to another user";
  const fs::path directory = root_ / "tavrelle-console-frames";
  fs::create_directory(directory);
  ASSERT_EQ(::chown(directory.c_str(), 65534, 65534), 0);

  Result<void> prepared = prepare_default_save_directory(directory);

  ASSERT_FALSE(prepared);
  EXPECT_EQ(prepared.error(), make_error("save directory is owned by another user"));
}

// The folder is checked once and then held: a link planted at its path after the check must not
// redirect the frames that follow.
TEST_F(FrameFilesOnDisk, FramesGoIntoTheFolderThatWasCheckedWhateverIsPlantedAtItsPathLater) {
  const fs::path home = root_ / "home";
  fs::create_directory(home);
  const fs::path directory = root_ / "tavrelle-console-frames";
  // Each row pairs a label with one of the two open functions, so both go through the same steps.
  const struct {
    const char* label;
    Result<SaveDirectory> (*open)(const fs::path&);
  } cases[] = {
      {"default folder", &open_default_save_directory},
      {"named folder", &open_save_directory},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    Result<SaveDirectory> opened = c.open(directory);
    ASSERT_TRUE(opened) << opened.error().message;
    // The checked folder is renamed aside under a per-case name, and a link to home is planted at
    // the original path. The write must land in the renamed folder.
    const fs::path checked = root_ / (std::string("checked ") + c.label);
    fs::rename(directory, checked);
    fs::create_directory_symlink(home, directory);

    ASSERT_TRUE(write_file_in(*opened, "shot.png", "device bytes"));

    // path() still reports the path that was opened, even though the write went through the folder
    // held since the check.
    EXPECT_EQ(opened->path(), directory);
    EXPECT_EQ(console_test::file_content(checked / "shot.png"), "device bytes");
    EXPECT_TRUE(entries(home).empty());
    // Only the planted link is removed. In the next row open finds nothing at the path and has to
    // create the folder again, as it did in the first row.
    fs::remove(directory);
  }
}

// A named folder that is a link is followed when it is opened, and frames reach the link's target.
// A regular file at the folder path opens with either function and fails with ENOTDIR on the first
// write. The file's own content stays untouched.
TEST_F(FrameFilesOnDisk, ANamedFolderMayBeALinkAndAFileAtTheFolderPathFailsOnlyOnWrite) {
  const fs::path target = root_ / "real-frames";
  fs::create_directory(target);
  const fs::path link = root_ / "frames-link";
  fs::create_directory_symlink(target, link);
  Result<SaveDirectory> named = open_save_directory(link);
  ASSERT_TRUE(named);
  ASSERT_TRUE(write_file_in(*named, "shot.png", "x"));
  EXPECT_EQ(console_test::file_content(target / "shot.png"), "x");

  const fs::path file = root_ / "tavrelle-console-frames";
  console_test::write_file(file, "mine");
  for (auto open : {&open_save_directory, &open_default_save_directory}) {
    Result<SaveDirectory> opened = open(file);
    ASSERT_TRUE(opened);
    Result<void> written = write_file_in(*opened, "shot.png", "x");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), make_error(os_error_text(ENOTDIR)));
  }
  EXPECT_EQ(console_test::file_content(file), "mine");
}

}  // namespace
}  // namespace console
