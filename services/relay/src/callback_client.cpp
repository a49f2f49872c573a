// The callback client: one libcurl easy handle, reset and reused for every POST.
#include "callback_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string_view>
#include <string>
#include <utility>

namespace relay {

struct CallbackClient::Handle {
  CURL* easy = nullptr;
  std::chrono::milliseconds total_timeout{0};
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

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using ParsedUrl = std::unique_ptr<CURLU, UrlDeleter>;

// The reply body is never looked at; taking the bytes that come with the head keeps the
// connection reusable.
std::size_t discard_body(char*, std::size_t size, std::size_t count, void*) { return size * count; }

// Follows the reply's header blocks. Only the final status counts: once its head is in, the
// body is drained for a short grace only (so the connection can be reused), never waited for.
constexpr std::chrono::milliseconds kBodyDrainGrace{1000};

struct ReplyHead {
  CURL* easy = nullptr;
  bool location_seen = false;  // in the current header block
  std::optional<std::chrono::steady_clock::time_point> final_head_at;
};

std::size_t on_header_line(char* data, std::size_t size, std::size_t count, void* user) {
  auto& head = *static_cast<ReplyHead*>(user);
  const std::string_view line(data, size * count);
  if (line == "\r\n" || line == "\n") {
    long status = 0;
    curl_easy_getinfo(head.easy, CURLINFO_RESPONSE_CODE, &status);
    const bool interim = status < 200;
    const bool followed = status >= 300 && status < 400 && head.location_seen;
    if (!interim && !followed) head.final_head_at = std::chrono::steady_clock::now();
    head.location_seen = false;
  } else if (line.size() >= 9 && curl_strnequal(line.data(), "location:", 9)) {
    head.location_seen = true;
  }
  return line.size();
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  const auto& head = *static_cast<const ReplyHead*>(user);
  return head.final_head_at &&
                 std::chrono::steady_clock::now() - *head.final_head_at > kBodyDrainGrace
             ? 1
             : 0;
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
tl::expected<ParsedUrl, std::string> parse_url(const std::string& url) {
  ParsedUrl parsed(curl_url());
  if (!parsed) return tl::unexpected(std::string("out of memory parsing url"));
  const CURLUcode code = url.find('\0') != std::string::npos
                             ? CURLUE_MALFORMED_INPUT
                             : curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0);
  if (code != CURLUE_OK) {
    return tl::unexpected("invalid url (" + url + "): " + curl_url_strerror(code));
  }
  return parsed;
}

// The registered reason phrase of an error status, or nothing for an unregistered one.
const char* reason_phrase(long status) {
  static constexpr std::pair<long, const char*> kReasons[] = {
      {400, "Bad Request"},
      {401, "Unauthorized"},
      {402, "Payment Required"},
      {403, "Forbidden"},
      {404, "Not Found"},
      {405, "Method Not Allowed"},
      {406, "Not Acceptable"},
      {407, "Proxy Authentication Required"},
      {408, "Request Timeout"},
      {409, "Conflict"},
      {410, "Gone"},
      {411, "Length Required"},
      {412, "Precondition Failed"},
      {413, "Payload Too Large"},
      {414, "URI Too Long"},
      {415, "Unsupported Media Type"},
      {416, "Range Not Satisfiable"},
      {417, "Expectation Failed"},
      {421, "Misdirected Request"},
      {422, "Unprocessable Entity"},
      {423, "Locked"},
      {424, "Failed Dependency"},
      {425, "Too Early"},
      {426, "Upgrade Required"},
      {428, "Precondition Required"},
      {429, "Too Many Requests"},
      {431, "Request Header Fields Too Large"},
      {451, "Unavailable For Legal Reasons"},
      {500, "Internal Server Error"},
      {501, "Not Implemented"},
      {502, "Bad Gateway"},
      {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
      {505, "HTTP Version Not Supported"},
      {506, "Variant Also Negotiates"},
      {507, "Insufficient Storage"},
      {508, "Loop Detected"},
      {510, "Not Extended"},
      {511, "Network Authentication Required"},
  };
  for (const auto& [code, reason] : kReasons) {
    if (code == status) return reason;
  }
  return nullptr;
}

std::string status_error(long status, const std::string& url) {
  const char* kind = status < 500 ? "client error" : "server error";
  std::string code_text = std::to_string(status);
  if (const char* reason = reason_phrase(status)) code_text += " " + std::string(reason);
  return "HTTP status " + std::string(kind) + " (" + code_text + ") for url (" + url + ")";
}

std::string transport_error(CURLcode code, const char* detail) {
  std::string text = curl_easy_strerror(code);
  if (detail[0] != '\0') text += ": " + std::string(detail);
  return text;
}

// Sets every per-request option on a freshly reset handle; false when libcurl refuses one.
bool set_request_options(CURL* easy, std::chrono::milliseconds total_timeout, char* error_text,
                         CURLU* url, curl_slist* headers, const std::string& body,
                         ReplyHead* head) {
  bool ok = true;
  auto set = [&ok](CURLcode code) { ok = ok && code == CURLE_OK; };
  set(curl_easy_setopt(easy, CURLOPT_CURLU, url));
  set(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
  set(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https"));
  set(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https"));
  set(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L));
  set(curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L));
  set(curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(total_timeout.count())));
  set(curl_easy_setopt(easy, CURLOPT_POST, 1L));
  set(curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())));
  set(curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str()));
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

// Builds the header list; nullptr when out of memory.
HeaderList request_headers(std::string_view secret) {
  HeaderList headers;
  for (const std::string& line :
       {secret_header_line(secret), std::string("Content-Type: application/json"),
        std::string("Accept: */*"),
        // libcurl would otherwise add "Expect: 100-continue" to large bodies and wait for it.
        std::string("Expect:")}) {
    curl_slist* extended = curl_slist_append(headers.get(), line.c_str());
    if (extended == nullptr) return nullptr;
    headers.release();
    headers.reset(extended);
  }
  return headers;
}

}  // namespace

CallbackClient::CallbackClient(std::unique_ptr<Handle> handle) : handle_(std::move(handle)) {}

CallbackClient::~CallbackClient() = default;

tl::expected<void, std::string> CallbackClient::post_json(const std::string& url,
                                                          std::string_view secret,
                                                          const std::string& json_body) {
  if (!is_valid_header_value(secret)) {
    return tl::unexpected(std::string("invalid x-relay-secret header value"));
  }
  auto parsed = parse_url(url);
  if (!parsed) return tl::unexpected(std::move(parsed.error()));
  HeaderList headers = request_headers(secret);
  if (!headers) return tl::unexpected(std::string("out of memory building headers"));

  // Reset clears the previous request's options but keeps the cached connections.
  curl_easy_reset(handle_->easy);
  handle_->error_text[0] = '\0';
  ReplyHead head{handle_->easy, false, std::nullopt};
  if (!set_request_options(handle_->easy, handle_->total_timeout, handle_->error_text,
                           parsed->get(), headers.get(), json_body, &head)) {
    return tl::unexpected(std::string("http client refused a request option"));
  }
  const CURLcode code = curl_easy_perform(handle_->easy);
  const bool cut_after_head = code == CURLE_ABORTED_BY_CALLBACK && head.final_head_at;
  if (code != CURLE_OK && !cut_after_head) {
    return tl::unexpected(transport_error(code, handle_->error_text));
  }

  long status = 0;
  const char* final_url = nullptr;
  curl_easy_getinfo(handle_->easy, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_getinfo(handle_->easy, CURLINFO_EFFECTIVE_URL, &final_url);
  if (status >= 400 && status <= 599) {
    return tl::unexpected(status_error(status, final_url != nullptr ? final_url : url));
  }
  return {};
}

tl::expected<std::shared_ptr<CallbackClient>, std::string> build_callback_client(
    std::chrono::milliseconds total_timeout) {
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
  return std::shared_ptr<CallbackClient>(new CallbackClient(std::move(handle)));
}

}  // namespace relay
