// The minimum rate a body or a reply must keep once it has begun.
#include "server/transfer_rate.hpp"

#include <algorithm>

namespace relay {

namespace {

// Marks closer than window_bytes / kMarksPerWindow merge: few marks, little leniency.
constexpr std::uint64_t kMarksPerWindow = 32;

}  // namespace

TransferRate::TransferRate(std::chrono::milliseconds window, std::size_t window_bytes)
    : window_(window), window_bytes_(std::max<std::uint64_t>(window_bytes, 1)) {}

void TransferRate::begin(Clock::time_point now) {
  moved_ = 0;
  began_ = now;
  paused_ = false;
  marks_.clear();
}

void TransferRate::moved(Clock::time_point now, std::size_t bytes) {
  if (bytes == 0) return;
  moved_ += bytes;
  const std::uint64_t step = std::max<std::uint64_t>(window_bytes_ / kMarksPerWindow, 1);
  // The mark before the last one stays; the last one moves forward while within a step of it.
  const std::uint64_t floor = marks_.size() >= 2 ? marks_[marks_.size() - 2].total : 0;
  if (!marks_.empty() && moved_ - floor < step) {
    marks_.back() = Mark{now, moved_};
  } else {
    marks_.push_back(Mark{now, moved_});
  }
  // A mark at or below moved_ - window_bytes_ can no longer decide a window.
  while (!marks_.empty() && marks_.front().total + window_bytes_ <= moved_) marks_.pop_front();
}

void TransferRate::pause(Clock::time_point now) {
  if (paused_) return;
  paused_ = true;
  paused_at_ = now;
}

void TransferRate::resume(Clock::time_point now) {
  if (!paused_) return;
  paused_ = false;
  const Clock::duration stopped = now - paused_at_;
  began_ += stopped;
  for (Mark& mark : marks_) mark.at += stopped;
}

TransferRate::Clock::time_point TransferRate::deadline() const {
  if (paused_) return Clock::time_point::max();
  // The first window that fails starts when the oldest byte of the last window_bytes_ moved:
  // from then on fewer than window_bytes_ have moved. Before that many moved, it starts at the
  // beginning.
  const Clock::time_point start =
      moved_ < window_bytes_ || marks_.empty() ? began_ : marks_.front().at;
  return start + window_;
}

}  // namespace relay
