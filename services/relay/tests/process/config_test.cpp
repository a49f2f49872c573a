/*
 * Checks config_value, which reads a setting from a plain environment variable or, when the name
 * with "_FILE" appended is set, from the file that variable names. The plain form is returned
 * exactly as set. The file form takes precedence, is read again at every call, and loses trailing
 * white space only. A file that cannot be read, or whose content is not UTF-8, ends the process
 * with exit code 101 and a one-line message naming the variable, the path and the reason.
 */
#include "process/config.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <optional>
#include <string>

#include <test_support/scoped_environment.hpp>

#include "support/temporary_files.hpp"

namespace relay {
namespace {

// The name passed to config_value; the file form is looked up under kFileName without being
// passed.
constexpr const char* kName = "RELAY_TEST_CONFIG_VALUE";
constexpr const char* kFileName = "RELAY_TEST_CONFIG_VALUE_FILE";

// Both forms of the test variable unset around each test, and temporary files.
class ConfigValue : public ::testing::Test {
 protected:
  // Declared before files_, so both variables are unset before any file exists and restored after
  // files_ is destroyed. This also undoes the setenv calls made in each test.
  const test_support::ScopedEnvironment environment_{
      {{kName, std::nullopt}, {kFileName, std::nullopt}}};
  TemporaryFiles files_;
};

TEST_F(ConfigValue, PlainVariableIsTakenExactlyAsSet) {
  struct Case {
    const char* value;
    std::string expected;
  };
  // Blanks, a newline and the empty value are kept as they are, so the plain form is never trimmed
  // and an empty value still counts as a value.
  const Case cases[] = {{"secret", "secret"}, {"  padded \n", "  padded \n"}, {"", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ::setenv(kName, c.value, 1);
    EXPECT_EQ(config_value(kName), std::optional<std::string>(c.expected));
  }
}

TEST_F(ConfigValue, UnsetOrNonUtf8VariableGivesNothing) {
  EXPECT_EQ(config_value(kName), std::nullopt);
  ::setenv(kName, "bad\xFF", 1);
  // A value containing a byte that is not UTF-8 gives nothing rather than an error.
  EXPECT_EQ(config_value(kName), std::nullopt);
}

TEST_F(ConfigValue, FileFormWinsAndLosesTrailingWhiteSpaceOnly) {
  struct Case {
    std::string content;
    std::string expected;
  };
  // kName is set to "plain", yet every case returns the file's text. Multibyte white space such as
  // C2 A0 is trimmed like ASCII white space, and a file of blanks only gives an empty string.
  const Case cases[] = {
      {"from-file", "from-file"},
      {"  leading kept\r\n", "  leading kept"},
      {"inner  space\t\n\n", "inner  space"},
      {"no-break\xC2\xA0\xE3\x80\x80", "no-break"},
      {"", ""},
      {" \n\t", ""},
  };
  ::setenv(kName, "plain", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    ::setenv(kFileName, files_.write(c.content).c_str(), 1);
    EXPECT_EQ(config_value(kName), std::optional<std::string>(c.expected));
  }
}

TEST_F(ConfigValue, FileIsReadAfreshAtEveryCall) {
  const std::string path = files_.write("first");
  ::setenv(kFileName, path.c_str(), 1);
  EXPECT_EQ(config_value(kName), std::optional<std::string>("first"));
  // Rewriting the same path between calls shows that nothing is cached: the second call sees
  // "second" with its newline trimmed.
  std::ofstream(path, std::ios::trunc) << "second\n";
  EXPECT_EQ(config_value(kName), std::optional<std::string>("second"));
}

TEST_F(ConfigValue, NonUtf8FileFormVariableCountsAsUnset) {
  ::setenv(kFileName, "/nonexistent\xFF", 1);
  ::setenv(kName, "plain", 1);
  // A _FILE value that is not UTF-8 counts as unset, so the plain variable is used instead of
  // failing.
  EXPECT_EQ(config_value(kName), std::optional<std::string>("plain"));
}

TEST_F(ConfigValue, UnreadableFileIsFatalWithItsReason) {
  ::setenv(kFileName, "/nonexistent/relay-secret", 1);
  // EXPECT_EXIT runs the call in a child process. The message ends with the system's description
  // and "(os error N)", and a directory fails the same way as a missing file.
  EXPECT_EXIT(config_value(kName), ::testing::ExitedWithCode(101),
              "^failed to read RELAY_TEST_CONFIG_VALUE_FILE from /nonexistent/relay-secret: No "
              "such file or directory \\(os error 2\\)\n$");
  ::setenv(kFileName, "/tmp", 1);
  EXPECT_EXIT(config_value(kName), ::testing::ExitedWithCode(101),
              "^failed to read RELAY_TEST_CONFIG_VALUE_FILE from /tmp: Is a directory "
              "\\(os error 21\\)\n$");
}

TEST_F(ConfigValue, NonUtf8FileIsFatal) {
  const std::string path = files_.write("secret\xFF\n");
  ::setenv(kFileName, path.c_str(), 1);
  // File content that is not UTF-8 is fatal, unlike a plain variable that is not UTF-8, which only
  // gives nothing.
  EXPECT_EXIT(config_value(kName), ::testing::ExitedWithCode(101),
              "^failed to read RELAY_TEST_CONFIG_VALUE_FILE from " + path +
                  ": stream did not contain valid UTF-8\n$");
}

}  // namespace
}  // namespace relay
