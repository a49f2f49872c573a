/*
 * Tests the listener's accept side. is_transient_accept_error sorts errno values and cancellation
 * into passing and fatal. A second test shows that stopping an HttpListener ends a
 * RequestQueue::pop already waiting, which then yields no request.
 */
#include "server/http_listener.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <future>
#include <thread>

#include <boost/asio/error.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/strand.hpp>

namespace relay {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

TEST(HttpListener, ResourceShortagesAndAbortedConnectionsArePassing) {
  struct Case {
    int error;
    bool transient;
  };
  // Descriptor, buffer and memory shortages and connections aborted before accept count as
  // passing. Bad-descriptor, invalid and not-a-socket errors do not.
  const Case cases[] = {
      {EMFILE, true},       {ENFILE, true}, {ENOBUFS, true}, {ENOMEM, true},
      {ECONNABORTED, true}, {EBADF, false}, {EINVAL, false}, {ENOTSOCK, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(is_transient_accept_error(
                  boost::system::error_code(c.error, boost::system::system_category())),
              c.transient);
  }
  // Cancellation, as an acceptor that is closed reports it, is not counted as passing.
  EXPECT_FALSE(is_transient_accept_error(asio::error::operation_aborted));
}

TEST(HttpListener, AcceptorThatCanNoLongerAcceptEndsTheRequestLoop) {
  asio::io_context io_context;
  tcp::acceptor acceptor(asio::make_strand(io_context));
  // Port 0 lets the system pick a free port, so parallel runs do not collide.
  const tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
  acceptor.open(endpoint.protocol());
  acceptor.bind(endpoint);
  acceptor.listen();
  RequestQueue queue;
  const RequestReadsBody reads_body = [](std::string_view, std::string_view) { return false; };
  const ConnectionDeadlines deadlines;
  const MemoryBudgets budgets;
  const auto body_budget = std::make_shared<BodyBudget>(budgets);
  ConnectionRegistry registry;
  ReplyBudget reply_budget(budgets);
  auto listener = std::make_shared<HttpListener>(
      io_context, std::move(acceptor),
      ConnectionContext{queue, reads_body, deadlines, budgets, body_budget, registry, reply_budget},
      64);
  listener->start();
  std::thread io_thread([&io_context] { io_context.run(); });

  // The pop runs on its own thread and is started before stop, so stop has to end a wait already
  // in progress.
  auto popped = std::async(std::launch::async, [&queue] { return queue.pop(); });
  listener->stop();
  const auto status = popped.wait_for(std::chrono::seconds(10));
  // A std::async future blocks in its destructor until its task returns, so without this close a
  // pop that never returned would hang the test instead of failing it.
  if (status != std::future_status::ready) queue.close();  // frees the waiting pop
  // Stops io_context.run so that the I/O thread can be joined whatever is still queued.
  io_context.stop();
  io_thread.join();
  ASSERT_EQ(status, std::future_status::ready);
  // An empty optional from pop is how the queue reports that no more requests will come.
  EXPECT_FALSE(popped.get().has_value());
}

}  // namespace
}  // namespace relay
