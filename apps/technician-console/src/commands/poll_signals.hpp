// `poll-signals`: one poll of a session's signals, printing each and saving capture frames.
#pragma once

#include <string>

#include "records/relay_records.hpp"

namespace console {

// "signal={id} seq={sequence} from={sender} to={recipient or "broadcast"} kind={kind}
// at={created_at} payload={compact payload}".
[[nodiscard]] std::string signal_line(const RelaySignal& signal);

}  // namespace console
