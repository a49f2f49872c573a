// A fake platform API for tests: an HTTP server on 127.0.0.1 that records every request and
// answers as the test scripts it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <tl/expected.hpp>

namespace relay {

struct RecordedRequest {
  std::string method;
  std::string target;                                        // as sent, never decoded
  std::vector<std::pair<std::string, std::string>> headers;  // as received, in order
  std::string body;
  std::size_t connection = 0;  // 1 for the first accepted connection, 2 for the next, ...

  // The value of the first header named `name` in any letter case, or nothing.
  std::optional<std::string> header(std::string_view name) const;
};

// One scripted answer. Every answer carries "Content-Length" and keeps the connection open
// unless the client asked to close it.
struct FakeResponse {
  unsigned status = 200;
  std::string location;                // sent as the Location header when not empty
  std::string body;                    // sent as text/plain when not empty
  std::chrono::milliseconds delay{0};  // wait this long before answering (cut short by stop)
};

FakeResponse respond_status(unsigned status);
FakeResponse redirect_to(std::string location);               // 302 Found to `location`
FakeResponse respond_after(std::chrono::milliseconds delay);  // 200 once `delay` has passed

// Serves each connection on a thread of its own, so clients that keep idle connections open do
// not block others. Every function is thread-safe. The destructor stops the server: it closes
// the listener and every connection, cuts delays short and joins all threads.
class FakePlatform {
 public:
  FakePlatform();
  ~FakePlatform();
  FakePlatform(const FakePlatform&) = delete;
  FakePlatform& operator=(const FakePlatform&) = delete;

  // Listens on 127.0.0.1 on a free port. Call once; the error is the socket's description.
  [[nodiscard]] tl::expected<void, std::string> start();

  // "http://127.0.0.1:{port}", no trailing '/'; valid after start().
  std::string base_url() const;
  std::uint16_t port() const;

  // The answer for every target that has none of its own; initially 200 with no body.
  void set_response(FakeResponse response);
  // The answer for requests whose target is exactly `target` (query included).
  void set_response(std::string target, FakeResponse response);

  // A copy of the requests received so far, in arrival order. A request is recorded as soon as
  // it has been read, before its answer (or delay).
  std::vector<RecordedRequest> requests() const;
  std::size_t accepted_connections() const;

  // Waits until at least `count` requests have been received; false when `timeout` passes first.
  [[nodiscard]] bool wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace relay
