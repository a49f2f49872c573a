// Random JSON texts for differential tests: valid documents that use every number form, escape,
// raw UTF-8, repeated and out-of-order keys, white space and deep nesting, and malformed ones
// made from them by small mutations. A fixed seed gives the same texts on every run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace jsonrec_test {

class JsonTextGenerator {
 public:
  explicit JsonTextGenerator(std::uint64_t seed) : rng_(seed) {}

  // One valid JSON value; arrays and objects nest at most `max_depth` deep.
  std::string document(int max_depth);
  // `text` changed at one random place: a byte removed, inserted or replaced, or cut short.
  std::string mutated(const std::string& text);

 private:
  std::size_t below(std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng_);
  }
  void value(std::string& out, int depth_left);
  void number(std::string& out);
  void string(std::string& out);
  void key(std::string& out);
  void blank(std::string& out);

  std::mt19937_64 rng_;
};

}  // namespace jsonrec_test
