// Runs of the built `pelorin` binary against a fake relay: exit statuses and what each stream gets.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "fake_http_server.hpp"

extern char** environ;

namespace {

struct ProcessRun {
  int exit_status = -1;
  std::string out;
  std::string err;
};

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool is_proxy_variable(const char* entry) {
  const std::string name(entry, std::strcspn(entry, "="));
  for (const char* proxy : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY",
                            "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY"}) {
    if (name == proxy) return true;
  }
  return false;
}

// This process's environment without proxy settings, and with the local host exempt from any.
std::vector<std::string> child_environment() {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!is_proxy_variable(*entry)) env.emplace_back(*entry);
  }
  env.emplace_back("NO_PROXY=127.0.0.1,localhost");
  env.emplace_back("no_proxy=127.0.0.1,localhost");
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// Waits at most 10 s for `pid`; a child still running then is killed and the test fails.
int wait_bounded(pid_t pid) {
  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 1000 && done == 0; ++i) {
    done = waitpid(pid, &status, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    ADD_FAILURE() << "pelorin did not finish within 10 s";
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the binary with `args`. Its standard error goes to a file; its standard output to a file,
// or, with `closed_stdout`, into a pipe whose reading end is already closed.
ProcessRun run_pelorin(std::vector<std::string> args, bool closed_stdout = false) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("pelorin-run-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string out_path = (dir / "out").string();
  const std::string err_path = (dir / "err").string();
  args.insert(args.begin(), PELORIN_BINARY);
  std::vector<char*> argv = pointers(args);
  std::vector<std::string> env_texts = child_environment();
  std::vector<char*> envp = pointers(env_texts);

  int pipe_ends[2] = {-1, -1};
  if (closed_stdout) {
    if (pipe(pipe_ends) != 0) ADD_FAILURE() << "cannot make a pipe";
    close(pipe_ends[0]);
  }
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = closed_stdout ? pipe_ends[1]
                                  : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) {
      _exit(127);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (closed_stdout) close(pipe_ends[1]);
  ProcessRun run;
  if (pid < 0) return run;
  run.exit_status = wait_bounded(pid);
  run.out = read_file(out_path);
  run.err = read_file(err_path);
  std::filesystem::remove_all(dir);
  return run;
}

class PelorinRun : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(relay_.start()); }

  console_test::FakeHttpServer relay_;
};

TEST_F(PelorinRun, SuccessPrintsResultLinesOnlyAndExitsWithZero) {
  relay_.add_response(console_test::json_reply(
      200, R"({"session_id":"s1","technician_id":"t","device_id":"d","participants":[)"
           R"({"participant_id":"p1","role":"technician","status":"connected"}],"transfers":[]})"));

  const ProcessRun run = run_pelorin(
      {"join", "--relay", relay_.base_url() + "/", "--session-id", "s1", "--participant-id", "p1",
       "--token", "tok"});

  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, "session=s1 participants=1\n");
  EXPECT_EQ(run.err, "");
  ASSERT_EQ(relay_.requests().size(), 1u);
  EXPECT_EQ(relay_.requests()[0].target, "/sessions/s1/join");
  EXPECT_EQ(relay_.requests()[0].body,
            R"({"participant_id":"p1","role":"technician","token":"tok"})");
}

TEST_F(PelorinRun, RejectionWritesTheErrorReportOnStderrAndExitsWithOne) {
  relay_.add_response(console_test::json_reply(404, R"({"error":"session not found"})"));

  const ProcessRun run = run_pelorin({"join", "--relay", relay_.base_url(), "--session-id", "s1",
                                      "--participant-id", "p1", "--token", "tok"});

  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Error: relay join request was rejected\n\nCaused by:\n    HTTP status client "
                     "error (404 Not Found) for url (" +
                         relay_.base_url() + "/sessions/s1/join)\n");
}

TEST_F(PelorinRun, RefusedConnectionExitsWithOneAndPrintsNothingOnStdout) {
  const std::string base = relay_.base_url();
  relay_.stop();

  const ProcessRun run = run_pelorin({"sessions", "--relay", base});

  EXPECT_EQ(run.exit_status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err.rfind("Error: relay sessions request failed\n\nCaused by:\n    0: error "
                          "sending request for url (" + base + "/sessions)\n", 0),
            0u)
      << run.err;
}

TEST_F(PelorinRun, ClosedStdoutEndsTheRunWithStatus101AfterTheRequest) {
  relay_.add_response(console_test::json_reply(200, R"({"sessions":[]})"));

  const ProcessRun run = run_pelorin({"sessions", "--relay", relay_.base_url()}, true);

  EXPECT_EQ(run.exit_status, 101);
  EXPECT_NE(run.err.find("failed printing to stdout: "), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("Error: "), std::string::npos) << run.err;
  EXPECT_EQ(relay_.requests().size(), 1u);
}

}  // namespace
