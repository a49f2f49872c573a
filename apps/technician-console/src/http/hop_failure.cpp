// The reasons the libcurl client gives for a request that failed on the way.
#include "http/hop_failure.hpp"

#include "http/http_client.hpp"
#include "http/proxy_settings.hpp"
#include "util/os_error.hpp"

namespace console {

std::vector<std::string> failure_reasons(CURL* handle, CURLcode code, const char* detail,
                                         std::string_view proxy) {
  std::vector<std::string> reasons{
      hiding_proxy_password(detail[0] != '\0' ? detail : curl_easy_strerror(code), proxy)};
  long os_errno = 0;
  if (code == CURLE_COULDNT_CONNECT &&
      curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &os_errno) == CURLE_OK && os_errno != 0) {
    reasons.push_back(os_error_text(static_cast<int>(os_errno)));
  }
  return reasons;
}

std::vector<std::string> send_failure_reasons(CURL* handle, const HopFailure& failure) {
  if (failure.timed_out) return {std::string(kTimedOut)};
  // An allocation of the client's own that failed is a lack of memory, whatever had arrived.
  if (failure.out_of_memory) return {std::string(kOutOfMemory)};
  if (failure.detail[0] == '\0' && failure.head_bytes > CURL_MAX_HTTP_HEADER) {
    return {std::string(kHeadTooLarge)};
  }
  return failure_reasons(handle, failure.code, failure.detail, failure.proxy);
}

}  // namespace console
