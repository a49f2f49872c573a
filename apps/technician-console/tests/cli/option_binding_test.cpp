/*
 * Checks bind_option, which ties an option name to a member pointer of a struct, and the two uses
 * of the resulting OptionList. declare_options derives each option's declaration from the member's
 * type. read_options fills a struct from SubcommandMatches through a MatchReader that records the
 * first error. Reading goes on past a failure, so the struct can come back partly filled.
 */
#include "cli/option_binding.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace console {
namespace {

// One field of each kind an option can fill.
struct Sample {
  std::string name;
  std::filesystem::path folder;
  std::uint64_t count = 0;
  std::int32_t offset = 0;
  std::optional<std::string> note;
  std::string mode;
  bool operator==(const Sample&) const = default;
};

// Built once in a function-local static, and every test here reads that same list.
const OptionList<Sample>& sample_options() {
  static const OptionList<Sample> options{
      bind_option("name", &Sample::name),   bind_option("folder", &Sample::folder),
      bind_option("count", &Sample::count), bind_option("offset", &Sample::offset),
      bind_option("note", &Sample::note),   bind_option("mode", &Sample::mode, "fast"),
  };
  return options;
}

TEST(OptionBinding, TheFieldGivesTheValueTypeAndOptionalOrDefaultTheNeed) {
  struct Expected {
    std::string long_name;
    ValueType type;
    bool required;
    std::optional<std::string_view> default_text;
  };
  // The member type picks the value type. A std::optional member makes the option optional, and a
  // third argument to bind_option gives a default, which also makes it optional. Declarations keep
  // the binding order.
  const Expected expected[] = {
      {"name", ValueType::kText, true, std::nullopt},
      {"folder", ValueType::kPath, true, std::nullopt},
      {"count", ValueType::kUnsigned64, true, std::nullopt},
      {"offset", ValueType::kSigned32, true, std::nullopt},
      {"note", ValueType::kText, false, std::nullopt},
      {"mode", ValueType::kText, false, "fast"},
  };
  const std::vector<OptionDecl> declared = declare_options(sample_options());
  ASSERT_EQ(declared.size(), std::size(expected));
  for (std::size_t i = 0; i < declared.size(); ++i) {
    SCOPED_TRACE(expected[i].long_name);
    EXPECT_EQ(declared[i].long_name, expected[i].long_name);
    EXPECT_EQ(declared[i].type, expected[i].type);
    EXPECT_EQ(declared[i].required, expected[i].required);
    EXPECT_EQ(declared[i].default_text, expected[i].default_text);
  }
}

TEST(OptionBinding, ReadingStoresEachValueInItsOwnField) {
  SubcommandMatches matches{"sample",
                            {{"name", std::string("n")},
                             {"folder", std::filesystem::path("/tmp/f")},
                             {"count", std::uint64_t{18446744073709551615u}},
                             {"offset", std::int32_t{-7}},
                             {"note", std::string("")},
                             {"mode", std::string("slow")}}};
  // An empty error means no problem has been seen yet.
  MatchReader reader{matches, std::nullopt};
  const Sample read = read_options(sample_options(), reader);
  EXPECT_EQ(reader.error, std::nullopt);
  // An empty note is still present, so the optional holds an empty string instead of nullopt.
  EXPECT_EQ(read, (Sample{"n", "/tmp/f", 18446744073709551615u, -7, "", "slow"}));
}

TEST(OptionBinding, AnAbsentOptionalStaysAbsentAndTheFirstMissingFieldIsNoted) {
  // count holds text, so it cannot fill the unsigned field, and folder is absent altogether.
  SubcommandMatches matches{"sample",
                            {{"name", std::string("n")},
                             {"count", std::string("not a number")},
                             {"mode", std::string("m")}}};
  MatchReader reader{matches, std::nullopt};
  const Sample read = read_options(sample_options(), reader);
  // Only the first problem in binding order is kept: folder comes before count, so count's
  // mismatch goes unreported.
  EXPECT_EQ(reader.error, "the following required argument was not provided: folder");
  // Fields that could not be read keep their initial values, while later fields such as mode are
  // still read.
  EXPECT_EQ(read, (Sample{"n", "", 0, 0, std::nullopt, "m"}));
}

}  // namespace
}  // namespace console
