/*
 * Tests the frame-file helpers against a scratch directory. A device-supplied JSON value becomes a
 * file name only if it is a plain string naming a single path component; otherwise it becomes
 * "frame-<n>.png". The default save folder is a fixed name directly under the system temporary
 * directory. Preparing a folder creates missing parents and accepts any path that already exists.
 * Whole-file writes truncate or create, and failures carry the bare OS error text.
 */
#include "frame_files.hpp"

#include <cerrno>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "scratch_files.hpp"

namespace console {
namespace {

namespace fs = std::filesystem;

// "..shot" is kept because it is a longer name, while "." and ".." alone fall back. A NUL inside
// the string, a separator of either kind, a colon or any value that is not a string all give
// frame-42.png.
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
      {std::uint64_t{7}, "frame-42.png"},
      {nullptr, "frame-42.png"},
      {jsonrec::Array{jsonrec::Value("shot.png")}, "frame-42.png"},
  };
  for (const Case& c : cases) {
    // The row index from "&c - cases" tells apart the many rows that expect the same fallback.
    SCOPED_TRACE(c.expected + " from case " + std::to_string(&c - cases));
    EXPECT_EQ(frame_file_name(&c.file_name, 42), c.expected);
  }
  EXPECT_EQ(frame_file_name(nullptr, 0), "frame-0.png");
}

TEST(FrameFiles, DefaultSaveDirectoryIsUnderTheTemporaryDirectory) {
  fs::path directory = default_save_directory();

  EXPECT_EQ(directory.filename(), "tavrelle-console-frames");
  EXPECT_EQ(directory.parent_path(), fs::temp_directory_path());
}

// A fresh directory per test, removed afterwards.
class FrameFilesOnDisk : public ::testing::Test {
 protected:
  const console_test::ScratchDirectory scratch_;
  // Declared after scratch_, so it is built from a scratch directory that already exists.
  const fs::path root_ = scratch_.path();
};

TEST_F(FrameFilesOnDisk, PrepareCreatesTheDirectoryWithItsMissingParents) {
  fs::path directory = root_ / "a" / "b" / "frames";

  ASSERT_TRUE(prepare_save_directory(directory));

  EXPECT_TRUE(fs::is_directory(directory));
}

TEST_F(FrameFilesOnDisk, PrepareAcceptsAnythingThatExists) {
  fs::path file = root_ / "not-a-directory";
  ASSERT_TRUE(write_whole_file(file, "x"));

  EXPECT_TRUE(prepare_save_directory(root_));
  EXPECT_TRUE(prepare_save_directory(file));
  EXPECT_TRUE(fs::is_regular_file(file));
}

TEST_F(FrameFilesOnDisk, PrepareFailsBelowARegularFileWithTheSystemReason) {
  fs::path file = root_ / "plain";
  ASSERT_TRUE(write_whole_file(file, "x"));

  Result<void> prepared = prepare_save_directory(file / "frames");

  ASSERT_FALSE(prepared);
  EXPECT_EQ(prepared.error(), make_error(os_error_text(ENOTDIR)));
}

// The longer earlier content shows that the write truncates. The empty write shows that an empty
// file is kept rather than removed.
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

// A missing parent gives ENOENT and a directory as target gives EISDIR, each as plain OS text.
TEST_F(FrameFilesOnDisk, WriteFailsWithTheSystemReason) {
  Result<void> into_missing = write_whole_file(root_ / "missing" / "shot.png", "x");
  ASSERT_FALSE(into_missing);
  EXPECT_EQ(into_missing.error(), make_error(os_error_text(ENOENT)));

  Result<void> onto_directory = write_whole_file(root_, "x");
  ASSERT_FALSE(onto_directory);
  EXPECT_EQ(onto_directory.error(), make_error(os_error_text(EISDIR)));
}

}  // namespace
}  // namespace console
