// The console's real HTTP client, on libcurl.
#include "curl_http_client.hpp"

#include <curl/curl.h>

#include <cctype>
#include <chrono>
#include <cstddef>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace console {
namespace {

using Clock = std::chrono::steady_clock;

constexpr long kMaxRedirects = 10;

// What the callbacks learn during one transfer. A reply's head is final once its blank line
// arrives and it is neither an interim 1xx nor a redirect that will be followed.
struct Transfer {
  HttpLimits limits;
  Clock::time_point started = Clock::now();
  std::optional<Clock::time_point> head_done;
  long status = 0;
  bool saw_location = false;  // in the head being read
  bool rejected = false;      // final head with a 4xx or 5xx status: the body is not read
  bool timed_out = false;
  std::string body;
};

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
  }
  return true;
}

// Ends the head of the reply just read; returns false to stop a rejected transfer at once.
bool on_head_end(Transfer& transfer, long status) {
  bool interim = status >= 100 && status < 200;
  bool followed = status >= 300 && status < 400 && transfer.saw_location;
  if (interim || followed) return true;
  transfer.head_done = Clock::now();
  transfer.status = status;
  transfer.rejected = status >= 400 && status <= 599;
  return !transfer.rejected;
}

struct HeaderContext {
  CURL* handle;
  Transfer* transfer;
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& context = *static_cast<HeaderContext*>(user);
  Transfer& transfer = *context.transfer;
  std::string_view line(data, size * count);
  if (transfer.head_done) return line.size();  // trailers
  if (starts_with_ignoring_case(line, "http/")) transfer.saw_location = false;
  if (starts_with_ignoring_case(line, "location:")) transfer.saw_location = true;
  if (line == "\r\n" || line == "\n") {
    long status = 0;
    curl_easy_getinfo(context.handle, CURLINFO_RESPONSE_CODE, &status);
    if (!on_head_end(transfer, status)) return 0;
  }
  return line.size();
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  static_cast<Transfer*>(user)->body.append(data, size * count);
  return size * count;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(user);
  Clock::time_point deadline = transfer.head_done ? *transfer.head_done + transfer.limits.body
                                                  : transfer.started + transfer.limits.head;
  if (Clock::now() < deadline) return 0;
  transfer.timed_out = true;
  return 1;
}

struct UrlHandle {
  CURLU* url = curl_url();
  ~UrlHandle() { curl_url_cleanup(url); }
};

struct HeaderList {
  curl_slist* list = nullptr;
  ~HeaderList() { curl_slist_free_all(list); }
};

// Parses `url` strictly (a scheme is required); error: "builder error" over the reason. Ids go
// into URLs as typed, so a blank in one is sent percent-encoded rather than refused.
Result<void> parse_url(UrlHandle& handle, const std::string& url) {
  if (handle.url == nullptr) return tl::unexpected(make_error("builder error", {"out of memory"}));
  CURLUcode code =
      curl_url_set(handle.url, CURLUPART_URL, url.c_str(), CURLU_ALLOW_SPACE | CURLU_URLENCODE);
  if (code != CURLUE_OK) {
    return tl::unexpected(make_error("builder error", {curl_url_strerror(code)}));
  }
  char* scheme = nullptr;
  code = curl_url_get(handle.url, CURLUPART_SCHEME, &scheme, 0);
  bool web = code == CURLUE_OK && (std::strcmp(scheme, "http") == 0 ||
                                   std::strcmp(scheme, "https") == 0);
  curl_free(scheme);
  if (!web) return tl::unexpected(make_error("builder error", {"URL scheme is not allowed"}));
  return {};
}

// The reasons for a failed transfer: the library's detail for this transfer (which already
// names the kind of failure) or, without one, its text for `code`; and for a failed connect the
// operating system's error, which the detail leaves out. (The recorded system error survives
// from earlier transfers, so it is only trusted where this transfer must have set it.)
std::vector<std::string> failure_reasons(CURL* handle, CURLcode code, const char* detail) {
  std::vector<std::string> reasons{detail[0] != '\0' ? detail : curl_easy_strerror(code)};
  long os_errno = 0;
  if (code == CURLE_COULDNT_CONNECT &&
      curl_easy_getinfo(handle, CURLINFO_OS_ERRNO, &os_errno) == CURLE_OK && os_errno != 0) {
    reasons.push_back(os_error_text(static_cast<int>(os_errno)));
  }
  return reasons;
}

// Options that hold for every request of the run. Error: the first option the library refuses.
Result<void> apply_defaults(CURL* handle, HttpLimits limits, char* error_detail) {
  auto limits_ms = [](std::chrono::milliseconds d) { return static_cast<long>(d.count()); };
  CURLcode codes[] = {
      curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L),
      curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L),
      curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects),
      curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https"),
      curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"),
      curl_easy_setopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L),
      // The progress callback enforces the two limits; these make the library wake up for them.
      curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, limits_ms(limits.head)),
      curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, limits_ms(limits.head + limits.body)),
      curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L),
      curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &on_progress),
      curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &on_header),
      curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &on_body),
      curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_detail),
  };
  for (CURLcode code : codes) {
    if (code != CURLE_OK) return tl::unexpected(make_error(curl_easy_strerror(code)));
  }
  return {};
}

class CurlHttpClient final : public HttpClient {
 public:
  CurlHttpClient(CURL* handle, HttpLimits limits) : handle_(handle), limits_(limits) {}
  ~CurlHttpClient() override { curl_easy_cleanup(handle_); }
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  // Sets the options that hold for every request; see apply_defaults.
  [[nodiscard]] Result<void> configure() { return apply_defaults(handle_, limits_, error_detail_); }

  Result<HttpReply> send(const HttpRequest& request) override;

 private:
  Result<HttpReply> finish(const HttpRequest& request, CURLcode code, Transfer& transfer);

  CURL* handle_;  // owned; keeps the connections of the run
  HttpLimits limits_;
  char error_detail_[CURL_ERROR_SIZE] = {};
};

Result<HttpReply> CurlHttpClient::send(const HttpRequest& request) {
  UrlHandle url;
  if (auto parsed = parse_url(url, request.url); !parsed) return tl::unexpected(parsed.error());

  Transfer transfer;
  transfer.limits = limits_;
  HeaderContext header_context{handle_, &transfer};
  HeaderList headers;
  curl_easy_setopt(handle_, CURLOPT_CURLU, url.url);
  if (request.method == HttpMethod::post) {
    headers.list = curl_slist_append(headers.list, "Content-Type: application/json");
    // No "Expect: 100-continue": a server that ignores it would stall large bodies.
    headers.list = curl_slist_append(headers.list, "Expect:");
    curl_easy_setopt(handle_, CURLOPT_POSTFIELDS, request.json_body.data());
    curl_easy_setopt(handle_, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.json_body.size()));
  } else {
    curl_easy_setopt(handle_, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers.list);
  curl_easy_setopt(handle_, CURLOPT_HEADERDATA, &header_context);
  curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(handle_, CURLOPT_XFERINFODATA, &transfer);
  error_detail_[0] = '\0';
  CURLcode code = curl_easy_perform(handle_);
  curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(handle_, CURLOPT_CURLU, nullptr);
  return finish(request, code, transfer);
}

Result<HttpReply> CurlHttpClient::finish(const HttpRequest& request, CURLcode code,
                                         Transfer& transfer) {
  bool timed_out = transfer.timed_out || code == CURLE_OPERATION_TIMEDOUT;
  if (transfer.rejected) {
    return HttpReply{request.url, transfer.status,
                     tl::unexpected(make_error("the body of a rejected reply is not read"))};
  }
  if (code == CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
    return HttpReply{request.url, status, std::move(transfer.body)};
  }
  if (!transfer.head_done) {
    std::vector<std::string> reasons = timed_out ? std::vector<std::string>{"operation timed out"}
                                                 : failure_reasons(handle_, code, error_detail_);
    return tl::unexpected(
        make_error("error sending request for url (" + request.url + ")", std::move(reasons)));
  }
  Error body_error = timed_out ? make_error("operation timed out")
                               : make_error("request or response body error",
                                            failure_reasons(handle_, code, error_detail_));
  return HttpReply{request.url, transfer.status,
                   tl::unexpected(with_context(std::move(body_error),
                                               "error decoding response body"))};
}

}  // namespace

Result<std::unique_ptr<HttpClient>> make_curl_http_client(HttpLimits limits) {
  // Only the first call initialises; the library stays up until the process ends.
  static const CURLcode global_code = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (global_code != CURLE_OK) return tl::unexpected(make_error(curl_easy_strerror(global_code)));
  CURL* handle = curl_easy_init();
  if (handle == nullptr) return tl::unexpected(make_error("could not create a transfer handle"));
  auto client = std::make_unique<CurlHttpClient>(handle, limits);
  if (auto applied = client->configure(); !applied) return tl::unexpected(applied.error());
  return std::unique_ptr<HttpClient>(std::move(client));
}

}  // namespace console
