// Reading configuration values from the environment, with their _FILE forms.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace relay {

// The value of configuration variable `name`, read afresh at every call (nothing is cached):
// - when NAME_FILE is set (and valid UTF-8), the text of the file it names, less trailing
//   Unicode White_Space; a file that cannot be read as UTF-8 text is fatal:
//   "failed to read {NAME_FILE} from {path}: {system description}";
// - otherwise NAME exactly as set (no trimming; empty stays empty);
// - nothing when NAME is unset or not valid UTF-8.
std::optional<std::string> config_value(std::string_view name);

// The plain environment variable `name` exactly as set; nothing when it is unset or not valid
// UTF-8. No file form.
std::optional<std::string> environment_value(std::string_view name);

}  // namespace relay
