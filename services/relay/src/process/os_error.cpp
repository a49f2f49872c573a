// The one form in which the relay reports an operating-system error.
#include "process/os_error.hpp"

#include <cstring>

namespace relay {

std::string os_error_text(int error_number) {
  return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) +
         ")";
}

}  // namespace relay
