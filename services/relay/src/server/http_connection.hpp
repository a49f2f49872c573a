// One client connection: reads each request, queues it and writes its reply.
#pragma once

#include <memory>

#include <boost/asio/ip/tcp.hpp>

#include "server/body_budget.hpp"
#include "server/connection_deadlines.hpp"
#include "server/connection_registry.hpp"
#include "server/http_request.hpp"
#include "server/memory_budgets.hpp"
#include "server/reply_budget.hpp"
#include "server/request_queue.hpp"

namespace relay {

// Everything a connection borrows from its server; all of it outlives the I/O threads.
struct ConnectionContext {
  RequestQueue& queue;
  const RequestReadsBody& reads_body;
  const ConnectionDeadlines& deadlines;
  const MemoryBudgets& budgets;
  // Shared with the leases of bodies, which may outlive the connection.
  const std::shared_ptr<BodyBudget>& body_budget;
  ConnectionRegistry& registry;
  ReplyBudget& reply_budget;
};

// Serves `socket` (whose executor is a strand of its own) until the client closes it, a
// deadline passes, it is closed to make room or an I/O step fails. For each request it reads
// the head, then:
// - when `reads_body` says the route reads a body, answers any "100-continue" expectation,
//   reads the whole body (of any size) and queues the request once it is complete; a body that
//   cannot be read is queued with its error and the connection closes after the reply;
// - otherwise queues the request at once, without a body, and drops the body as it arrives,
//   following its framing (a body whose framing fails closes the connection after the reply);
//   with a "100-continue" expectation no interim reply is sent, the body is not read and the
//   reply closes the connection.
// A body grows only with the bytes that have arrived, within the server's body budget: over it
// the connection stops reading until the budget lets it go on (see BodyBudget), with its rate
// clock stopped, for at most the longest body wait. A body (read or discarded) and a reply must
// keep the minimum rate of ConnectionDeadlines once begun.
// A body's bytes (of any size) go straight to the body, but a chunk-size line or a trailer
// section held whole beyond the read buffer's cap of some 72 KiB makes the body unreadable.
// Empty lines before a head are dropped; they count toward that head's deadline.
// It reads the next request only after the reply has been written and the body consumed. A
// malformed head is answered on the I/O side with 400 and its message, then the connection
// closes. Every close that follows a reply lingers: the send side is shut and what the client
// still sends is read and dropped for a while, so the reply is not lost to a reset.
// The connection keeps itself alive through its pending operations and through the respond
// operation of a queued request. It is listed in the registry from start to close, idle or
// awaiting its first head only while it may be closed to make room.
void serve_connection(boost::asio::ip::tcp::socket socket, ConnectionContext context);

}  // namespace relay
