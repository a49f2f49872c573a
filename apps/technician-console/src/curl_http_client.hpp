// The console's real HTTP client, on libcurl.
#pragma once

#include <memory>

#include "error.hpp"
#include "http_client.hpp"

namespace console {

// A client that follows redirects, uses the proxy environment variables and the default TLS
// settings, never retries and adds no header of its own beyond the content type of a JSON body.
// Only http and https URLs are used. Error: the library's reason when it cannot be set up.
[[nodiscard]] Result<std::unique_ptr<HttpClient>> make_curl_http_client(HttpLimits limits);

}  // namespace console
