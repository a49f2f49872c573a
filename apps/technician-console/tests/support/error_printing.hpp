// Readable test failure output for the console's errors.
#pragma once

#include <ostream>
#include <string>

#include "util/error.hpp"

namespace console {

// Prints the message and each cause, outermost first. Internal linkage keeps it private to each
// test file that includes it.
[[maybe_unused]] static void PrintTo(const Error& error, std::ostream* out) {
  *out << '"' << error.message << '"';
  for (const std::string& cause : error.causes) *out << " <- \"" << cause << '"';
}

}  // namespace console
