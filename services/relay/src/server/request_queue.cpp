// The hand-over of complete requests from the I/O threads to the main thread, in arrival order.
#include "server/request_queue.hpp"

#include <utility>

namespace relay {

void RequestQueue::push(HttpRequest request) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_) return;
    requests_.push_back(std::move(request));
  }
  ready_.notify_one();
}

std::optional<HttpRequest> RequestQueue::pop() {
  std::unique_lock<std::mutex> lock(mutex_);
  ready_.wait(lock, [this] { return closed_ || !requests_.empty(); });
  if (closed_) return std::nullopt;
  HttpRequest request = std::move(requests_.front());
  requests_.pop_front();
  return request;
}

void RequestQueue::close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
  }
  ready_.notify_all();
}

}  // namespace relay
