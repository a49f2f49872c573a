// Running the real relay binary in tests: start it with a given environment, read its start-up
// lines, and collect its exit status and output.
#include "test_support/relay_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <thread>

namespace test_support {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::milliseconds kStartupTimeout{10000};
constexpr std::chrono::milliseconds kExitTimeout{10000};
constexpr int kStartAttempts = 5;

// Reads errno when it is called, so it must come straight after the failing call.
std::string system_error(const char* step) {
  return std::string(step) + ": " + std::strerror(errno);
}

// Child side of start(): only async-signal-safe calls between fork and exec.
[[noreturn]] void exec_relay(const RelayOptions& options, int stdout_write, int stderr_write,
                             char* const argv[], char* const envp[]) {
  ::dup2(stdout_write, STDOUT_FILENO);
  ::dup2(stderr_write, STDERR_FILENO);
  // Gives the relay an empty standard input instead of the test runner's. If the open fails, the
  // inherited one stays.
  const int null_fd = ::open("/dev/null", O_RDONLY);
  if (null_fd >= 0) ::dup2(null_fd, STDIN_FILENO);
  ::close_range(3, ~0U, 0);
  if (options.open_files) {
    // The hard limit falls back to the soft value, so giving only open_files sets both limits to
    // the same number.
    const rlimit limit{*options.open_files, options.open_files_hard.value_or(*options.open_files)};
    ::setrlimit(RLIMIT_NOFILE, &limit);
  }
  ::execve(IMBRIX_BINARY, argv, envp);
  ::_exit(127);
}

// For example, exit(2) gives 2, and death by any signal gives -1.
int decode_status(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

// The strings in entries and program own the bytes that envp and argv point into, so they must
// live until the fork. Building everything here keeps the child from allocating before exec.
tl::expected<RelayProcess, std::string> RelayProcess::start(const RelayOptions& options) {
  std::vector<std::string> entries;
  for (const auto& [name, value] : options.environment) entries.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& entry : entries) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::string program = IMBRIX_BINARY;
  char* const argv[] = {program.data(), nullptr};

  int out[2];
  int err[2];
  // Close-on-exec keeps these pipe ends out of the relay. Only the copies that dup2 puts on
  // descriptors 1 and 2 survive the exec.
  if (::pipe2(out, O_CLOEXEC) != 0) return tl::unexpected(system_error("pipe"));
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(out[0]);
    ::close(out[1]);
    return tl::unexpected(system_error("pipe"));
  }
  // Closed before the fork, so neither process holds a reader and the relay's writes to standard
  // output find none.
  if (options.close_stdout_reader) ::close(out[0]);
  const pid_t pid = ::fork();
  // The child never returns from here. Afterwards the parent drops its write ends, which is what
  // lets pump see end of file once the writers are gone.
  if (pid == 0) exec_relay(options, out[1], err[1], argv, envp.data());
  ::close(out[1]);
  ::close(err[1]);
  if (pid < 0) {
    if (!options.close_stdout_reader) ::close(out[0]);
    ::close(err[0]);
    return tl::unexpected(system_error("fork"));
  }
  // A stdout descriptor of -1 makes pump and read_stdout_line treat standard output as already
  // ended.
  return RelayProcess(pid, options.close_stdout_reader ? -1 : out[0], err[0]);
}

RelayProcess::RelayProcess(pid_t pid, int stdout_fd, int stderr_fd)
    : pid_(pid), stdout_fd_(stdout_fd), stderr_fd_(stderr_fd) {}

// The moved-from object gets pid -1, descriptors -1 and reaped_ true, so its destructor neither
// kills the process nor closes the pipes now owned here.
RelayProcess::RelayProcess(RelayProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      stdout_fd_(std::exchange(other.stdout_fd_, -1)),
      stderr_fd_(std::exchange(other.stderr_fd_, -1)),
      stdout_text_(std::move(other.stdout_text_)),
      stdout_taken_(other.stdout_taken_),
      stderr_text_(std::move(other.stderr_text_)),
      reaped_(std::exchange(other.reaped_, true)),
      exit_status_(other.exit_status_) {}

RelayProcess::~RelayProcess() {
  if (pid_ > 0 && !reaped_) kill_and_collect();
  if (stdout_fd_ >= 0) ::close(stdout_fd_);
  if (stderr_fd_ >= 0) ::close(stderr_fd_);
}

// poll ignores negative descriptors, so a pipe that has already ended is skipped. The result is
// false only when both pipes have ended. A timeout or a poll error still returns true, so callers
// stop by the clock.
bool RelayProcess::pump(Clock::time_point deadline) {
  pollfd fds[2] = {{stdout_fd_, POLLIN, 0}, {stderr_fd_, POLLIN, 0}};
  if (stdout_fd_ < 0 && stderr_fd_ < 0) return false;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  // A past deadline becomes a zero timeout, which makes this a non-blocking check.
  const int ready = ::poll(fds, 2, static_cast<int>(std::max<long>(0, left.count())));
  if (ready <= 0) return true;
  int* fd_of[2] = {&stdout_fd_, &stderr_fd_};
  std::string* text_of[2] = {&stdout_text_, &stderr_text_};
  // Each ready pipe gets at most one read of 4096 bytes per call. End of file or any error other
  // than EINTR closes that pipe for good.
  for (int i = 0; i < 2; ++i) {
    if (*fd_of[i] < 0 || fds[i].revents == 0) continue;
    char buffer[4096];
    const ssize_t got = ::read(*fd_of[i], buffer, sizeof buffer);
    if (got > 0) {
      text_of[i]->append(buffer, static_cast<std::size_t>(got));
    } else if (got == 0 || errno != EINTR) {
      ::close(*fd_of[i]);
      *fd_of[i] = -1;
    }
  }
  return true;
}

// Lines stay in stdout_text_, and only the offset moves. For "a\nb", the first call returns "a"
// and sets the offset to 2; a later call pumps until "b" is followed by a line feed.
std::optional<std::string> RelayProcess::read_stdout_line(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const std::size_t end = stdout_text_.find('\n', stdout_taken_);
    if (end != std::string::npos) {
      std::string line = stdout_text_.substr(stdout_taken_, end - stdout_taken_);
      stdout_taken_ = end + 1;
      return line;
    }
    // A last line with no line feed is never returned here. It still shows up in the stdout_text
    // reported at exit.
    if (stdout_fd_ < 0 || Clock::now() >= deadline) return std::nullopt;
    pump(deadline);
  }
}

RelayExit RelayProcess::wait_for_exit(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // Pumps in slices of about 20 ms while waiting, so a relay blocked on a full pipe can still
  // finish.
  while (!reaped_ && Clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      reaped_ = true;
      exit_status_ = decode_status(status);
      break;
    }
    pump(std::min(deadline, Clock::now() + std::chrono::milliseconds(20)));
  }
  if (!reaped_) return kill_and_collect();
  // After reaping, drains until both pipes end or the deadline passes. Anything that still holds a
  // write end keeps this loop going until the deadline.
  while (pump(std::min(deadline, Clock::now() + std::chrono::milliseconds(200))) &&
         Clock::now() < deadline) {
  }
  return {exit_status_, stdout_text_, stderr_text_};
}

// Once the process is reaped, a later call only drains, for up to two seconds.
RelayExit RelayProcess::kill_and_collect() {
  if (!reaped_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    exit_status_ = -1;
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(2000);
  while (pump(deadline) && Clock::now() < deadline) {
  }
  return {exit_status_, stdout_text_, stderr_text_};
}

RelayExit run_relay_to_exit(const RelayOptions& options, std::chrono::milliseconds timeout) {
  auto process = RelayProcess::start(options);
  // A failed start looks like exit status -1, with the error text carried in stderr_text.
  if (!process) return {-1, "", process.error()};
  return process->wait_for_exit(timeout);
}

tl::expected<ListeningRelay, std::string> start_listening_relay(RelayOptions options) {
  // A placeholder entry is added once, and each attempt rewrites its value, since it stays the
  // last entry.
  options.environment.emplace_back("RELAY_BIND", "");
  std::string last_failure = "no attempt made";
  for (int attempt = 0; attempt < kStartAttempts; ++attempt) {
    const std::uint16_t port = pick_free_port();
    const std::string bind_text = "127.0.0.1:" + std::to_string(port);
    options.environment.back().second = bind_text;
    auto process = RelayProcess::start(options);
    // A failure to start the process is returned at once and not retried.
    if (!process) return tl::unexpected(process.error());
    std::vector<std::string> lines;
    // Each line gets the full startup timeout, so a relay that keeps printing can hold this loop
    // longer than one timeout.
    while (auto line = process->read_stdout_line(kStartupTimeout)) {
      lines.push_back(*line);
      if (*line == "imbrix listening on " + bind_text) {
        return ListeningRelay{std::move(*process), port, std::move(lines)};
      }
    }
    // Reached when standard output ended or went quiet. A relay that is still running is killed
    // once the exit timeout passes.
    const RelayExit ended = process->wait_for_exit(kExitTimeout);
    last_failure = "relay exited with " + std::to_string(ended.exit_status) +
                   ", stdout: " + ended.stdout_text + ", stderr: " + ended.stderr_text;
    // Only a taken port leads to another attempt; any other failure ends the loop with that
    // failure.
    if (ended.stderr_text.find("Address already in use") == std::string::npos) break;
  }
  return tl::unexpected(last_failure);
}

}  // namespace test_support
