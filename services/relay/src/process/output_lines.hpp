// Printing whole lines on standard output, each written out at once.
#pragma once

#include <string_view>

namespace relay {

// Writes `line` and a line feed to standard output, unbuffered, so that a reader on a pipe sees
// it at once. A write error (a closed pipe included) is fatal.
void print_line(std::string_view line);

}  // namespace relay
