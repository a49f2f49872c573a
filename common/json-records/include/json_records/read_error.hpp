// A failed reading: its message and the line and column at which it was found.
#pragma once

#include <cstddef>
#include <string>

#include <tl/expected.hpp>

namespace jsonrec {

struct ReadError {
  std::string message;
  std::size_t line = 1;    // 1 plus the line feeds before the error's point
  std::size_t column = 0;  // bytes from the start of that line up to the point

  // "{message} at line {line} column {column}"
  std::string display() const;

  friend bool operator==(const ReadError&, const ReadError&) = default;
};

template <class T>
using ReadResult = tl::expected<T, ReadError>;

}  // namespace jsonrec
