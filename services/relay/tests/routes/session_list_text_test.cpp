/*
 * Checks session_list_text and session_list_bytes against a slower reference. The same sessions
 * are also kept as TreeSession records, whose signals are plain RelaySignal trees written by the
 * generic record writer. TwoStores fills both sides at once, sending each signal through
 * append_signal so both share sequences and the signal cap. tree_text then writes the reference
 * list in the store's order. Each test needs the fast text to equal the reference byte for byte,
 * and the byte count to equal the text's length, first on hand-picked stores and then on stores
 * built from seeded random texts.
 */
#include "routes/session_list_text.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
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

// Chosen by its pointer-type argument, this spec lists the keys in RelaySession's order, which
// matters because the texts are compared byte for byte. Only the signals field comes from the tree
// itself.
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
    // operator[] creates the session or reuses one with the same id, and the assignment replaces
    // all of its fields with the shell.
    RelaySession& stored = store[shell.session_id];
    stored = shell;
    std::vector<RelaySignal> kept;
    for (RelaySignal signal : signals) {
      // append_signal hands out the sequence, and the tree's signal id is built from it, so both
      // sides name each signal the same way.
      signal.sequence = append_signal(stored, signal);
      signal.signal_id = "signal-" + std::to_string(signal.sequence);
      kept.push_back(std::move(signal));
    }
    // Only the newest kSignalCap signals stay in the tree, because the texts must match what the
    // store kept. With 503 signals, the first 503 - kSignalCap are dropped.
    if (kept.size() > kSignalCap) kept.erase(kept.begin(), kept.end() - kSignalCap);
    signals_by_session.emplace_back(shell.session_id, std::move(kept));
  }

  std::string tree_text() const {
    TreeSessionList list;
    for (const auto& entry : store) {
      for (const auto& [id, signals] : signals_by_session) {
        // The tree takes the stored session, so its fields are the ones left after every append.
        if (id == entry.first) list.sessions.push_back({entry.second, signals});
      }
      list.sessions.back().shell.signals.clear();
    }
    // The pretty layout is the one session_list_text has to reproduce.
    return jsonrec::to_json_text(list, jsonrec::Layout::pretty);
  }
};

// The quotes and the backslash in these ids make every list exercise string escapes.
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
  // These are 503 signals from three rotating senders, all with the same nested payload, so the
  // store must drop the oldest.
  for (int i = 0; i < 503; ++i) {
    many.push_back({"", 0, "p" + std::to_string(i % 3), std::nullopt, "k", payload_of("[[],{}]"),
                    "1700000001"});
  }
  RelaySession with_lists = shell_named("with lists");
  with_lists.customer_id = "cust";
  with_lists.participants.push_back({"p1", "technician", "1700000002", "connected"});
  with_lists.transfers.push_back({"t1", "a,b.txt", "upload", 5, "1700000003", "requested"});

  // The payload cases cover negative zero, an escaped quote inside a string, a large exponent, a
  // missing payload with an empty recipient, and deep nesting. The last case also has an empty
  // session id and a multi-byte one.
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
    // Both functions read only the store, while the reference comes from the separately kept
    // trees.
    const std::string text = session_list_text(stores.store);
    EXPECT_EQ(text, stores.tree_text());
    EXPECT_EQ(session_list_bytes(stores.store), text.size());
  }
}

// Texts that exercise every escape, multi-byte characters, and lengths past the word-at-a-time
// scans; chosen by a fixed-seed generator so that a failure repeats.
class VariedTexts {
 public:
  explicit VariedTexts(std::uint32_t seed) : random_(seed) {}

  // Builds a text of zero to four pieces. One time in eight, a run of up to 2999 x bytes follows
  // it.
  std::string text() {
    // The pieces hold the characters a JSON string must escape and a NUL byte, built with an
    // explicit length so it is not cut. They also hold DEL just past the control range, multi-byte
    // characters, and text that looks like JSON syntax.
    static const std::string kPieces[] = {"",
                                          "a",
                                          "participant-7",
                                          "\"",
                                          "\\",
                                          "\b\t\n\f\r",
                                          std::string("\0", 1),
                                          "\x1F",
                                          "\x7F",
                                          "caf\xC3\xA9",
                                          "\xF0\x9F\x98\x80",
                                          "1700000000",
                                          "\"\\\"",
                                          "/x/",
                                          "a,b:c{}",
                                          "[1]"};
    std::string made;
    const std::size_t pieces = pick(5);
    for (std::size_t i = 0; i < pieces; ++i) made += kPieces[pick(std::size(kPieces))];
    if (pick(8) == 0) made += std::string(pick(3000), 'x');
    return made;
  }

  std::optional<std::string> maybe_text() {
    // One call in three yields no text, which writes null customers and null recipients.
    if (pick(3) == 0) return std::nullopt;
    return text();
  }

  SignalPayload payload() {
    // The payloads cover every JSON value kind, keys that are not in sorted order, and the largest
    // uint64_t.
    static const char* const kPayloads[] = {"null",
                                            "0",
                                            "-12.5e-7",
                                            "true",
                                            R"("s\"t\\r\u0001")",
                                            "[]",
                                            "{}",
                                            R"({"b":1,"a":[1,{}]})",
                                            R"([[[],[{}]],{"k":{"j":[null,false]}}])",
                                            R"({"dataBase64":"QUJD","fileName":"f.png"})",
                                            R"({"x":-5,"y":123,"buttons":[1,2],"down":true})",
                                            "18446744073709551615"};
    // One payload in ten is absent.
    if (pick(10) == 0) return nullptr;
    return payload_of(kPayloads[pick(std::size(kPayloads))]);
  }

  // The bound must be nonzero. The modulo keeps the result below it, and mt19937's fixed sequence
  // makes each seed rebuild the same store.
  std::size_t pick(std::size_t bound) { return random_() % bound; }

 private:
  std::mt19937 random_;
};

TEST(SessionListText, MatchesTheRecordWriterOnVariedStores) {
  // Forty seeds give forty different stores, each holding zero to five sessions.
  for (std::uint32_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    VariedTexts varied(seed);
    TwoStores stores;
    const std::size_t sessions = varied.pick(6);
    for (std::size_t s = 0; s < sessions; ++s) {
      RelaySession shell;
      // The index prefix is a single distinct digit, so ids never collide in the id-keyed store.
      shell.session_id = std::to_string(s) + varied.text();
      shell.technician_id = varied.text();
      shell.device_id = varied.text();
      shell.customer_id = varied.maybe_text();
      shell.created_at = varied.text();
      for (std::size_t p = varied.pick(4); p > 0; --p) {
        shell.participants.push_back({varied.text(), varied.text(), varied.text(), varied.text()});
      }
      // 9 and 10 straddle a change in digit count, and the last value is the largest uint64_t, so
      // the byte count must size numbers correctly.
      const std::uint64_t sizes[] = {0, 9, 10, 12345, 18446744073709551615u};
      for (std::size_t t = varied.pick(4); t > 0; --t) {
        shell.transfers.push_back({varied.text(), varied.text(), varied.text(),
                                   sizes[varied.pick(std::size(sizes))], varied.text(),
                                   varied.text()});
      }
      std::vector<RelaySignal> signals;
      // The inner pick runs first. One time in eight the count can reach 519, which is enough to
      // pass the cap; otherwise it is at most five.
      for (std::size_t n = varied.pick(varied.pick(8) == 0 ? 520 : 6); n > 0; --n) {
        signals.push_back({"", 0, varied.text(), varied.maybe_text(), varied.text(),
                           varied.payload(), varied.text()});
      }
      stores.add(shell, signals);
    }
    const std::string text = session_list_text(stores.store);
    EXPECT_EQ(text, stores.tree_text());
    EXPECT_EQ(session_list_bytes(stores.store), text.size());
  }
}

}  // namespace
}  // namespace relay
