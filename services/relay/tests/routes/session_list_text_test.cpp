#include "routes/session_list_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <json_records/record.hpp>
#include <json_records/value.hpp>

#include "sessions/api_records.hpp"
#include "sessions/signal_stream.hpp"

namespace relay {
namespace {

// The session list as it was written before signals were packed: every signal a RelaySignal
// whose payload is a tree. Declared with the same keys as RelaySession and RelaySessionList.
struct TreeSession {
  RelaySession shell;  // everything but the signals
  std::vector<RelaySignal> signals;
};

struct TreeSessionList {
  std::vector<TreeSession> sessions;
};

template <class M>
jsonrec::FieldSpec<TreeSession> shell_field(std::string key, M RelaySession::*member) {
  jsonrec::FieldSpec<TreeSession> spec;
  spec.key = std::move(key);
  spec.write = [member](jsonrec::Writer& w, const TreeSession& s) {
    jsonrec::write_field_value(w, s.shell.*member);
  };
  return spec;
}

const jsonrec::RecordSpec<TreeSession>& record_spec(const TreeSession*) {
  using S = RelaySession;
  static const auto spec = jsonrec::make_record<TreeSession>(
      "RelaySession", shell_field("session_id", &S::session_id),
      shell_field("technician_id", &S::technician_id), shell_field("device_id", &S::device_id),
      shell_field("customer_id", &S::customer_id), shell_field("created_at", &S::created_at),
      shell_field("participants", &S::participants), shell_field("transfers", &S::transfers),
      jsonrec::field("signals", &TreeSession::signals));
  return spec;
}

const jsonrec::RecordSpec<TreeSessionList>& record_spec(const TreeSessionList*) {
  static const auto spec = jsonrec::make_record<TreeSessionList>(
      "RelaySessionList", jsonrec::field("sessions", &TreeSessionList::sessions));
  return spec;
}

SignalPayload payload_of(std::string_view json) {
  return std::make_shared<const jsonrec::Value>(jsonrec::read_json<jsonrec::Value>(json).value());
}

// A store of sessions and the same sessions as trees, in the store's own order.
struct TwoStores {
  SessionMap store;
  std::vector<std::pair<std::string, std::vector<RelaySignal>>> signals_by_session;

  void add(RelaySession shell, const std::vector<RelaySignal>& signals) {
    RelaySession& stored = store[shell.session_id];
    stored = shell;
    std::vector<RelaySignal> kept;
    for (RelaySignal signal : signals) {
      signal.sequence = append_signal(stored, signal);
      signal.signal_id = "signal-" + std::to_string(signal.sequence);
      kept.push_back(std::move(signal));
    }
    if (kept.size() > kSignalCap) kept.erase(kept.begin(), kept.end() - kSignalCap);
    signals_by_session.emplace_back(shell.session_id, std::move(kept));
  }

  std::string tree_text() const {
    TreeSessionList list;
    for (const auto& entry : store) {
      for (const auto& [id, signals] : signals_by_session) {
        if (id == entry.first) list.sessions.push_back({entry.second, signals});
      }
      list.sessions.back().shell.signals.clear();
    }
    return jsonrec::to_json_text(list, jsonrec::Layout::pretty);
  }
};

RelaySession shell_named(std::string id) {
  RelaySession session;
  session.session_id = std::move(id);
  session.technician_id = "tech \"1\"";
  session.device_id = "dev\\1";
  session.created_at = "1700000000";
  return session;
}

TEST(SessionListText, WritesTheBytesOfTheTreesAndKnowsTheirSizeBeforehand) {
  std::vector<RelaySignal> many;
  for (int i = 0; i < 503; ++i) {
    many.push_back({"", 0, "p" + std::to_string(i % 3), std::nullopt, "k", payload_of("[[],{}]"),
                    "1700000001"});
  }
  RelaySession with_lists = shell_named("with lists");
  with_lists.customer_id = "cust";
  with_lists.participants.push_back({"p1", "technician", "1700000002", "connected"});
  with_lists.transfers.push_back({"t1", "a,b.txt", "upload", 5, "1700000003", "requested"});

  const struct {
    const char* why;
    std::vector<std::pair<RelaySession, std::vector<RelaySignal>>> sessions;
  } cases[] = {
      {"empty store", {}},
      {"one session without signals", {{shell_named("s1"), {}}}},
      {"signals with every payload shape",
       {{with_lists,
         {{"", 0, "p1", "p2", "control.mouse_move", payload_of(R"({"y":4,"x":-0.0})"), "1"},
          {"", 0, "p\"1", std::nullopt, "capture.frame",
           payload_of(R"({"dataBase64":"QUJD\\\"]}","fileName":"a.png","n":1e16})"), "2"},
          {"", 0, "p1", "", "k", nullptr, "3"},
          {"", 0, "p1", std::nullopt, "k", payload_of(R"([[[[[{"a":[{}]}]]]]])"), "4"}}}}},
      {"several sessions, one over the cap",
       {{shell_named("s1"), many}, {shell_named(""), {}}, {shell_named("é"), {many[0]}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    TwoStores stores;
    for (const auto& [shell, signals] : c.sessions) stores.add(shell, signals);
    const std::string text = session_list_text(stores.store);
    EXPECT_EQ(text, stores.tree_text());
    EXPECT_EQ(session_list_bytes(stores.store), text.size());
  }
}

}  // namespace
}  // namespace relay
