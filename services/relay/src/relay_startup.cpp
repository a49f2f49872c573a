// The relay's run from start to the end of its request loop.
#include "relay_startup.hpp"

#include <csignal>
#include <optional>
#include <utility>

#include "callbacks/callback_settings.hpp"
#include "process/config.hpp"
#include "process/fatal.hpp"
#include "process/open_files_limit.hpp"
#include "process/output_lines.hpp"
#include "routes/router.hpp"
#include "server/http_server.hpp"
#include "sessions/session_store.hpp"

namespace relay {

std::string configured_bind_text() {
  return environment_value("RELAY_BIND").value_or(std::string(kDefaultBind));
}

int run_relay() {
  // A reader that closes its end of a pipe, or a client that goes away, must show up as EPIPE
  // on the write instead of ending the process.
  std::signal(SIGPIPE, SIG_IGN);
  // Each client holds a descriptor until its deadline passes; the soft default of about a
  // thousand would be easy for one client to fill. Failing that, the current limit serves.
  (void)raise_open_files_limit();
  const std::string bind_text = configured_bind_text();
  auto server = start_http_server(bind_text, route_reads_body);
  if (!server) fatal("relay should bind to requested address: " + server.error());
  SessionStore store;
  const std::optional<CallbackConfig> callbacks = decide_callbacks();
  print_line("imbrix listening on " + bind_text);
  while (std::optional<HttpRequest> request = (*server)->next_request()) {
    route_request(std::move(*request), store, callbacks ? &*callbacks : nullptr);
  }
  return 0;
}

}  // namespace relay
