// The callback client: one libcurl easy handle, reset and reused for every POST.
#include "callbacks/callback_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "callbacks/curl_url.hpp"
#include "callbacks/http_status_error.hpp"
#include "callbacks/redirect_hops.hpp"
#include "process/ascii_case.hpp"

namespace relay {

struct CallbackClient::Handle {
  CURL* easy = nullptr;
  std::chrono::milliseconds total_timeout{0};
  std::chrono::milliseconds body_drain_grace{0};
  char error_text[CURL_ERROR_SIZE] = {};

  Handle() = default;
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (easy != nullptr) curl_easy_cleanup(easy);
  }
};

namespace {

struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

// The reply body is never looked at; taking the bytes that come with the head keeps the
// connection reusable.
std::size_t discard_body(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// How far a hop's reply has come, filled in by the header callback. Once the head is in, the
// status stands: the body is drained for the grace only (so the connection can be reused), never
// waited for, and nothing that goes wrong with it afterwards (a time-out, a reset, a short body)
// changes the outcome.
struct ReplyHead {
  CURL* easy = nullptr;
  std::chrono::milliseconds drain_grace{0};
  long status = 0;                      // the reply's status once its head is complete
  std::optional<std::string> location;  // the first Location of the current header block
  std::optional<std::chrono::steady_clock::time_point> head_at;
};

std::string_view without_surrounding_blanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

std::size_t on_header_line(char* data, std::size_t size, std::size_t count, void* user) {
  auto& head = *static_cast<ReplyHead*>(user);
  const std::string_view line(data, size * count);
  if (head.head_at) return line.size();  // trailers come after the status that decides
  if (starts_with_ignoring_case(line, "HTTP/")) {
    head.location.reset();  // an interim reply's headers are not the final reply's
  } else if (line == "\r\n" || line == "\n") {
    long status = 0;
    curl_easy_getinfo(head.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 200) {
      head.status = status;
      head.head_at = std::chrono::steady_clock::now();
    }
  } else if (starts_with_ignoring_case(line, "location:") && !head.location) {
    head.location = std::string(without_surrounding_blanks(line.substr(9)));
  }
  return line.size();
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto& head = *static_cast<const ReplyHead*>(user);
  if (!head.head_at) return 0;
  return std::chrono::steady_clock::now() - *head.head_at > head.drain_grace ? 1 : 0;
}

// A header value may hold visible bytes, blanks and tab; any other control byte would let the
// secret end the header line and write a header of its own.
bool is_valid_header_value(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && byte != '\t') || byte == 0x7F;
  });
}

// libcurl drops a custom header whose value is blank unless it is written "Name;".
std::string secret_header_line(std::string_view secret) {
  const bool blank = secret.find_first_not_of(" \t") == std::string_view::npos;
  if (blank) return "x-relay-secret;";
  return "x-relay-secret: " + std::string(secret);
}

// Parses without guessing a scheme, so a relative url fails here instead of being sent
// somewhere libcurl guessed.
tl::expected<CurlUrl, std::string> parse_url(const std::string& url) {
  CurlUrl parsed(curl_url());
  if (!parsed) return tl::unexpected(std::string("out of memory parsing url"));
  const CURLUcode code = url.find('\0') != std::string::npos
                             ? CURLUE_MALFORMED_INPUT
                             : curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0);
  if (code != CURLUE_OK) {
    return tl::unexpected("invalid url (" + url + "): " + curl_url_strerror(code));
  }
  return parsed;
}

std::string transport_error(CURLcode code, const char* detail) {
  std::string text = curl_easy_strerror(code);
  if (detail[0] != '\0') text += ": " + std::string(detail);
  return text;
}

// Sets every per-request option of one hop on a freshly reset handle; false when libcurl
// refuses one. Redirects are never followed here: the caller decides each hop.
bool set_hop_options(CURL* easy, std::chrono::milliseconds timeout, char* error_text, CURLU* url,
                     curl_slist* headers, const std::string* body, ReplyHead* head) {
  bool ok = true;
  auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
  set(curl_easy_setopt(easy, CURLOPT_CURLU, url));
  set(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
  set(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"));
  set(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L));
  set(curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeout.count())));
  if (body != nullptr) {
    set(curl_easy_setopt(easy, CURLOPT_POST, 1L));
    set(curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size())));
    set(curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body->c_str()));
  } else {
    set(curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L));
  }
  set(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers));
  set(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard_body));
  set(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header_line));
  set(curl_easy_setopt(easy, CURLOPT_HEADERDATA, head));
  set(curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L));
  set(curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, on_progress));
  set(curl_easy_setopt(easy, CURLOPT_XFERINFODATA, head));
  set(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_text));
  return ok;
}

// Builds one hop's header list: the secret only when given, the JSON type only with a body;
// nullptr when out of memory.
HeaderList request_headers(const std::string_view* secret, bool with_body) {
  std::vector<std::string> lines;
  if (secret != nullptr) lines.push_back(secret_header_line(*secret));
  if (with_body) lines.emplace_back("Content-Type: application/json");
  lines.emplace_back("Accept: */*");
  // libcurl would otherwise add "Expect: 100-continue" to large bodies and wait for it.
  lines.emplace_back("Expect:");
  HeaderList headers;
  for (const std::string& line : lines) {
    curl_slist* extended = curl_slist_append(headers.get(), line.c_str());
    if (extended == nullptr) return nullptr;
    headers.release();
    headers.reset(extended);
  }
  return headers;
}

// What one hop's reply said: its status, its Location when it sent one, and the url that gave it.
struct HopReply {
  long status = 0;
  std::optional<std::string> location;
  std::string url;
};

// How long a hop may take in all, and how long its body is drained once its head is in.
struct HopTimes {
  std::chrono::milliseconds timeout;
  std::chrono::milliseconds drain_grace;
};

// What a hop sends besides its url and method.
struct HopPayload {
  const std::string_view* secret;  // nullptr: no x-relay-secret header at all
  const std::string& json_body;
};

// Sends `hop` on `easy` within `times.timeout` and waits for its reply head. Errors: the url cannot
// be parsed, a request option or header is refused, or the transfer fails before the head is in.
tl::expected<HopReply, std::string> send_hop(CURL* easy, char* error_text, const Hop& hop,
                                             const HopPayload& payload, const HopTimes& times) {
  auto parsed = parse_url(hop.url);
  if (!parsed) return tl::unexpected(std::move(parsed.error()));
  const bool with_body = hop.method == HopMethod::kPostWithBody;
  HeaderList headers = request_headers(payload.secret, with_body);
  if (!headers) return tl::unexpected(std::string("out of memory building headers"));

  // Reset clears the previous request's options but keeps the cached connections.
  curl_easy_reset(easy);
  error_text[0] = '\0';
  ReplyHead head{easy, times.drain_grace, 0, std::nullopt, std::nullopt};
  if (!set_hop_options(easy, times.timeout, error_text, parsed->get(), headers.get(),
                       with_body ? &payload.json_body : nullptr, &head)) {
    return tl::unexpected(std::string("http client refused a request option"));
  }
  const CURLcode code = curl_easy_perform(easy);
  if (!head.head_at) {
    return tl::unexpected(transport_error(code == CURLE_OK ? CURLE_GOT_NOTHING : code, error_text));
  }
  const char* effective_url = nullptr;
  curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective_url);
  return HopReply{head.status, std::move(head.location),
                  effective_url != nullptr ? std::string(effective_url) : hop.url};
}

const RedirectRules kCallbackRedirects{};

}  // namespace

CallbackClient::CallbackClient(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}

CallbackClient::~CallbackClient() = default;

tl::expected<void, std::string> CallbackClient::post_json(const std::string& url,
                                                          std::string_view secret,
                                                          const std::string& json_body,
                                                          std::string_view secret_base_url) {
  if (!is_valid_header_value(secret)) {
    return tl::unexpected(std::string("invalid x-relay-secret header value"));
  }
  if (auto parsed = parse_url(url); !parsed) return tl::unexpected(std::move(parsed.error()));
  // A base without an origin trusts no hop with the secret.
  const auto trusted = url_origin(secret_base_url);
  const auto deadline = std::chrono::steady_clock::now() + handle_->total_timeout;

  Hop hop{url, HopMethod::kPostWithBody, 0};
  for (;;) {
    const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (remaining.count() <= 0) {
      return tl::unexpected(std::string(curl_easy_strerror(CURLE_OPERATION_TIMEDOUT)));
    }
    const bool secret_may_go = trusted && shares_origin(*trusted, hop.url);
    const HopPayload payload{secret_may_go ? &secret : nullptr, json_body};
    const HopTimes times{remaining, handle_->body_drain_grace};
    auto reply = send_hop(handle_->easy, handle_->error_text, hop, payload, times);
    if (!reply) return tl::unexpected(std::move(reply.error()));
    auto next = next_hop(kCallbackRedirects, hop, reply->status, reply->location);
    if (!next) return tl::unexpected(std::move(next.error()));
    if (!*next) {
      if (reply->status >= 400 && reply->status <= 599) {
        return tl::unexpected(status_error(reply->status, reply->url));
      }
      return {};
    }
    hop = std::move(**next);
  }
}

tl::expected<std::shared_ptr<CallbackClient>, std::string> build_callback_client(
    std::chrono::milliseconds total_timeout, std::chrono::milliseconds body_drain_grace) {
  static std::once_flag global_init_once;
  static CURLcode global_init_code = CURLE_OK;
  std::call_once(global_init_once,
                 [] { global_init_code = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (global_init_code != CURLE_OK) {
    return tl::unexpected(std::string(curl_easy_strerror(global_init_code)));
  }
  auto handle = std::make_unique<CallbackClient::Handle>();
  handle->easy = curl_easy_init();
  if (handle->easy == nullptr) return tl::unexpected(std::string("http client has no handle"));
  handle->total_timeout = total_timeout;
  handle->body_drain_grace = body_drain_grace;
  return std::shared_ptr<CallbackClient>(new CallbackClient(std::move(handle)));
}

}  // namespace relay
