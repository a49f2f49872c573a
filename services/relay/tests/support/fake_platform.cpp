// The fake platform API: a blocking accept loop and one blocking thread per connection.
#include "support/fake_platform.hpp"

#include <sys/socket.h>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include "process/ascii_case.hpp"

namespace relay {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

namespace {

// Copies the method, the target, every header in arrival order (repeated names kept), the body and
// the connection number, which starts at 1, so tests can read it after the connection is gone.
RecordedRequest record_of(const http::request<http::string_body>& request, std::size_t connection) {
  RecordedRequest recorded;
  recorded.method = std::string(request.method_string());
  recorded.target = std::string(request.target());
  for (const auto& field : request) {
    recorded.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  }
  recorded.body = request.body();
  recorded.connection = connection;
  return recorded;
}

}  // namespace

// Returns the first header whose name matches ignoring case, so later headers with the same name
// are never returned.
std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [field_name, value] : headers) {
    if (equal_ignoring_case(field_name, name)) return value;
  }
  return std::nullopt;
}

// Only a status: no location, no body and no delay.
FakeResponse respond_status(unsigned status) { return FakeResponse{status, {}, {}, {}}; }

FakeResponse redirect_to(std::string location) {
  return FakeResponse{302, std::move(location), {}, {}};
}

// A 200 reply sent only after delay has passed, or never if the server stops first.
FakeResponse respond_after(std::chrono::milliseconds delay) {
  return FakeResponse{200, {}, {}, delay};
}

// Holds state shared by the accept thread, one thread per connection and the test's calls. The
// acceptor and sockets are used only through blocking calls, so io is never run.
struct FakePlatform::State {
  asio::io_context io;
  tcp::acceptor acceptor{io};
  std::uint16_t port = 0;
  std::thread accept_thread;

  mutable std::mutex mutex;  // guards every field below
  mutable std::condition_variable changed;
  bool stopping = false;
  // Answers any target that has no entry in responses.
  FakeResponse default_response;
  // The exact request target, including any query, selects the scripted response.
  std::map<std::string, FakeResponse, std::less<>> responses;
  std::vector<RecordedRequest> requests;
  // Sockets stay open until the server stops, so shutting one down never hits a reused fd.
  std::vector<std::shared_ptr<tcp::socket>> sockets;
  std::vector<std::thread> connection_threads;

  void accept_loop();
  void serve(const std::shared_ptr<tcp::socket>& socket, std::size_t connection);
  // Records `request` and returns its scripted answer; nothing when the server is stopping.
  std::optional<FakeResponse> take_request(const http::request<http::string_body>& request,
                                           std::size_t connection);
  void stop();
};

void FakePlatform::State::accept_loop() {
  for (;;) {
    // A fresh socket for each connection. The mutex is taken only after accept returns, so a
    // blocked accept never holds it.
    auto socket = std::make_shared<tcp::socket>(io);
    boost::system::error_code ec;
    acceptor.accept(*socket, ec);
    std::lock_guard lock(mutex);
    if (stopping) return;
    if (ec == asio::error::connection_aborted) continue;  // reset before it was accepted
    // Any other error ends accepting for good.
    if (ec) return;
    sockets.push_back(socket);
    // Numbers start at 1 and equal the count of sockets, which accepted_connections reports.
    const std::size_t connection = sockets.size();
    // The thread holds its own shared_ptr to the socket and is joined in stop.
    connection_threads.emplace_back([this, socket, connection] { serve(socket, connection); });
  }
}

std::optional<FakeResponse> FakePlatform::State::take_request(
    const http::request<http::string_body>& request, std::size_t connection) {
  std::unique_lock lock(mutex);
  // The request is recorded before any delay, so wait_for_requests sees it while its answer is
  // still pending.
  requests.push_back(record_of(request, connection));
  changed.notify_all();
  const auto scripted = responses.find(std::string(request.target()));
  // The response is copied under the lock, so a later set_response does not change an answer that
  // is already waiting.
  FakeResponse response = scripted != responses.end() ? scripted->second : default_response;
  // The delay is a wait on the condition variable, so stop cuts it short. With a zero delay it
  // returns at once.
  changed.wait_for(lock, response.delay, [this] { return stopping; });
  // When the server is stopping, serve drops the connection without replying.
  if (stopping) return std::nullopt;
  return response;
}

void FakePlatform::State::serve(const std::shared_ptr<tcp::socket>& socket,
                                std::size_t connection) {
  boost::beast::flat_buffer buffer;
  boost::system::error_code ec;
  for (;;) {
    // A new parser for each request, while buffer persists, so bytes already read of a pipelined
    // next request are kept.
    http::request_parser<http::string_body> parser;
    parser.body_limit(boost::none);  // callbacks may carry large ids
    http::read(*socket, buffer, parser, ec);
    // End of stream, a reset, or the shutdown from stop each end the loop.
    if (ec) break;
    const http::request<http::string_body> request = parser.release();
    const std::optional<FakeResponse> answer = take_request(request, connection);
    if (!answer) break;
    http::response<http::string_body> response{static_cast<http::status>(answer->status),
                                               request.version()};
    if (!answer->location.empty()) response.set(http::field::location, answer->location);
    // Content-Type is set only when there is a body to describe.
    if (!answer->body.empty()) response.set(http::field::content_type, "text/plain");
    response.body() = answer->body;
    // Keep-alive follows the request, and prepare_payload sets the body length, so a client can
    // read several replies on one connection.
    response.keep_alive(request.keep_alive());
    response.prepare_payload();
    http::write(*socket, response, ec);
    if (ec || !response.keep_alive()) break;
  }
  // Errors from shutdown are ignored. The socket itself stays in sockets.
  socket->shutdown(tcp::socket::shutdown_both, ec);
}

void FakePlatform::State::stop() {
  {
    std::lock_guard lock(mutex);
    // Later calls, such as the destructor's after an explicit stop, return at once.
    if (stopping) return;
    stopping = true;
    changed.notify_all();
    // Wakes the blocked accept and reads; the descriptors stay open until the threads are gone.
    if (acceptor.is_open()) ::shutdown(acceptor.native_handle(), SHUT_RDWR);
    for (const auto& socket : sockets) ::shutdown(socket->native_handle(), SHUT_RDWR);
  }
  // Joining happens outside the lock, because the accept and serve threads need the mutex to
  // notice stopping.
  if (accept_thread.joinable()) accept_thread.join();
  // No thread is added once stopping is set, so the list is stable here.
  for (std::thread& thread : connection_threads) thread.join();
}

FakePlatform::FakePlatform() : state_(std::make_unique<State>()) {}

// Stops and joins every thread before State and its sockets are destroyed.
FakePlatform::~FakePlatform() { state_->stop(); }

tl::expected<void, std::string> FakePlatform::start() {
  boost::system::error_code ec;
  // Port 0 lets the system choose a free loopback port, which is read back once listening.
  const tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), 0);
  state_->acceptor.open(endpoint.protocol(), ec);
  if (!ec) state_->acceptor.bind(endpoint, ec);
  if (!ec) state_->acceptor.listen(asio::socket_base::max_listen_connections, ec);
  // The first failing step skips the rest and returns its message. No thread is started and port
  // stays 0.
  if (ec) return tl::unexpected("fake platform should listen: " + ec.message());
  state_->port = state_->acceptor.local_endpoint().port();
  // The thread holds a raw State pointer, which stays valid because the destructor joins the
  // thread before state_ is freed.
  state_->accept_thread = std::thread([state = state_.get()] { state->accept_loop(); });
  return {};
}

std::string FakePlatform::base_url() const {
  return "http://127.0.0.1:" + std::to_string(state_->port);
}

std::uint16_t FakePlatform::port() const { return state_->port; }

void FakePlatform::set_response(FakeResponse response) {
  std::lock_guard lock(state_->mutex);
  // Affects only requests taken after this call.
  state_->default_response = std::move(response);
}

void FakePlatform::set_response(std::string target, FakeResponse response) {
  std::lock_guard lock(state_->mutex);
  // Replaces any earlier script for the same target.
  state_->responses.insert_or_assign(std::move(target), std::move(response));
}

std::vector<RecordedRequest> FakePlatform::requests() const {
  std::lock_guard lock(state_->mutex);
  // Returns a copy taken under the lock, so recording can continue while the test reads it.
  return state_->requests;
}

std::size_t FakePlatform::accepted_connections() const {
  std::lock_guard lock(state_->mutex);
  return state_->sockets.size();
}

bool FakePlatform::wait_for_requests(std::size_t count, std::chrono::milliseconds timeout) const {
  std::unique_lock lock(state_->mutex);
  // Returns true once at least count requests are recorded, counting ones whose answer is still
  // delayed, and false if the timeout passes first.
  return state_->changed.wait_for(lock, timeout, [&] { return state_->requests.size() >= count; });
}

}  // namespace relay
