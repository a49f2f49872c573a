// What a signal poll asks for: its query values and the participant filter.
#include "routes/signal_poll.hpp"

#include <charconv>
#include <system_error>

#include "routes/query_params.hpp"

namespace relay {

std::uint64_t parse_poll_after(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  // from_chars takes no sign of its own, so a second '+' or a '-' fails here.
  std::uint64_t value = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end) return 0;
  return value;
}

PollQuery read_poll_query(std::optional<std::string_view> query) {
  PollQuery poll;
  if (!query) return poll;
  poll.participant = find_query_param(*query, "participant_id");
  if (const auto after = find_query_param(*query, "after")) poll.after = parse_poll_after(*after);
  return poll;
}

bool passes_poll_filter(const StoredSignal& signal, std::optional<std::string_view> participant) {
  if (!participant) return true;
  const StoredSignal::Texts texts = signal.texts();
  if (!texts.to_participant_id) return true;
  return *texts.to_participant_id == *participant || texts.from_participant_id == *participant;
}

}  // namespace relay
