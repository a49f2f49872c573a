/*
 * Checks that os_error_text gives the system's text followed by "(os error N)", both from an errno
 * number and from a std::error_code.
 */
#include "util/os_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace console {
namespace {

TEST(OsError, TextGivesTheSystemTextAndNumber) {
  EXPECT_EQ(os_error_text(EPIPE),
            std::string(std::strerror(EPIPE)) + " (os error " + std::to_string(EPIPE) + ")");
}

TEST(OsError, FileSystemErrorCodeReadsLikeTheSameErrno) {
  std::error_code code;
  // The test needs only that this creation fails; the comparison holds for whatever errno it fails
  // with.
  std::filesystem::create_directory("/proc/self/pelorin-os-error-test", code);
  ASSERT_TRUE(code);
  EXPECT_EQ(os_error_text(code), os_error_text(code.value()));
  EXPECT_EQ(os_error_text(std::error_code(ENOENT, std::system_category())),
            std::string(std::strerror(ENOENT)) + " (os error " + std::to_string(ENOENT) + ")");
}

}  // namespace
}  // namespace console
