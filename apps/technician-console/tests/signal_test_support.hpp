// Test helpers for the signal subcommands: a run that keeps both the result and what it printed,
// a scratch directory, scoped environment variables and a readable form of errors.
#pragma once

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "error.hpp"
#include "stdout_capture.hpp"

namespace console {

// Readable failure output for errors; internal linkage keeps it private to each test file.
[[maybe_unused]] static void PrintTo(const Error& error, std::ostream* out) {
  *out << '"' << error.message << '"';
  for (const std::string& cause : error.causes) *out << " <- \"" << cause << '"';
}

}  // namespace console

namespace console_test {
namespace {

struct Run {
  console::Result<void> result;
  std::string output;  // everything the call wrote to the standard output stream
};

// Runs a handler call, keeping its result and its output apart from the test's own.
template <class Call>
Run run_capturing(Call&& call) {
  Run run;
  run.output = capture_stdout([&] { run.result = call(); });
  return run;
}

// A fresh empty directory, removed with everything in it at the end of the test.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = ::testing::TempDir() + "signal_scratch_XXXXXX";
    const char* made = ::mkdtemp(pattern.data());
    EXPECT_NE(made, nullptr);
    path_ = pattern;
  }
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Sets an environment variable for one scope and restores it afterwards.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedEnvironment() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Keeps requests to the local fake server off any proxy the environment names.
struct LocalTrafficOnly {
  ScopedEnvironment no_proxy{"no_proxy", "127.0.0.1,localhost"};
  ScopedEnvironment no_proxy_upper{"NO_PROXY", "127.0.0.1,localhost"};
};

inline std::string file_content(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

}  // namespace
}  // namespace console_test
