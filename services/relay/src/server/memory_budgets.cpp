// How much memory the clients of the relay may make it hold, and how many of them at once.
#include "server/memory_budgets.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace relay {

namespace {

// Enough for many large frames at once, little enough to leave the host room for the store.
constexpr std::uint64_t kBudgetCeilingBytes = std::uint64_t{1} << 30;

}  // namespace

std::size_t default_memory_budget_bytes() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_bytes = sysconf(_SC_PAGE_SIZE);
  if (pages <= 0 || page_bytes <= 0) return kBudgetCeilingBytes;
  const std::uint64_t physical = static_cast<std::uint64_t>(pages) * page_bytes;
  return static_cast<std::size_t>(std::min(kBudgetCeilingBytes, physical / 4));
}

}  // namespace relay
