// One client connection: reads each request whole, queues it and writes its reply.
#pragma once

#include <boost/asio/ip/tcp.hpp>

#include "request_queue.hpp"

namespace relay {

// Serves `socket` until the client closes it or an I/O step fails: reads one request (head,
// then the whole body of any size; a "100-continue" expectation is answered before the body is
// read), pushes it on `queue`, and reads the next request only after that request's reply has
// been written. The connection keeps itself alive through its pending operations and through
// the respond operation of a queued request. `queue` must outlive the I/O threads.
void serve_connection(boost::asio::ip::tcp::socket socket, RequestQueue& queue);

}  // namespace relay
