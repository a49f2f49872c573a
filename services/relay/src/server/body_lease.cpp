// A request body's share of the body budget, held for as long as the body is.
#include "server/body_lease.hpp"

#include <utility>

#include "server/body_budget.hpp"

namespace relay {

BodyLease::BodyLease(std::shared_ptr<BodyBudget> budget) : budget_(std::move(budget)) {}

BodyLease::BodyLease(BodyLease&& other) noexcept
    : budget_(std::move(other.budget_)), bytes_(std::exchange(other.bytes_, 0)) {}

BodyLease& BodyLease::operator=(BodyLease&& other) noexcept {
  if (this != &other) {
    reset();
    budget_ = std::move(other.budget_);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

BodyLease::~BodyLease() { reset(); }

void BodyLease::reset() {
  if (budget_ && bytes_ > 0) budget_->release(bytes_);
  bytes_ = 0;
}

}  // namespace relay
