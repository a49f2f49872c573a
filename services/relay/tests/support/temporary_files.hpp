// Temporary files with given content, removed when their owner goes.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace relay {

// Owns the files it writes and removes them on destruction.
class TemporaryFiles {
 public:
  TemporaryFiles() = default;
  ~TemporaryFiles() {
    for (const std::string& path : paths_) std::remove(path.c_str());
  }
  TemporaryFiles(const TemporaryFiles&) = delete;
  TemporaryFiles& operator=(const TemporaryFiles&) = delete;

  // A new file under /tmp holding exactly `content`; its path. A file that cannot be made or
  // written fails the test.
  std::string write(const std::string& content) {
    char path[] = "/tmp/relay_test_file_XXXXXX";
    const int fd = ::mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
    ::close(fd);
    paths_.emplace_back(path);
    return path;
  }

 private:
  std::vector<std::string> paths_;
};

}  // namespace relay
