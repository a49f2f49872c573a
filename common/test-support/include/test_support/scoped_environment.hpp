// Environment variables set or unset for the life of one object, then put back as they were;
// shared by the tests of both programs.
#pragma once

#include <stdlib.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test_support {

// Sets (a value) or unsets (nothing) each variable in order for the life of the object; the
// destructor puts every one back as it was before, in reverse order, so a variable named twice
// ends as it started.
class ScopedEnvironment {
 public:
  using Settings = std::vector<std::pair<std::string, std::optional<std::string>>>;

  explicit ScopedEnvironment(const Settings& settings) {
    for (const auto& [name, value] : settings) {
      const char* old = ::getenv(name.c_str());
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      apply(name, value);
    }
  }
  ~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) apply(it->first, it->second);
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  static void apply(const std::string& name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }

  Settings saved_;
};

// Both spellings of the proxy exemption set to the local host, so that requests to a fake server
// on 127.0.0.1 never go through a proxy the surrounding environment names.
inline ScopedEnvironment::Settings local_traffic_only() {
  return {{"no_proxy", "127.0.0.1,localhost"}, {"NO_PROXY", "127.0.0.1,localhost"}};
}

}  // namespace test_support
