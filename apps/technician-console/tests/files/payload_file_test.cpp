/*
 * Tests read_payload_file. It returns a file's bytes exactly as stored, byte order mark included,
 * and gives an empty string for an empty file. It refuses content that is not valid UTF-8, and
 * reports a failed open with only the bare OS error text.
 */
#include "files/payload_file.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/scratch_files.hpp"
#include "util/os_error.hpp"

namespace console {
namespace {

namespace fs = std::filesystem;

class PayloadFileTest : public ::testing::Test {
 protected:
  // Writes the bytes to a file of that name in the scratch folder and returns its path, for
  // passing straight to the reader.
  fs::path file_with(const std::string& name, const std::string& bytes) {
    fs::path path = root_ / name;
    console_test::write_file(path, bytes);
    return path;
  }

  const console_test::ScratchDirectory scratch_;
  const fs::path root_ = scratch_.path();
};

TEST_F(PayloadFileTest, ReadsTheWholeTextUnchangedIncludingAByteOrderMark) {
  const std::string text = "\xEF\xBB\xBF{ \"b\": 1,\n \"a\": \"\xC3\xA9\" }\n";

  EXPECT_EQ(read_payload_file(file_with("payload.json", text)), text);
  EXPECT_EQ(read_payload_file(file_with("empty.json", "")), std::string());
}

TEST_F(PayloadFileTest, RefusesBytesThatAreNotUtf8) {
  Result<std::string> read = read_payload_file(file_with("latin1.json", "\"caf\xE9\""));

  ASSERT_FALSE(read);
  EXPECT_EQ(read.error(), make_error("stream did not contain valid UTF-8"));
}

// A missing file gives ENOENT and a directory gives EISDIR. An empty path behaves like a missing
// file and also gives ENOENT.
TEST_F(PayloadFileTest, UnreadableFileGivesTheSystemReason) {
  Result<std::string> missing = read_payload_file(root_ / "missing.json");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), make_error(os_error_text(ENOENT)));

  Result<std::string> directory = read_payload_file(root_);
  ASSERT_FALSE(directory);
  EXPECT_EQ(directory.error(), make_error(os_error_text(EISDIR)));

  Result<std::string> empty_path = read_payload_file("");
  ASSERT_FALSE(empty_path);
  EXPECT_EQ(empty_path.error(), make_error(os_error_text(ENOENT)));
}

}  // namespace
}  // namespace console
