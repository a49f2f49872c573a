// Captures what a call writes on the standard output stream (file descriptor 1).
#include "support/stdout_capture.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

namespace console_test {

std::string capture_stdout(const std::function<void()>& call) {
  // Flushing first keeps output already buffered from landing in the capture file.
  std::fflush(stdout);
  std::FILE* file = std::tmpfile();
  const int saved = dup(STDOUT_FILENO);
  // On any setup failure the test is failed, whatever was opened is closed, and an empty string is
  // returned.
  if (file == nullptr || saved < 0 || dup2(fileno(file), STDOUT_FILENO) < 0) {
    ADD_FAILURE() << "cannot redirect the standard output stream";
    if (file != nullptr) std::fclose(file);
    if (saved >= 0) close(saved);
    return {};
  }
  call();
  // This flush pushes the call's buffered writes into the file before descriptor 1 is restored.
  std::fflush(stdout);
  dup2(saved, STDOUT_FILENO);
  close(saved);

  std::string written;
  // The writes left the shared file position at the end, so it is rewound before reading.
  std::rewind(file);
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) {
    written.append(buffer, n);
  }
  std::fclose(file);
  return written;
}

}  // namespace console_test
