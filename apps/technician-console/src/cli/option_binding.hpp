// A subcommand's options bound to the fields of its options record, so that one list both
// declares the options and reads the parsed values back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "cli/cli_declaration.hpp"
#include "cli/cli_matches.hpp"

namespace console {

// One option and how its parsed value is stored into its field of an `Options` record.
template <class Options>
struct BoundOption {
  OptionDecl declaration;
  std::function<void(MatchReader&, std::string_view id, Options&)> store;
};

// A subcommand's options in declared order.
template <class Options>
using OptionList = std::vector<BoundOption<Options>>;

namespace detail {

template <class Field>
struct FieldValue {
  using type = Field;
  static constexpr bool optional = false;
};
template <class Value>
struct FieldValue<std::optional<Value>> {
  using type = Value;
  static constexpr bool optional = true;
};

// The option value type whose parsed alternative is `Value`.
template <class Value>
constexpr ValueType value_type_of() {
  if constexpr (std::is_same_v<Value, std::string>) {
    return ValueType::kText;
  } else if constexpr (std::is_same_v<Value, std::filesystem::path>) {
    return ValueType::kPath;
  } else if constexpr (std::is_same_v<Value, std::uint64_t>) {
    return ValueType::kUnsigned64;
  } else {
    static_assert(std::is_same_v<Value, std::int32_t>, "no option value type holds this field");
    return ValueType::kSigned32;
  }
}

}  // namespace detail

// The option `id` ("--{id with '-' for '_'}", value name `id` in capitals) bound to `field`,
// whose type gives the option's value type: std::string text, std::filesystem::path a path,
// std::uint64_t and std::int32_t numbers. A std::optional field makes the option optional (it
// stays absent when not given); otherwise it is required, or with `default_text` takes that
// text when not given. `default_text` must live as long as the process.
template <class Options, class Field>
[[nodiscard]] BoundOption<Options> bind_option(
    std::string_view id, Field Options::*field,
    std::optional<std::string_view> default_text = std::nullopt) {
  using Value = typename detail::FieldValue<Field>::type;
  constexpr bool kOptional = detail::FieldValue<Field>::optional;
  const OptionNeed need = kOptional      ? OptionNeed::kOptional
                          : default_text ? OptionNeed::kDefault
                                         : OptionNeed::kRequired;
  auto store = [field](MatchReader& reader, std::string_view option_id, Options& options) {
    if constexpr (kOptional) {
      options.*field = reader.optional<Value>(option_id);
    } else {
      options.*field = reader.required<Value>(option_id);
    }
  };
  return {make_option(id, detail::value_type_of<Value>(), need, default_text), std::move(store)};
}

// The declarations of `options`, in order.
template <class Options>
[[nodiscard]] std::vector<OptionDecl> declare_options(const OptionList<Options>& options) {
  std::vector<OptionDecl> declared;
  declared.reserve(options.size());
  for (const BoundOption<Options>& option : options) declared.push_back(option.declaration);
  return declared;
}

// The record that one subcommand's matches describe, its fields filled in declared order; a
// missing field is left empty and noted in `reader` (the first only).
template <class Options>
[[nodiscard]] Options read_options(const OptionList<Options>& options, MatchReader& reader) {
  Options record{};
  for (const BoundOption<Options>& option : options) {
    option.store(reader, option.declaration.id, record);
  }
  return record;
}

}  // namespace console
