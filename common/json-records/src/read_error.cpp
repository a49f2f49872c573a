// The display text of a reading error.
#include "json_records/read_error.hpp"

namespace jsonrec {

std::string ReadError::display() const {
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

}  // namespace jsonrec
