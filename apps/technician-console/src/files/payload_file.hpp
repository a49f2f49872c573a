// Reading a signal payload file as UTF-8 text.
#pragma once

#include <filesystem>
#include <string>

#include "util/error.hpp"

namespace console {

// The whole content of the file at `path`, unchanged (a byte-order mark stays). Errors: the
// operating system's reason when the file cannot be read; "stream did not contain valid UTF-8"
// when its bytes are not UTF-8 text.
[[nodiscard]] Result<std::string> read_payload_file(const std::filesystem::path& path);

}  // namespace console
