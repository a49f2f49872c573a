// Which replies the console's HTTP client follows, and what the follow-up request is.
#include "http/redirects.hpp"

namespace console {

bool is_followed_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

HttpMethod follow_up_method(long status, HttpMethod method) {
  return status == 307 || status == 308 ? method : HttpMethod::kGet;
}

}  // namespace console
