// The console's failure value: a message over the chain of texts that caused it.
#pragma once

#include <string>
#include <vector>

#include <tl/expected.hpp>

namespace console {

struct Error {
  std::string message;
  std::vector<std::string> causes;  // outermost first: causes[0] caused `message`

  friend bool operator==(const Error&, const Error&) = default;
};

template <class T>
using Result = tl::expected<T, Error>;

// An error with `message` and the given causes, outermost first.
[[nodiscard]] Error make_error(std::string message, std::vector<std::string> causes = {});

// Puts `message` over `inner`: inner's message becomes the first cause, its causes follow.
[[nodiscard]] Error with_context(Error inner, std::string message);

// `result` unchanged on success; otherwise its error with `message` put over it.
template <class T>
[[nodiscard]] Result<T> with_context(Result<T> result, std::string message) {
  if (!result) return tl::unexpected(with_context(std::move(result.error()), std::move(message)));
  return result;
}

}  // namespace console
