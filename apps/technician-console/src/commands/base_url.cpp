// Base URLs as the user typed them, made ready for a route to be appended.
#include "commands/base_url.hpp"

namespace console {

std::string trim_base_url(std::string_view base) {
  while (!base.empty() && base.back() == '/') base.remove_suffix(1);
  return std::string(base);
}

}  // namespace console
