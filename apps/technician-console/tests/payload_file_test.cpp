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

TEST(Utf8, AcceptsOnlyWellFormedSequences) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"{\"x\":1}", true},
      {"\xC3\xA9", true},                // U+00E9
      {"\xE2\x82\xAC", true},            // U+20AC
      {"\xF0\x9F\x98\x80", true},        // U+1F600
      {"\xF4\x8F\xBF\xBF", true},        // U+10FFFF
      {"\xEF\xBB\xBF{}", true},          // byte-order mark
      {std::string("\0", 1), true},
      {"\x80", false},                   // lone continuation
      {"\xC3", false},                   // cut short
      {"\xE2\x82", false},               // cut short
      {"\xC0\xAF", false},               // overlong '/'
      {"\xE0\x80\xAF", false},           // overlong
      {"\xF0\x80\x80\xAF", false},       // overlong
      {"\xED\xA0\x80", false},           // surrogate U+D800
      {"\xF4\x90\x80\x80", false},       // above U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xFF", false},
      {"\xE2\x28\xA1", false},           // bad second byte
      {"\xE2\x82\x28", false},           // bad third byte
      {"ok\xC3\xA9\xC3", false},         // cut short at the end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
  }
}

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
