// The description of a reply status that counts as a failed request.
#include "callbacks/http_status_error.hpp"

#include <utility>

namespace relay {

namespace {

// The registered reason phrase of an error status, or nothing for an unregistered one.
const char* reason_phrase(long status) {
  // A plain linear search over fixed status and reason pairs. Codes left out of the table, such as
  // 418 or 499, get no phrase, and status_error then prints the bare number.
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
  // A null result is how status_error tells an unregistered status from a registered one, so it
  // must be checked before it is turned into text.
  return nullptr;
}

}  // namespace

std::string status_error(long status, const std::string& url) {
  // Anything below 500 counts as a client error. The 400..599 precondition keeps this split true;
  // a 302 passed in anyway would also read as a client error.
  const char* kind = status < 500 ? "client error" : "server error";
  std::string code_text = std::to_string(status);
  // For example, 404 with url u gives "HTTP status client error (404 Not Found) for url (u)",
  // while 499 gives "(499)" with no phrase.
  if (const char* reason = reason_phrase(status)) code_text += " " + std::string(reason);
  return "HTTP status " + std::string(kind) + " (" + code_text + ") for url (" + url + ")";
}

}  // namespace relay
