// The description of a reply status that counts as a failed request.
#pragma once

#include <string>

namespace relay {

// "HTTP status client error ({code} {reason}) for url ({url})" for 400..499 and "HTTP status
// server error (...)" for 500..599; the reason is left out for an unregistered status.
// REQUIRES: 400 <= status <= 599.
[[nodiscard]] std::string status_error(long status, const std::string& url);

}  // namespace relay
