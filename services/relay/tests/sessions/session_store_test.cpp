/*
 * Tests SessionStore through the lock that lock_session_store returns, using sessions() and find()
 * only while that lock is held. The tests cover exact id lookup, listing order that depends only
 * on the SipHash key, copies from clone_session that share nothing with the original, and the
 * process exit when the store is locked again after an exception unwound through a held lock.
 */
#include "sessions/session_store.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace relay {
namespace {

RelaySession session_named(const std::string& id) {
  RelaySession session;
  session.session_id = id;
  session.created_at = "1";
  return session;
}

TEST(SessionStore, LookupComparesIdsByteForByte) {
  SessionStore store;
  auto lock = lock_session_store(store);
  // The ids include the empty string and a percent escape, to show lookup neither rejects empty
  // ids nor decodes them.
  for (const char* id : {"abc", "", "a%20b"}) lock.sessions().emplace(id, session_named(id));
  struct Case {
    std::string id;
    bool found;
  };
  // A different case, a trailing blank, a prefix and the decoded form of a%20b must each miss.
  const Case cases[] = {{"abc", true},   {"", true},    {"a%20b", true}, {"ABC", false},
                        {"abc ", false}, {"ab", false}, {"a b", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("[" + c.id + "]");
    RelaySession* found = lock.find(c.id);
    ASSERT_EQ(found != nullptr, c.found);
    if (found) {
      EXPECT_EQ(found->session_id, c.id);
    }
  }
}

// The ids of `store` in its map's iteration order, after inserting s-0 .. s-{count - 1}.
std::vector<std::string> listing_order(SessionStore& store, int count) {
  auto lock = lock_session_store(store);
  for (int i = 0; i < count; ++i) {
    const std::string id = "s-" + std::to_string(i);
    lock.sessions().emplace(id, session_named(id));
  }
  std::vector<std::string> order;
  // Collects the map's own iteration order, which the next test compares between stores.
  for (const auto& [id, session] : lock.sessions()) order.push_back(id);
  return order;
}

TEST(SessionStore, TheHashKeyDecidesTheListingOrder) {
  // Equal keys must list the same 50 ids in the same order, and a different key must give another
  // order.
  SessionStore first(SipHashKey{1, 2});
  SessionStore second(SipHashKey{3, 4});
  SessionStore first_again(SipHashKey{1, 2});
  const std::vector<std::string> order = listing_order(first, 50);
  ASSERT_EQ(order.size(), 50u);
  EXPECT_NE(listing_order(second, 50), order);
  EXPECT_EQ(listing_order(first_again, 50), order);
  auto lock = lock_session_store(second);
  // The order changes under the second key, but lookup of every id still succeeds.
  for (const std::string& id : order) EXPECT_NE(lock.find(id), nullptr) << id;
}

TEST(SessionStore, CloneIsIndependentOfTheStoredSession) {
  RelaySession stored = session_named("s1");
  stored.participants.push_back({"p1", "technician", "1", "connected"});
  stored.signals.emplace_back(4, StoredSignal::Texts{"p1", std::nullopt, "k", R"("x")", "2"});
  stored.next_sequence = 5;
  // The stored session is changed after cloning, and the copy must keep the participant status,
  // the signal and next_sequence it had.
  RelaySession copy = clone_session(stored);
  EXPECT_EQ(copy.next_sequence, 5u);
  ASSERT_EQ(copy.signals.size(), 1u);
  EXPECT_EQ(copy.signals[0].texts().payload_json, R"("x")");
  stored.participants[0].status = "disconnected";
  stored.signals.clear();
  stored.next_sequence = 6;
  EXPECT_EQ(copy.participants[0].status, "connected");
  EXPECT_EQ(copy.signals.size(), 1u);
  EXPECT_EQ(copy.next_sequence, 5u);
}

TEST(SessionStore, LockLeftByAnExceptionIsFoundBroken) {
  SessionStore store;
  {
    auto lock = lock_session_store(store);
    lock.sessions().emplace("s", session_named("s"));
  }
  // A lock released normally leaves the store usable for the next lock.
  EXPECT_NE(lock_session_store(store).find("s"), nullptr);
  // Runs in a child process. A lock destroyed during unwinding must leave the store so that the
  // next lock_session_store exits with code 101 and writes exactly that line to stderr.
  EXPECT_EXIT(
      {
        try {
          auto lock = lock_session_store(store);
          throw std::runtime_error("failed in the middle of an update");
        } catch (const std::runtime_error&) {
        }
        auto again = lock_session_store(store);
      },
      ::testing::ExitedWithCode(101), "^session store lock should succeed\n$");
}

}  // namespace
}  // namespace relay
