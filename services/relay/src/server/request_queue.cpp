// The hand-over of complete requests from the I/O threads to the main thread, in arrival order.
#include "server/request_queue.hpp"

#include <utility>

namespace relay {

namespace {

// How many times the popping thread looks at an empty queue before it sleeps: long enough to
// catch the next request of a busy server (tens of microseconds), short enough that an idle
// one sleeps at once.
constexpr int kChecksBeforeSleep = 2000;

inline void pause_briefly() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#elif defined(__aarch64__)
  asm volatile("yield");
#endif
}

}  // namespace

void RequestQueue::push(HttpRequest request) {
  bool wake = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (closed_.load(std::memory_order_relaxed)) return;
    requests_.push_back(std::move(request));
    queued_.store(true, std::memory_order_relaxed);
    wake = consumer_sleeps_;
  }
  if (wake) ready_.notify_one();
}

std::optional<HttpRequest> RequestQueue::pop() {
  if (closed_.load(std::memory_order_acquire)) return std::nullopt;
  if (taken_.empty() && !take_all()) return std::nullopt;
  HttpRequest request = std::move(taken_.front());
  taken_.pop_front();
  return request;
}

bool RequestQueue::take_all() {
  for (int i = 0; i < kChecksBeforeSleep; ++i) {
    if (queued_.load(std::memory_order_relaxed) || closed_.load(std::memory_order_relaxed)) {
      break;
    }
    pause_briefly();
  }
  std::unique_lock<std::mutex> lock(mutex_);
  consumer_sleeps_ = true;
  ready_.wait(lock,
              [this] { return closed_.load(std::memory_order_relaxed) || !requests_.empty(); });
  consumer_sleeps_ = false;
  if (closed_.load(std::memory_order_relaxed)) return false;
  taken_.swap(requests_);
  queued_.store(false, std::memory_order_relaxed);
  return true;
}

void RequestQueue::close() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_.store(true, std::memory_order_release);
  }
  ready_.notify_all();
}

}  // namespace relay
