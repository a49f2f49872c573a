#include "payload_file.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace console {
namespace {

namespace fs = std::filesystem;

class PayloadFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "payload_file_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }

  fs::path file_with(const std::string& name, const std::string& bytes) {
    fs::path path = root_ / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  fs::path root_;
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
