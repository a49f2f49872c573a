// Reading a signal payload file as UTF-8 text.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "error.hpp"

namespace console {

// True when `bytes` are well-formed UTF-8 (no overlong forms, no surrogates, nothing above
// U+10FFFF).
[[nodiscard]] bool is_valid_utf8(std::string_view bytes);

// The whole content of the file at `path`, unchanged (a byte-order mark stays). Errors: the
// operating system's reason when the file cannot be read; "stream did not contain valid UTF-8"
// when its bytes are not UTF-8 text.
[[nodiscard]] Result<std::string> read_payload_file(const std::filesystem::path& path);

}  // namespace console
