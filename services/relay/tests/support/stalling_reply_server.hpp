// A platform that answers with a complete reply head and then lets the body stall or breaks the
// connection: the replies whose status must decide on its own.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace relay {

struct StalledReply {
  unsigned status = 200;
  std::chrono::milliseconds head_delay{0};  // waited after the request, before the head
  bool close_after_head = false;            // false: hold the connection with the body unfinished
};

// Listens on 127.0.0.1 on a free port and answers every connection's first request with
// "HTTP/1.1 {status} X", "Content-Length: 100", and 3 bytes of body, then stalls or closes as
// scripted. Connections are served one after another. The destructor wakes every wait, closes
// every connection and joins the thread.
class StallingReplyServer {
 public:
  explicit StallingReplyServer(StalledReply reply);
  ~StallingReplyServer();
  StallingReplyServer(const StallingReplyServer&) = delete;
  StallingReplyServer& operator=(const StallingReplyServer&) = delete;

  // "http://127.0.0.1:{port}"
  std::string base_url() const;
  // How many requests have been answered with a head so far.
  std::size_t heads_sent() const;

 private:
  void serve();
  // Waits `delay` unless the server stops first; false when it stopped.
  bool wait_unless_stopped(std::chrono::milliseconds delay);

  const StalledReply reply_;
  int listener_ = -1;
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;  // guards the fields below
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::size_t heads_sent_ = 0;
  std::vector<int> held_connections_;
  std::thread thread_;
};

}  // namespace relay
