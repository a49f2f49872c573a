// The real relay binary, started for a console test on 127.0.0.1 on a free port.
#include "support/relay_binary.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

namespace console_test {
namespace {

constexpr int kListenWaitMs = 10'000;
constexpr int kPortAttempts = 5;

std::uint16_t free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  std::uint16_t port = 0;
  if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  if (fd >= 0) ::close(fd);
  return port;
}

// Reads `fd` until `line` and a line feed arrive, within the wait limit overall.
bool wait_for_line(int fd, const std::string& line) {
  std::string received;
  for (int waited = 0; waited < kListenWaitMs; waited += 100) {
    if (received.find(line + "\n") != std::string::npos) return true;
    pollfd ready{fd, POLLIN, 0};
    if (::poll(&ready, 1, 100) < 0) return false;
    if (ready.revents == 0) continue;
    char buffer[512];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) return false;
    received.append(buffer, static_cast<std::size_t>(got));
  }
  return received.find(line + "\n") != std::string::npos;
}

std::string base64url(const unsigned char* bytes, std::size_t size) {
  constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string text;
  for (std::size_t i = 0; i < size; i += 3) {
    const std::uint32_t group = (bytes[i] << 16) | (i + 1 < size ? bytes[i + 1] << 8 : 0) |
                                (i + 2 < size ? bytes[i + 2] : 0);
    const std::size_t characters = std::min<std::size_t>(4, (size - i) * 8 / 6 + 1);
    for (std::size_t c = 0; c < characters; ++c) text += kAlphabet[(group >> (18 - 6 * c)) & 63];
  }
  return text;
}

}  // namespace

RelayBinary::~RelayBinary() { stop(); }

bool RelayBinary::start(const std::string& grant_secret) {
  for (int attempt = 0; attempt < kPortAttempts; ++attempt) {
    if (start_on(free_port(), grant_secret)) return true;
    stop();
  }
  return false;
}

bool RelayBinary::start_on(std::uint16_t port, const std::string& grant_secret) {
  const std::string bind = "127.0.0.1:" + std::to_string(port);
  std::vector<std::string> env_texts = {"RELAY_BIND=" + bind, "SESSION_SECRET=" + grant_secret,
                                        "RELAY_DISABLE_CALLBACKS=true"};
  std::vector<char*> envp;
  for (std::string& text : env_texts) envp.push_back(text.data());
  envp.push_back(nullptr);
  std::string program = IMBRIX_BINARY;
  char* const argv[] = {program.data(), nullptr};
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return false;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::execve(argv[0], argv, envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  const bool listening = pid_ > 0 && wait_for_line(out[0], "imbrix listening on " + bind);
  ::close(out[0]);
  port_ = port;
  return listening;
}

void RelayBinary::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

std::string RelayBinary::base_url() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string grant_token(const std::string& secret, const std::string& session_id,
                        const std::string& participant_id, const std::string& role,
                        const std::string& capability) {
  const std::string claims = R"({"sessionId":")" + session_id + R"(","participantId":")" +
                             participant_id + R"(","role":")" + role + R"(","capabilities":[")" +
                             capability + R"("],"expiresAt":"2999-01-01T00:00:00Z"})";
  const std::string payload_part =
      base64url(reinterpret_cast<const unsigned char*>(claims.data()), claims.size());
  unsigned char mac[EVP_MAX_MD_SIZE];
  unsigned int mac_size = 0;
  HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
       reinterpret_cast<const unsigned char*>(payload_part.data()), payload_part.size(), mac,
       &mac_size);
  return payload_part + "." + base64url(mac, mac_size);
}

}  // namespace console_test
