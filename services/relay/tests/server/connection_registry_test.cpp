/*
 * Tests the order in which ConnectionRegistry gives up connections. Each slot's eviction callback
 * records its name. Idle slots go first and then slots still awaiting their first head, oldest
 * `since_ns` first within each group. Busy slots are never evicted. Eviction does not shrink the
 * count; only remove does, and a repeated remove of the same slot counts once.
 */
#include "server/connection_registry.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace relay {
namespace {

TEST(ConnectionRegistry, RoomIsMadeFromIdleConnectionsThenFromSilentNewOnesNeverFromBusyOnes) {
  ConnectionRegistry registry;
  std::vector<std::string> evicted;
  std::int64_t now_ns = 0;
  auto add = [&](const std::string& name, ConnectionStandby standby) {
    auto slot = registry.add([&evicted, name] { evicted.push_back(name); });
    slot->standby.store(standby);
    // Times run 1 to 5 in add order. new-old (1) is older than idle-long (3), yet it is evicted
    // after idle-short (5), because idle outranks awaiting.
    slot->since_ns.store(++now_ns);  // oldest first
    return slot;
  };
  const auto new_old = add("new-old", ConnectionStandby::kAwaitingFirstHead);
  const auto busy = add("busy", ConnectionStandby::kBusy);
  const auto idle_long = add("idle-long", ConnectionStandby::kIdle);
  const auto new_young = add("new-young", ConnectionStandby::kAwaitingFirstHead);
  const auto idle_short = add("idle-short", ConnectionStandby::kIdle);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(registry.evict_one());
  // The only slot left is busy, so a fifth call finds nothing to evict.
  EXPECT_FALSE(registry.evict_one());
  EXPECT_EQ(evicted, (std::vector<std::string>{"idle-long", "idle-short", "new-old", "new-young"}));
  EXPECT_EQ(registry.size(), 5u) << "each stays counted until its socket is closed";
  registry.remove(idle_long);
  // The second remove of the same slot leaves the count at 4.
  registry.remove(idle_long);
  EXPECT_EQ(registry.size(), 4u);
}

}  // namespace
}  // namespace relay
