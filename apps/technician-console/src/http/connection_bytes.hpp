// How many bytes the connections of a request brought in, read as the library closes them.
#pragma once

#include <curl/curl.h>

#include <cstdint>

namespace console {

// The most bytes any one connection had received when it was closed, since the last reset.
struct ClosedConnectionBytes {
  std::uint64_t most_received = 0;
};

// Makes `handle` close its sockets through a callback that notes in `bytes` what each TCP
// connection received, as the system counts it; other sockets are closed without a note.
// `bytes` must outlive the handle. Error: the library's code for the option it refused.
[[nodiscard]] CURLcode note_closed_connection_bytes(CURL* handle, ClosedConnectionBytes* bytes);

}  // namespace console
