// Result lines on the standard output stream, and the one way the console ends early.
#pragma once

#include <string_view>

namespace console {

// Makes writes into a closed pipe fail with EPIPE instead of killing the process silently.
// Call once at start, before any output.
void ignore_broken_pipe_signal();

// Writes `text` and a line feed to the standard output stream and flushes it, so lines already
// printed stay printed when a later step fails. When the write fails, the process ends at once
// with status 101 after writing "failed printing to stdout: {system error}" to standard error.
void print_line(std::string_view text);

}  // namespace console
