// The messages with one argument that the signal subcommands put over a failed local step.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "util/error.hpp"

namespace console {

namespace detail {

// `result` unchanged on success; otherwise its error under `prefix` followed by `argument`.
// The message is built only for a failure.
template <class T>
[[nodiscard]] Result<T> wrap_with(Result<T> result, std::string_view prefix,
                                  std::string_view argument) {
  if (result) return result;
  std::string message;
  message.append(prefix).append(argument);
  return tl::unexpected(with_context(std::move(result.error()), std::move(message)));
}

}  // namespace detail

// "failed to read signal payload file {path}", the path as written after '@'.
template <class T>
[[nodiscard]] Result<T> wrap_payload_file_error(Result<T> result, std::string_view path) {
  return detail::wrap_with(std::move(result), "failed to read signal payload file ", path);
}

// "failed to create save directory {directory}".
template <class T>
[[nodiscard]] Result<T> wrap_save_directory_error(Result<T> result, std::string_view directory) {
  return detail::wrap_with(std::move(result), "failed to create save directory ", directory);
}

// "failed to write frame {file path}".
template <class T>
[[nodiscard]] Result<T> wrap_frame_write_error(Result<T> result, std::string_view path) {
  return detail::wrap_with(std::move(result), "failed to write frame ", path);
}

}  // namespace console
