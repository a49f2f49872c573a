// Captures what a call writes on the standard output stream (file descriptor 1).
#pragma once

#include <functional>
#include <string>

namespace console_test {

// Runs `call` with the standard output stream sent to a temporary file and returns what it wrote.
// Keep test assertions outside `call`: the test framework writes to the same stream.
std::string capture_stdout(const std::function<void()>& call);

}  // namespace console_test
