// How many bytes the connections of a request brought in, read as the library closes them.
#include "http/connection_bytes.hpp"

#include <linux/tcp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>

namespace console {
namespace {

int on_close_socket(void* user, curl_socket_t fd) noexcept {
  auto& bytes = *static_cast<ClosedConnectionBytes*>(user);
  tcp_info info{};
  socklen_t length = sizeof info;
  constexpr std::size_t kNeeded =
      offsetof(tcp_info, tcpi_bytes_received) + sizeof info.tcpi_bytes_received;
  // A kernel too old to count received bytes reports a shorter record: no note then.
  if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 && length >= kNeeded) {
    bytes.most_received = std::max<std::uint64_t>(bytes.most_received, info.tcpi_bytes_received);
  }
  return ::close(fd);
}

}  // namespace

CURLcode note_closed_connection_bytes(CURL* handle, ClosedConnectionBytes* bytes) {
  const CURLcode code = curl_easy_setopt(handle, CURLOPT_CLOSESOCKETFUNCTION, &on_close_socket);
  if (code != CURLE_OK) return code;
  return curl_easy_setopt(handle, CURLOPT_CLOSESOCKETDATA, bytes);
}

}  // namespace console
