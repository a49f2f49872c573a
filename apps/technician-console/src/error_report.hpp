// The text the console writes on the standard error stream for a failed run.
#pragma once

#include <string>

#include "util/error.hpp"

namespace console {

// "Error: {message}\n", then, when there are causes, "\nCaused by:\n" and one line per cause,
// outermost first. A single cause is indented by four blanks; several are numbered from 0, the
// number right-aligned in five characters and followed by ": ". A cause's further lines are
// indented to line up with its first (four blanks for a single cause, seven for several), and so
// are the message's (seven blanks). Every text is escaped as printable_keeping_line_feeds does.
[[nodiscard]] std::string format_error_report(const Error& error);

}  // namespace console
