// A request body's share of the body budget, held for as long as the body is.
#pragma once

#include <cstddef>
#include <memory>

namespace relay {

class BodyBudget;

// Move-only; gives its bytes back to the budget when it is destroyed or reset. It travels with
// the body: in the connection while the body is read, then inside the request through the
// queue and the main thread, so the share is held exactly as long as the body's memory.
class BodyLease {
 public:
  BodyLease() = default;
  explicit BodyLease(std::shared_ptr<BodyBudget> budget);
  BodyLease(BodyLease&& other) noexcept;
  BodyLease& operator=(BodyLease&& other) noexcept;
  BodyLease(const BodyLease&) = delete;
  BodyLease& operator=(const BodyLease&) = delete;
  ~BodyLease();

  // Counts `bytes` more as held; the budget has already granted them.
  void add(std::size_t bytes) { bytes_ += bytes; }
  std::size_t bytes() const { return bytes_; }

  // Gives the bytes back now.
  void reset();

 private:
  std::shared_ptr<BodyBudget> budget_;
  std::size_t bytes_ = 0;
};

}  // namespace relay
