// A scriptable HTTP/1.1 server on 127.0.0.1 for console tests: it records every request and
// answers each with the next scripted response, one connection at a time, on its own thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace console_test {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct RecordedRequest {
  std::string method;
  std::string target;  // as sent on the request line: path and query
  HeaderList headers;  // in the order sent, names as sent
  std::string body;

  // The value of the first header called `name` (compared without case), or nullopt.
  std::optional<std::string> header(std::string_view name) const;
};

enum class FakeAction {
  kReply,              // status, headers and the whole body
  kCloseWithoutReply,  // read the request, then close the connection
  kNeverReply,         // read the request, then hold the connection until stop or peer close
  kStallBody,          // send the head and `body` as the start of a longer one, then hold
  kCutBody,            // send the head and `body` as the start of a longer one, then close
  kEndlessBody,        // send the head and then bytes without end, until the peer goes or stop
};

struct FakeResponse {
  FakeAction action = FakeAction::kReply;
  int status = 200;
  HeaderList headers;  // besides Content-Length and Connection, which the server adds
  std::string body;
  std::size_t declared_length = 0;  // Content-Length announced by stall_body and cut_body
};

FakeResponse reply(int status, std::string body, HeaderList headers = {});
FakeResponse json_reply(int status, std::string body);
FakeResponse redirect(std::string location, int status = 302);
FakeResponse close_without_reply();
FakeResponse never_reply();
FakeResponse stall_body(int status, std::string sent_part, std::size_t declared_length);
FakeResponse cut_body(int status, std::string sent_part, std::size_t declared_length);
FakeResponse endless_body();

class FakeHttpServer {
 public:
  FakeHttpServer() = default;
  ~FakeHttpServer() { stop(); }
  FakeHttpServer(const FakeHttpServer&) = delete;
  FakeHttpServer& operator=(const FakeHttpServer&) = delete;

  // Listens on 127.0.0.1 on a free port and starts serving. False when it cannot listen.
  [[nodiscard]] bool start();
  // Ends serving, also a held connection, and waits for the thread. Safe to call twice.
  void stop();

  std::uint16_t port() const { return port_; }
  // "http://127.0.0.1:{port}"
  std::string base_url() const;

  // Queues the answer to the next unanswered request. Once the queue is empty every request
  // gets the default response: 404 with the body "no scripted response".
  void add_response(FakeResponse response);

  std::vector<RecordedRequest> requests() const;

 private:
  void serve();
  void serve_connection(int fd);
  std::optional<RecordedRequest> read_request(int fd);
  bool receive_more(int fd, std::string& received);
  bool wait_readable(int fd);
  void stream_endlessly(int fd);
  FakeResponse next_response();

  mutable std::mutex mutex_;  // guards script_ and requests_
  std::deque<FakeResponse> script_;
  std::vector<RecordedRequest> requests_;

  int listen_fd_ = -1;
  int stop_pipe_[2] = {-1, -1};
  std::uint16_t port_ = 0;
  std::thread thread_;
};

}  // namespace console_test
