// The text of the session list reply, written straight from the store.
#pragma once

#include <cstddef>
#include <string>

#include "sessions/session_store.hpp"

namespace relay {

// The pretty text of a RelaySessionList holding every session of `sessions` in the map's
// order. The buffer is reserved once at the reply's exact size, so writing the whole store
// holds no more than the reply. Callers hold the store lock.
std::string session_list_text(const SessionMap& sessions);

// The exact size of session_list_text(sessions), computed from the sizes the signals took when
// they were packed and from the lengths and escapes of each session's other texts.
std::size_t session_list_bytes(const SessionMap& sessions);

}  // namespace relay
