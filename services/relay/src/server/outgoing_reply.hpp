// A reply on its way to the client: its head written by hand, its body where it lies, and how
// much of both has left.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "server/http_request.hpp"

namespace relay {

// The most a reply head takes: the longest reason phrase, every header and a 20-digit length.
inline constexpr std::size_t kReplyHeadMaxBytes = 256;

// The head in a buffer of its own, so that writing it allocates nothing.
struct ReplyHead {
  std::array<char, kReplyHeadMaxBytes> bytes{};
  std::size_t size = 0;
};

// The head the server library writes for a reply with this status, the one Content-Type, the
// Connection header that `keep_alive` asks for in `version` (HTTP/1.1: "close" when not kept
// alive; HTTP/1.0: "keep-alive" when kept alive) and a Content-Length of `body_bytes`, byte for
// byte and in its order.
[[nodiscard]] ReplyHead reply_head(unsigned version, std::uint16_t status, std::size_t body_bytes,
                                   bool keep_alive);

struct OutgoingReply {
  ReplyHead head;
  // The body: `text`, or `shared` when set.
  std::string text;
  std::shared_ptr<const std::string> shared;
  bool head_only = false;  // a reply to HEAD: the body is framed but not sent
  bool closes = false;     // the connection ends after it
  std::size_t sent = 0;    // bytes of head and body that have left
};

// The reply in HTTP `version`, headers only when `head_only` (a reply to HEAD); `keep_alive` is
// false when the connection ends after it, whatever the client asked.
[[nodiscard]] OutgoingReply outgoing_reply(unsigned version, bool head_only, bool keep_alive,
                                           HttpReply reply);

[[nodiscard]] std::string_view body_of(const OutgoingReply& reply);
[[nodiscard]] std::size_t total_bytes(const OutgoingReply& reply);

// The bytes not yet sent: the rest of the head, then the rest of the body; either may be empty.
struct UnsentParts {
  std::string_view head;
  std::string_view body;
};
[[nodiscard]] UnsentParts unsent_parts(const OutgoingReply& reply);

}  // namespace relay
