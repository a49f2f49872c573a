// Which replies the console's HTTP client follows, and what the follow-up request is.
#pragma once

#include "http/http_client.hpp"

namespace console {

// At most this many redirects are followed for one request.
inline constexpr int kMaxRedirects = 10;

// True for the statuses that are followed when the reply names a Location: 301, 302, 303, 307
// and 308. Any other status, 3xx included, is the final reply, and so is one of these whose
// first Location field is blank after trimming blanks, tabs, CR and LF.
[[nodiscard]] bool is_followed_redirect(long status);

// The method of the request that follows a `status` redirect of a `method` request: 301, 302
// and 303 turn it into a GET (sent without body or content type); 307 and 308 keep it, body and
// content type included.
[[nodiscard]] HttpMethod follow_up_method(long status, HttpMethod method);

}  // namespace console
