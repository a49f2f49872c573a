// Turning the text of an option into its typed value.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>

#include <tl/expected.hpp>

#include "cli/cli_declaration.hpp"

namespace console {

// A typed option value; the alternative follows the option's ValueType.
using OptionValue = std::variant<std::string, std::uint64_t, std::int32_t, std::filesystem::path>;

// Decimal digits after an optional '+'. Error: the reason, e.g.
// "invalid digit found in string" or "number too large to fit in target type".
[[nodiscard]] tl::expected<std::uint64_t, std::string> parse_unsigned64(std::string_view text);

// Decimal digits after an optional '+' or '-', read as signed 64-bit and then held
// to -2147483648..2147483647. Error: the reason; out of range it names the range.
[[nodiscard]] tl::expected<std::int32_t, std::string> parse_signed32(std::string_view text);

// `text` with every ill-formed UTF-8 sequence replaced by U+FFFD, for messages.
[[nodiscard]] std::string printable_text(std::string_view text);

// The value of `text` as `type`. Error: the reason it is not one.
[[nodiscard]] tl::expected<OptionValue, std::string> parse_option_value(ValueType type,
                                                                        std::string_view text);

}  // namespace console
