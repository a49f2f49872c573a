// The hand-over of complete requests from the I/O threads to the main thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "server/http_request.hpp"

namespace relay {

// Safe for any number of pushing threads and one popping thread. First in, first out: a
// request is pushed when it is complete (a route that reads a body: at the end of its body;
// any other route: at the end of its head), so requests are handed over in the order in which
// they became complete, across all connections. A connection has at most one request here or
// in the hands of the main thread at a time. Unbounded, and nothing pushed is ever dropped
// while the queue is open: a request waits here as long as the requests before it take, and
// its connection runs no deadline meanwhile.
//
// Each crossing between threads costs a sleep and a wake, so the popping thread takes every
// queued request under one lock and serves later pops from that batch without locking; before
// it sleeps it watches the queue for a short while, and a push wakes it only when it sleeps.
class RequestQueue {
 public:
  // Appends `request`; a closed queue drops it (its connection then just waits to be closed).
  void push(HttpRequest request);

  // Blocks until a request is queued and returns the oldest; nothing once the queue is closed.
  std::optional<HttpRequest> pop();

  // Ends the hand-over for good: every pop, waiting or later, gives nothing.
  void close();

 private:
  // Waits for at least one queued request and moves all of them into taken_; false once closed.
  bool take_all();

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<HttpRequest> requests_;  // guarded by mutex_
  bool consumer_sleeps_ = false;      // guarded by mutex_
  std::atomic<bool> closed_ = false;  // written under mutex_
  std::atomic<bool> queued_ = false;  // requests_ holds something; written under mutex_
  std::deque<HttpRequest> taken_;     // the popping thread's own, oldest first
};

}  // namespace relay
