// The console's failure value: a message over the chain of texts that caused it.
#include "util/error.hpp"

#include <utility>

namespace console {

Error make_error(std::string message, std::vector<std::string> causes) {
  return Error{std::move(message), std::move(causes)};
}

Error with_context(Error inner, std::string message) {
  Error outer{std::move(message), {}};
  outer.causes.reserve(inner.causes.size() + 1);
  outer.causes.push_back(std::move(inner.message));
  for (std::string& cause : inner.causes) outer.causes.push_back(std::move(cause));
  return outer;
}

}  // namespace console
