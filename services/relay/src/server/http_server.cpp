// The relay's HTTP server: I/O threads that accept and read requests, and the hand-over of
// complete requests to the main thread.
#include "server/http_server.hpp"

#include <sys/resource.h>

#include <exception>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/socket_base.hpp>
#include <boost/asio/strand.hpp>

#include "process/os_io.hpp"
#include "server/bind_address.hpp"
#include "server/body_budget.hpp"
#include "server/connection_registry.hpp"
#include "server/http_listener.hpp"
#include "server/reply_budget.hpp"
#include "server/request_queue.hpp"

namespace relay {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// The relay's own work is on the main thread; these only move bytes.
constexpr int kIoThreads = 2;

// Opens `acceptor`, binds it to `endpoint` and listens; the first failure's code.
boost::system::error_code listen_on(tcp::acceptor& acceptor, const tcp::endpoint& endpoint) {
  boost::system::error_code ec;
  acceptor.open(endpoint.protocol(), ec);
  if (!ec) acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (!ec) acceptor.bind(endpoint, ec);
  if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
  return ec;
}

// Opens, binds and listens on the first resolved address that takes it; the error describes the
// last failure.
[[nodiscard]] tl::expected<tcp::acceptor, std::string> bind_acceptor(asio::io_context& io_context,
                                                                     const BindTarget& target) {
  boost::system::error_code ec;
  tcp::resolver resolver(io_context);
  const auto endpoints = resolver.resolve(target.host, std::to_string(target.port),
                                          tcp::resolver::numeric_service, ec);
  if (ec) return tl::unexpected(ec.message());
  std::string last_error = "no address to bind";
  for (const auto& entry : endpoints) {
    tcp::acceptor acceptor(asio::make_strand(io_context));
    const boost::system::error_code failure = listen_on(acceptor, entry.endpoint());
    if (!failure) return acceptor;
    last_error = failure.category() == boost::system::system_category()
                     ? os_error_text(failure.value())
                     : failure.message();
  }
  return tl::unexpected(last_error);
}

// The most connections open at once: the open files limit less what the relay needs besides.
std::size_t connection_ceiling(const MemoryBudgets& budgets) {
  if (budgets.max_connections > 0) return budgets.max_connections;
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return static_cast<std::size_t>(-1);
  }
  const auto descriptors = static_cast<std::size_t>(limit.rlim_cur);
  return descriptors > budgets.descriptor_reserve * 2 ? descriptors - budgets.descriptor_reserve
                                                      : descriptors / 2;
}

// Runs the I/O side until the server stops it. A handler that throws loses its own connection;
// the others go on.
void run_io(asio::io_context& io_context) {
  for (;;) {
    try {
      io_context.run();
      return;
    } catch (const std::exception&) {
    }
  }
}

}  // namespace

struct HttpServer::Parts {
  // Declared first so that it is destroyed last: queued requests hold connections whose sockets
  // belong to it.
  asio::io_context io_context;
  RequestQueue queue;
  RequestReadsBody reads_body;
  ConnectionDeadlines deadlines;
  MemoryBudgets budgets;
  std::shared_ptr<BodyBudget> body_budget;
  ConnectionRegistry registry;
  std::unique_ptr<ReplyBudget> reply_budget;
  std::uint16_t port = 0;
  asio::executor_work_guard<asio::io_context::executor_type> keep_running{
      io_context.get_executor()};
  std::vector<std::thread> threads;
};

HttpServer::HttpServer(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

HttpServer::~HttpServer() {
  parts_->queue.close();
  parts_->keep_running.reset();
  parts_->io_context.stop();
  for (std::thread& thread : parts_->threads) thread.join();
  // A waiting body's resume holds its connection, whose lease holds the budget.
  parts_->body_budget->drop_waiters();
}

std::optional<HttpRequest> HttpServer::next_request() { return parts_->queue.pop(); }

std::uint16_t HttpServer::port() const { return parts_->port; }

tl::expected<std::unique_ptr<HttpServer>, std::string> start_http_server(
    std::string_view bind_text, RequestReadsBody reads_body, ConnectionDeadlines deadlines,
    MemoryBudgets budgets) {
  auto target = parse_bind_text(bind_text);
  if (!target) return tl::unexpected(target.error());
  auto parts = std::make_unique<HttpServer::Parts>();
  parts->reads_body = std::move(reads_body);
  parts->deadlines = deadlines;
  parts->budgets = budgets;
  parts->body_budget = std::make_shared<BodyBudget>(budgets);
  parts->reply_budget = std::make_unique<ReplyBudget>(budgets);
  auto acceptor = bind_acceptor(parts->io_context, *target);
  if (!acceptor) return tl::unexpected(acceptor.error());
  boost::system::error_code ignored;
  parts->port = acceptor->local_endpoint(ignored).port();
  const ConnectionContext context{parts->queue,        parts->reads_body,  parts->deadlines,
                                  parts->budgets,      parts->body_budget, parts->registry,
                                  *parts->reply_budget};
  std::make_shared<HttpListener>(parts->io_context, std::move(*acceptor), context,
                                 connection_ceiling(budgets))
      ->start();
  for (int i = 0; i < kIoThreads; ++i) {
    parts->threads.emplace_back([io_context = &parts->io_context] { run_io(*io_context); });
  }
  return std::unique_ptr<HttpServer>(new HttpServer(std::move(parts)));
}

}  // namespace relay
