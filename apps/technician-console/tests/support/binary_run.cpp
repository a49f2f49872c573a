// Running the built `pelorin` binary and collecting its exit status and both output streams.
#include "support/binary_run.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "support/scratch_files.hpp"

extern char** environ;

namespace console_test {
namespace {

// True for the variables the child must not inherit: proxy settings, which could route its
// requests for a local fake relay through a proxy, and NO_COLOR.
bool is_withheld_variable(const char* entry) {
  const std::string name(entry, std::strcspn(entry, "="));
  for (const char* withheld : {"http_proxy", "https_proxy", "all_proxy", "no_proxy", "HTTP_PROXY",
                               "HTTPS_PROXY", "ALL_PROXY", "NO_PROXY", "NO_COLOR"}) {
    if (name == withheld) return true;
  }
  return false;
}

// This process's environment less the withheld variables, with the local host exempt from any
// proxy.
std::vector<std::string> child_environment() {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!is_withheld_variable(*entry)) env.emplace_back(*entry);
  }
  env.emplace_back("NO_PROXY=127.0.0.1,localhost");
  env.emplace_back("no_proxy=127.0.0.1,localhost");
  return env;
}

// The null-terminated pointer array that exec takes; valid while `texts` is.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// Waits at most 10 s for `pid`; a child still running then is killed and the test fails. The
// exit code, or -1.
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

}  // namespace

ProcessRun run_pelorin(std::vector<std::string> args, bool closed_stdout,
                       std::optional<std::uint64_t> address_space_bytes) {
  const ScratchDirectory scratch;
  const std::string out_path = (scratch.path() / "out").string();
  const std::string err_path = (scratch.path() / "err").string();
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
    const int out =
        closed_stdout ? pipe_ends[1] : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) {
      _exit(127);
    }
    if (address_space_bytes) {
      const rlimit limit{*address_space_bytes, *address_space_bytes};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
    }
    execve(argv[0], argv.data(), envp.data());
    _exit(127);
  }
  if (closed_stdout) close(pipe_ends[1]);
  ProcessRun run;
  if (pid < 0) return run;
  run.exit_status = wait_bounded(pid);
  run.out = file_content(out_path);
  run.err = file_content(err_path);
  return run;
}

}  // namespace console_test
