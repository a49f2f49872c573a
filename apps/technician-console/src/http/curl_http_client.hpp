// The console's real HTTP client, on libcurl.
#pragma once

#include <memory>

#include "http/http_client.hpp"
#include "util/error.hpp"

namespace console {

// A client that uses the proxy environment variables and the default TLS settings, never
// retries and adds no header of its own beyond the content type of a JSON body. It sends the URL
// as typed but for blanks, which go out as "%20". It follows at most 10 redirects, to http and
// https URLs only, all within the one head limit: 301, 302 and 303 as a GET without body or
// content type, 307 and 308 as the same request. Only a reply's first Location counts, and a
// blank one makes the reply final. A reply body that does not fit in memory fails
// like a broken connection. Error: the library's reason when it cannot be set up.
[[nodiscard]] Result<std::unique_ptr<HttpClient>> make_curl_http_client(HttpLimits limits);

}  // namespace console
