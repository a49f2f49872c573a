// Start-up of the real relay binary: the lines it prints, its fatal errors and exit statuses.
#include "relay_startup.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <test_support/relay_process.hpp>
#include <test_support/scoped_environment.hpp>

#include "support/temporary_files.hpp"

namespace relay {
namespace {

using test_support::Environment;
using test_support::RelayExit;
using test_support::RelayOptions;
using test_support::RelayProcess;
using test_support::run_relay_to_exit;
using test_support::start_listening_relay;
using test_support::with_environment;

// Upper bound each start-up test waits for the relay to print a line or to exit.
constexpr std::chrono::milliseconds kExitWait{10000};

// Temporary files that live as long as the fixture.
class RelayStartup : public ::testing::Test {
 protected:
  // write returns a path that goes into the relay's environment, so the file must stay readable
  // until the relay has read it at start-up.
  TemporaryFiles files_;
};

// Each case starts a relay with only the listed variables and compares every line printed before
// the listening line. A callback line appears only when a secret is found and callbacks are not
// disabled, and it shows the base exactly as read.
TEST_F(RelayStartup, PrintsTheCallbackLineOnlyWhenCallbacksAreOn) {
  struct Case {
    const char* what;
    Environment environment;
    std::vector<std::string> callback_lines;  // printed before the listening line
  };
  // Expected callback lines end in the base; the case with an empty base file expects this prefix
  // alone.
  const std::string enabled = "relay callbacks enabled -> ";
  // From the cases: the disabling value matches true in any letter case but not with a trailing
  // blank. A file value loses its trailing \n or \r\n but keeps leading blanks. A _FILE variable
  // wins over its plain variable. A set RELAY_CALLBACK_SECRET, even an empty one, means
  // SESSION_SECRET is not consulted. The nonexistent paths show which files are never opened.
  const Case cases[] = {
      {"no configuration: off for want of a secret", {}, {}},
      {"only SESSION_SECRET: on with the default base",
       {{"SESSION_SECRET", "s"}},
       {enabled + "http://127.0.0.1:4000/api"}},
      {"disabled in capitals: the base file is never read",
       {{"RELAY_DISABLE_CALLBACKS", "TRUE"},
        {"SESSION_SECRET", "s"},
        {"RELAY_API_BASE_FILE", "/nonexistent/api-base"}},
       {}},
      {"true with a trailing blank does not disable",
       {{"RELAY_DISABLE_CALLBACKS", "true "}, {"SESSION_SECRET", "s"}},
       {enabled + "http://127.0.0.1:4000/api"}},
      {"disabling file holding true and a line break",
       {{"RELAY_DISABLE_CALLBACKS_FILE", files_.write("true\n")}, {"SESSION_SECRET", "s"}},
       {}},
      {"base with three trailing slashes is printed as configured",
       {{"RELAY_API_BASE", "http://127.0.0.1:4000/api///"}, {"RELAY_CALLBACK_SECRET", "c"}},
       {enabled + "http://127.0.0.1:4000/api///"}},
      {"empty base file wins over the plain variable",
       {{"RELAY_API_BASE_FILE", files_.write("")},
        {"RELAY_API_BASE", "http://127.0.0.1:4000/api"},
        {"SESSION_SECRET", "s"}},
       {enabled}},
      {"base file keeps leading blanks and loses its line break",
       {{"RELAY_API_BASE_FILE", files_.write("  http://127.0.0.1:4000/api\r\n")},
        {"SESSION_SECRET", "s"}},
       {enabled + "  http://127.0.0.1:4000/api"}},
      {"empty callback secret is a secret: SESSION_SECRET is not read",
       {{"RELAY_CALLBACK_SECRET", ""}, {"SESSION_SECRET_FILE", "/nonexistent/session-secret"}},
       {enabled + "http://127.0.0.1:4000/api"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The listening line is checked against relay->port, so the expectation holds for whatever
    // port the relay ends up on.
    auto relay = start_listening_relay(with_environment(c.environment));
    ASSERT_TRUE(relay.has_value()) << relay.error();
    std::vector<std::string> expected = c.callback_lines;
    expected.push_back("imbrix listening on 127.0.0.1:" + std::to_string(relay->port));
    EXPECT_EQ(relay->startup_lines, expected);
    // The relay is killed rather than left to exit. Empty stderr shows that none of these setups
    // printed an error.
    const RelayExit ended = relay->process.kill_and_collect();
    EXPECT_EQ(ended.stderr_text, "");
  }
}

// Port 0 lets the system choose a port, yet the line repeats the configured text with :0, not the
// port actually chosen.
TEST_F(RelayStartup, ListeningLineShowsTheBindTextAsConfigured) {
  auto process = RelayProcess::start(with_environment({{"RELAY_BIND", "127.0.0.1:0"}}));
  ASSERT_TRUE(process.has_value()) << process.error();
  EXPECT_EQ(process->read_stdout_line(kExitWait),
            std::optional<std::string>("imbrix listening on 127.0.0.1:0"));
}

// Each bad setting must end the process with status 101, print nothing on stdout, and print
// exactly the given message on stderr.
TEST_F(RelayStartup, FatalErrorsPrintTheirMessageAndExitWith101) {
  struct Case {
    const char* what;
    Environment environment;
    std::string stderr_text;
  };
  // The path is generated, so the expected message is built from it rather than written out.
  const std::string non_utf8_base_file = files_.write("http://\xFF");
  // Bind text must be a host and a port. Brackets are rejected around an IPv4 address and around a
  // host name alike.
  const Case cases[] = {
      {"empty bind address",
       {{"RELAY_BIND", ""}},
       "relay should bind to requested address: invalid socket address\n"},
      {"bind address without a port",
       {{"RELAY_BIND", "127.0.0.1"}},
       "relay should bind to requested address: invalid socket address\n"},
      {"IPv4 address in brackets",
       {{"RELAY_BIND", "[127.0.0.1]:0"}},
       "relay should bind to requested address: invalid socket address\n"},
      {"host name in brackets",
       {{"RELAY_BIND", "[localhost]:0"}},
       "relay should bind to requested address: invalid socket address\n"},
      {"missing callback secret file",
       {{"RELAY_BIND", "127.0.0.1:0"}, {"RELAY_CALLBACK_SECRET_FILE", "/nonexistent/secret"}},
       "failed to read RELAY_CALLBACK_SECRET_FILE from /nonexistent/secret: No such file or "
       "directory (os error 2)\n"},
      {"missing disabling file",
       {{"RELAY_BIND", "127.0.0.1:0"}, {"RELAY_DISABLE_CALLBACKS_FILE", "/nonexistent/flag"}},
       "failed to read RELAY_DISABLE_CALLBACKS_FILE from /nonexistent/flag: No such file or "
       "directory (os error 2)\n"},
      {"non-UTF-8 base file",
       {{"RELAY_BIND", "127.0.0.1:0"},
        {"RELAY_API_BASE_FILE", non_utf8_base_file},
        {"SESSION_SECRET", "s"}},
       "failed to read RELAY_API_BASE_FILE from " + non_utf8_base_file +
           ": stream did not contain valid UTF-8\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const RelayExit ended = run_relay_to_exit(with_environment(c.environment), kExitWait);
    EXPECT_EQ(ended.exit_status, 101);
    EXPECT_EQ(ended.stdout_text, "");
    EXPECT_EQ(ended.stderr_text, c.stderr_text);
  }
}

// A listening socket on an ephemeral loopback port holds that port, so the relay's bind to the
// same text must fail.
TEST_F(RelayStartup, PortInUseIsFatal) {
  const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(holder, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(holder, 1), 0);
  // getsockname fills in the port the system chose for port 0. length has to start as the size of
  // address.
  ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const std::string bind_text = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  const RelayExit ended =
      run_relay_to_exit(with_environment({{"RELAY_BIND", bind_text}}), kExitWait);
  ::close(holder);
  EXPECT_EQ(ended.exit_status, 101);
  EXPECT_EQ(ended.stdout_text, "");
  EXPECT_EQ(ended.stderr_text,
            "relay should bind to requested address: Address already in use (os error 98)\n");
}

// close_stdout_reader closes the reading end of the relay's stdout, so its first print fails with
// a broken pipe and the process exits with 101.
TEST_F(RelayStartup, ClosedStandardOutputIsFatal) {
  RelayOptions options = with_environment({{"RELAY_BIND", "127.0.0.1:0"}});
  options.close_stdout_reader = true;
  const RelayExit ended = run_relay_to_exit(options, kExitWait);
  EXPECT_EQ(ended.exit_status, 101);
  EXPECT_EQ(ended.stderr_text, "failed printing to stdout: Broken pipe (os error 32)\n");
}

TEST(RelayBind, DefaultsOnlyWhenUnsetOrNotUtf8) {
  struct Case {
    const char* value;  // nullptr: unset
    std::string bind_text;
  };
  const Case cases[] = {{nullptr, "0.0.0.0:4100"},
                        {"bad\xFF:1", "0.0.0.0:4100"},
                        {"", ""},
                        {" 127.0.0.1:5 ", " 127.0.0.1:5 "}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    // Scoped to one loop pass, so each case sees only its own RELAY_BIND.
    const test_support::ScopedEnvironment bind(
        {{"RELAY_BIND", c.value ? std::optional<std::string>(c.value) : std::nullopt}});
    EXPECT_EQ(configured_bind_text(), c.bind_text);
  }
}

}  // namespace
}  // namespace relay
