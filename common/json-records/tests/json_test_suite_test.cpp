// The public JSON parsing suite: y_ texts are accepted, n_ texts refused, i_ texts either way;
// none may crash or hang.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "json_records/record.hpp"

namespace {

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

TEST(JsonTestSuite, AcceptsValidAndRefusesInvalidTexts) {
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(JSON_TEST_SUITE_DIR)) {
    const std::string name = entry.path().filename().string();
    const std::string text = read_file(entry.path());
    SCOPED_TRACE(name);
    auto value = jsonrec::read_json<jsonrec::Value>(text);
    if (name.starts_with("y_")) {
      EXPECT_TRUE(value) << value.error().display();
    } else if (name.starts_with("n_")) {
      EXPECT_FALSE(value);
    }
    if (value) {
      // A value that reads back must write and read again to the same value.
      auto again =
          jsonrec::read_json<jsonrec::Value>(jsonrec::to_json(*value, jsonrec::Layout::compact));
      ASSERT_TRUE(again);
      EXPECT_EQ(jsonrec::to_json(*again, jsonrec::Layout::compact),
                jsonrec::to_json(*value, jsonrec::Layout::compact));
    }
    ++seen;
  }
  EXPECT_GT(seen, 300) << "the suite's files were not found";
}

}  // namespace
