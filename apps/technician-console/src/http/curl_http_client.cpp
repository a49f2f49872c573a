// The console's real HTTP client, on libcurl.
#include "http/curl_http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "http/connection_bytes.hpp"
#include "http/hop_failure.hpp"
#include "http/redirects.hpp"
#include "http/request_url.hpp"
#include "util/ascii_case.hpp"

namespace console {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::string_view kBodyError = "request or response body error";

// What the callbacks learn during one request, across its redirects. A reply's head is final
// once its blank line arrives and it is neither an interim 1xx nor a redirect to follow.
// The callbacks are called from C: they never throw, and note failures here instead.
struct Transfer {
  HttpLimits limits;
  Clock::time_point started = Clock::now();  // of the first hop: `head` covers the whole chain
  std::optional<Clock::time_point> head_done;
  long status = 0;
  std::string proxy;                    // of the current hop; empty for a direct one
  std::optional<std::string> location;  // the first Location of the head being read, trimmed
  bool in_head = false;                 // a status line came, and the blank line after it not yet
  bool redirected = false;              // the hop ended in a redirect to `location`
  bool rejected = false;                // final head with a 4xx or 5xx status: body not read
  bool timed_out = false;
  bool out_of_memory = false;
  std::uint64_t head_line_bytes = 0;  // of the complete head lines of the current hop
  std::string body;

  // Forgets what the last hop learnt; the start of the chain stays.
  void start_next_hop() {
    location.reset();
    in_head = false;
    redirected = false;
    head_line_bytes = 0;
  }
};

std::string_view trim_header_value(std::string_view value) {
  const std::string_view blanks = " \t\r\n";
  const std::size_t first = value.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return value.substr(first, value.find_last_not_of(blanks) - first + 1);
}

// Ends the head of the reply just read; returns false to stop the transfer there: after a
// rejected status, or a redirect, whose body is of no use.
bool on_head_end(Transfer& transfer, long status) {
  if (status >= 100 && status < 200) return true;
  // A blank Location names no target: the reply is final, as the relay's callbacks read it.
  if (is_followed_redirect(status) && transfer.location && !transfer.location->empty()) {
    transfer.redirected = true;
    transfer.status = status;
    return false;
  }
  transfer.head_done = Clock::now();
  transfer.status = status;
  transfer.rejected = status >= 400 && status <= 599;
  return !transfer.rejected;
}

struct HeaderContext {
  CURL* handle;
  Transfer* transfer;
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  auto& context = *static_cast<HeaderContext*>(user);
  Transfer& transfer = *context.transfer;
  std::string_view line(data, size * count);
  if (transfer.head_done) return line.size();  // trailers
  transfer.head_line_bytes += line.size();
  try {
    // Only the first line of a head is its status line: a field that merely starts like one
    // must not make a later Location count.
    if (!transfer.in_head) {
      transfer.in_head = true;
      transfer.location.reset();
    }
    // Of several Location fields the first counts, as the library and the relay read them.
    if (starts_with_ignoring_case(line, "location:") && !transfer.location) {
      transfer.location = std::string(trim_header_value(line.substr(9)));
    }
  } catch (...) {
    transfer.out_of_memory = true;
    return 0;
  }
  if (line == "\r\n" || line == "\n") {
    transfer.in_head = false;
    long status = 0;
    curl_easy_getinfo(context.handle, CURLINFO_RESPONSE_CODE, &status);
    if (!on_head_end(transfer, status)) return 0;
  }
  return line.size();
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) noexcept {
  auto& transfer = *static_cast<Transfer*>(user);
  try {
    transfer.body.append(data, size * count);
  } catch (...) {
    // Give the memory back at once: the error report still has to be written.
    std::string().swap(transfer.body);
    transfer.out_of_memory = true;
    return 0;
  }
  return size * count;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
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

// Options that hold for every request of the run. Error: the first option the library refuses.
// Redirects are followed here, not by the library, so that every hop keeps to the same rules.
Result<void> apply_defaults(CURL* handle, char* error_detail) {
  CURLcode codes[] = {
      curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L),
      curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L),
      curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https"),
      curl_easy_setopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L),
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

long milliseconds_at_least_one(Clock::duration duration) {
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
  return static_cast<long>(std::max<decltype(ms)>(ms, 1));
}

// The progress callback enforces the two limits; these make the library wake up for them.
void apply_hop_limits(CURL* handle, const Transfer& transfer) {
  const Clock::duration head_left = transfer.started + transfer.limits.head - Clock::now();
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, milliseconds_at_least_one(head_left));
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS,
                   milliseconds_at_least_one(head_left + transfer.limits.body));
}

class CurlHttpClient final : public HttpClient {
 public:
  explicit CurlHttpClient(CURL* handle, HttpLimits limits) : handle_(handle), limits_(limits) {}
  ~CurlHttpClient() override { curl_easy_cleanup(handle_); }
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  // Sets the options that hold for every request; see apply_defaults.
  [[nodiscard]] Result<void> configure() {
    if (CURLcode code = note_closed_connection_bytes(handle_, &closed_bytes_); code != CURLE_OK) {
      return tl::unexpected(make_error(curl_easy_strerror(code)));
    }
    return apply_defaults(handle_, error_detail_);
  }

  Result<HttpReply> send(const HttpRequest& request) override;

 private:
  CURLcode perform_hop(CURLU* url, const HopRoute& route, HttpMethod method,
                       const std::string& json_body, Transfer& transfer);
  Result<HttpReply> finish(const HttpRequest& request, CURLcode code, Transfer& transfer);

  CURL* handle_;  // owned; keeps the connections of the run
  HttpLimits limits_;
  char error_detail_[CURL_ERROR_SIZE] = {};
  // Of the connections closed during the current hop. A redirect or failure closes its
  // connection, so a hop that fails reads the count of a connection of its own, unless an
  // earlier request of this client left one open to reuse (the console sends one per run).
  ClosedConnectionBytes closed_bytes_;
};

Error send_error(const HttpRequest& request, std::vector<std::string> reasons) {
  return make_error("error sending request for url (" + request.url + ")", std::move(reasons));
}

Result<HttpReply> CurlHttpClient::send(const HttpRequest& request) {
  UrlHandle url;
  if (auto parsed = set_request_url(url.url, request.url); !parsed) {
    return tl::unexpected(parsed.error());
  }
  Transfer transfer;
  transfer.limits = limits_;
  HttpMethod method = request.method;
  for (int redirects = 0;; ++redirects) {
    Result<HopRoute> route = hop_route(url.url);
    if (!route) return tl::unexpected(send_error(request, {std::move(route.error().message)}));
    transfer.proxy = route->proxy;
    CURLcode code = perform_hop(url.url, *route, method, request.json_body, transfer);
    if (!transfer.redirected) return finish(request, code, transfer);
    if (redirects == kMaxRedirects) {
      return tl::unexpected(send_error(request, {"too many redirects"}));
    }
    if (auto moved = set_redirect_url(url.url, *transfer.location); !moved) {
      return tl::unexpected(send_error(request, {std::move(moved.error().message)}));
    }
    method = follow_up_method(transfer.status, method);
    transfer.start_next_hop();
  }
}

// Sends one request of the chain to `url` by `route`; a POST carries the JSON body and its
// content type, a GET neither.
CURLcode CurlHttpClient::perform_hop(CURLU* url, const HopRoute& route, HttpMethod method,
                                     const std::string& json_body, Transfer& transfer) {
  HeaderContext header_context{handle_, &transfer};
  HeaderList headers;
  curl_easy_setopt(handle_, CURLOPT_CURLU, url);
  // An empty proxy text turns the library's own reading of the environment off, and an empty
  // exemption list keeps it from dropping a proxy chosen here by its own reading of no_proxy,
  // which would also leave the path to it to escape.
  curl_easy_setopt(handle_, CURLOPT_PROXY, route.proxy.c_str());
  curl_easy_setopt(handle_, CURLOPT_NOPROXY, "");
  curl_easy_setopt(handle_, CURLOPT_REQUEST_TARGET, route.target ? route.target->c_str() : nullptr);
  if (method == HttpMethod::kPost) {
    headers.list = curl_slist_append(headers.list, "Content-Type: application/json");
    // No "Expect: 100-continue": a server that ignores it would stall large bodies.
    headers.list = curl_slist_append(headers.list, "Expect:");
    curl_easy_setopt(handle_, CURLOPT_POSTFIELDS, json_body.data());
    curl_easy_setopt(handle_, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(json_body.size()));
  } else {
    curl_easy_setopt(handle_, CURLOPT_HTTPGET, 1L);
  }
  curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, headers.list);
  curl_easy_setopt(handle_, CURLOPT_HEADERDATA, &header_context);
  curl_easy_setopt(handle_, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(handle_, CURLOPT_XFERINFODATA, &transfer);
  apply_hop_limits(handle_, transfer);
  error_detail_[0] = '\0';
  closed_bytes_ = {};
  CURLcode code = curl_easy_perform(handle_);
  curl_easy_setopt(handle_, CURLOPT_HTTPHEADER, nullptr);
  curl_easy_setopt(handle_, CURLOPT_REQUEST_TARGET, nullptr);
  curl_easy_setopt(handle_, CURLOPT_CURLU, nullptr);
  return code;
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
    const HopFailure failure{code,
                             error_detail_,
                             transfer.proxy,
                             timed_out,
                             transfer.out_of_memory,
                             std::max(transfer.head_line_bytes, closed_bytes_.most_received)};
    return tl::unexpected(send_error(request, send_failure_reasons(handle_, failure)));
  }
  Error body_error =
      transfer.out_of_memory
          ? make_error(std::string(kBodyError), {"reply body does not fit in memory"})
      : timed_out ? with_context(make_error(std::string(kTimedOut)), std::string(kBodyDecodeFailed))
                  : make_error(std::string(kBodyError),
                               failure_reasons(handle_, code, error_detail_, transfer.proxy));
  return HttpReply{request.url, transfer.status, tl::unexpected(std::move(body_error))};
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
