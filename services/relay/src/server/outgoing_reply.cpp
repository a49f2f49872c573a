// A reply on its way to the client: its head written by hand, its body where it lies, and how
// much of both has left.
#include "server/outgoing_reply.hpp"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <utility>

#include <boost/beast/http/status.hpp>

namespace relay {

namespace {

// Every reply carries this one Content-Type line, CRLF included, whatever its status.
constexpr std::string_view kContentTypeLine = "Content-Type: application/json; charset=utf-8\r\n";

// Appends each piece at head.size and moves head.size past it, with no bounds check, so everything
// reply_head adds must fit in kReplyHeadMaxBytes.
struct HeadWriter {
  ReplyHead& head;

  void add(std::string_view text) {
    std::memcpy(head.bytes.data() + head.size, text.data(), text.size());
    head.size += text.size();
  }

  // The 20 characters allowed to to_chars hold the largest 64-bit number; the new size is where
  // the digits end. For example, at size 9, the number 404 ends at size 12.
  void add_number(std::size_t number) {
    char* const at = head.bytes.data() + head.size;
    head.size =
        static_cast<std::size_t>(std::to_chars(at, at + 20, number).ptr - head.bytes.data());
  }
};

}  // namespace

// For example, version 11, status 404, a 2-byte body and keep-alive give "HTTP/1.1 404 Not Found",
// the Content-Type line, "Content-Length: 2" and the blank line, with no Connection header.
ReplyHead reply_head(unsigned version, std::uint16_t status, std::size_t body_bytes,
                     bool keep_alive) {
  ReplyHead head;
  HeadWriter writer{head};
  // The tens and units of `version` become its two digits: 10 gives "1.0", 11 gives "1.1".
  const char version_text[] = {'H', 'T',
                               'T', 'P',
                               '/', static_cast<char>('0' + version / 10),
                               '.', static_cast<char>('0' + version % 10),
                               ' '};
  writer.add(std::string_view(version_text, sizeof version_text));
  writer.add_number(status);
  writer.add(" ");
  const auto reason =
      boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(status));
  // The library's longest reason phrase has 31 characters; the cap only guards the buffer.
  writer.add(std::string_view(reason.data(), std::min<std::size_t>(reason.size(), 64)));
  writer.add("\r\n");
  writer.add(kContentTypeLine);
  // A Connection header is written only when it differs from the version's default: 1.1 keeps
  // connections alive unless told otherwise, while 1.0 closes them.
  if (version >= 11 && !keep_alive) writer.add("Connection: close\r\n");
  if (version < 11 && keep_alive) writer.add("Connection: keep-alive\r\n");
  writer.add("Content-Length: ");
  writer.add_number(body_bytes);
  writer.add("\r\n\r\n");
  return head;
}

OutgoingReply outgoing_reply(unsigned version, bool head_only, bool keep_alive, HttpReply reply) {
  OutgoingReply outgoing;
  outgoing.text = std::move(reply.body);
  outgoing.shared = std::move(reply.shared_body);
  outgoing.head_only = head_only;
  outgoing.closes = !keep_alive;
  // The length is taken from `outgoing` after both moves, so it is the shared buffer's size when
  // one is set. A HEAD reply still states the length of the body it does not send.
  outgoing.head = reply_head(version, reply.status, body_of(outgoing).size(), keep_alive);
  return outgoing;
}

std::string_view body_of(const OutgoingReply& reply) {
  return reply.shared ? std::string_view(*reply.shared) : std::string_view(reply.text);
}

// A HEAD reply's total is its head alone, which matches where unsent_parts ends.
std::size_t total_bytes(const OutgoingReply& reply) {
  return reply.head.size + (reply.head_only ? 0 : body_of(reply).size());
}

UnsentParts unsent_parts(const OutgoingReply& reply) {
  const std::string_view head(reply.head.bytes.data(), reply.head.size);
  const std::string_view body = reply.head_only ? std::string_view() : body_of(reply);
  // `sent` counts across the head and then the body. For a 100-byte head and a 50-byte body, sent
  // 40 leaves 60 head bytes and the whole body, while sent 120 leaves the last 30 body bytes.
  if (reply.sent < head.size()) return {head.substr(reply.sent), body};
  return {{}, body.substr(reply.sent - head.size())};
}

}  // namespace relay
