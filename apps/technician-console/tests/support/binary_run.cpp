// Running the built `pelorin` binary and collecting its exit status and both output streams.
#include "support/binary_run.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string_view>
#include <thread>
#include <utility>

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

bool names_variable(const std::string& entry, std::string_view name) {
  return entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 &&
         entry[name.size()] == '=';
}

// This process's environment less the withheld variables, with `added` and, unless `added`
// sets its own, the local host exempt from any proxy.
std::vector<std::string> child_environment(const std::vector<std::string>& added) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!is_withheld_variable(*entry)) env.emplace_back(*entry);
  }
  env.insert(env.end(), added.begin(), added.end());
  for (const char* name : {"NO_PROXY", "no_proxy"}) {
    const bool set = std::any_of(added.begin(), added.end(), [&](const std::string& entry) {
      return names_variable(entry, name);
    });
    if (!set) env.push_back(std::string(name) + "=127.0.0.1,localhost");
  }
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
// wait status, or nullopt when it had to be killed.
std::optional<int> wait_bounded(pid_t pid) {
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
    return std::nullopt;
  }
  return status;
}

// In the child: sets up its streams and limit and becomes the binary; never returns. Allocates
// nothing, since another thread of the test may have held the allocator's lock at the fork.
[[noreturn]] void exec_child(const char* out_path, const char* err_path, int pipe_end,
                             const RunSettings& settings, char* const* argv, char* const* envp) {
  const int out =
      settings.closed_stdout ? pipe_end : open(out_path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const int err = open(err_path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) {
    _exit(127);
  }
  if (settings.address_space_bytes) {
    const rlimit limit{*settings.address_space_bytes, *settings.address_space_bytes};
    if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
  }
  if (settings.file_size_bytes) {
    const rlimit limit{*settings.file_size_bytes, *settings.file_size_bytes};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
  }
  // Signals that tests send take their usual effect, whatever the test runner ignores.
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGXFSZ}) signal(signal_number, SIG_DFL);
  // A run ended by a signal on purpose leaves no core file behind.
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  execve(argv[0], argv, envp);
  _exit(127);
}

}  // namespace

StartedPelorin::StartedPelorin(std::vector<std::string> args, const RunSettings& settings) {
  args.insert(args.begin(), PELORIN_BINARY);
  std::vector<char*> argv = pointers(args);
  std::vector<std::string> env_texts = child_environment(settings.environment);
  std::vector<char*> envp = pointers(env_texts);

  int pipe_ends[2] = {-1, -1};
  if (settings.closed_stdout) {
    if (pipe(pipe_ends) != 0) ADD_FAILURE() << "cannot make a pipe";
    close(pipe_ends[0]);
  }
  const std::string out_path = (scratch_.path() / "out").string();
  const std::string err_path = (scratch_.path() / "err").string();
  pid_ = fork();
  if (pid_ == 0) {
    exec_child(out_path.c_str(), err_path.c_str(), pipe_ends[1], settings, argv.data(),
               envp.data());
  }
  if (settings.closed_stdout) close(pipe_ends[1]);
  if (pid_ < 0) ADD_FAILURE() << "cannot start pelorin";
}

StartedPelorin::~StartedPelorin() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
}

ProcessRun StartedPelorin::finish() {
  ProcessRun run;
  if (pid_ <= 0) return run;
  const std::optional<int> status = wait_bounded(std::exchange(pid_, -1));
  if (status && WIFEXITED(*status)) run.exit_status = WEXITSTATUS(*status);
  if (status && WIFSIGNALED(*status)) run.end_signal = WTERMSIG(*status);
  run.out = file_content(scratch_.path() / "out");
  run.err = file_content(scratch_.path() / "err");
  return run;
}

ProcessRun run_pelorin(std::vector<std::string> args, const RunSettings& settings) {
  return StartedPelorin(std::move(args), settings).finish();
}

ProcessRun run_pelorin(std::vector<std::string> args, bool closed_stdout,
                       std::optional<std::uint64_t> address_space_bytes) {
  return run_pelorin(std::move(args),
                     RunSettings{closed_stdout, address_space_bytes, std::nullopt, {}});
}

}  // namespace console_test
