// A free value held as its compact written text instead of a tree: what reading the value and
// writing it compact gives (keys in ascending byte order, the last of a repeated key, escapes and
// numbers in their written forms), read straight from the text in one pass.
#pragma once

#include <string>

namespace jsonrec {

struct CompactJson {
  std::string text = "null";  // one value in the compact layout

  friend bool operator==(const CompactJson&, const CompactJson&) = default;
};

}  // namespace jsonrec
