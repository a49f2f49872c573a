// Runs of the built `pelorin` binary: which stream each outcome uses, and the status.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using testing::HasSubstr;
using testing::StartsWith;

struct ProcessRun {
  int exit_status = -1;
  std::string out;
  std::string err;
};

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the binary with `args`, its streams captured in files, for at most 10 s.
ProcessRun run_pelorin(const std::vector<std::string>& args) {
  const auto dir =
      std::filesystem::temp_directory_path() / ("pelorin-cli-test-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const auto out_path = dir / "out";
  const auto err_path = dir / "err";
  std::vector<char*> argv{const_cast<char*>(PELORIN_BINARY)};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0)
      _exit(127);
    unsetenv("NO_COLOR");
    execv(argv[0], argv.data());
    _exit(127);
  }
  ProcessRun run;
  if (pid < 0) return run;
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
  }
  if (WIFEXITED(status)) run.exit_status = WEXITSTATUS(status);
  run.out = read_file(out_path);
  run.err = read_file(err_path);
  std::filesystem::remove_all(dir);
  return run;
}

TEST(PelorinCommandLine, NoArgumentPrintsRootHelpOnStderrWithStatusTwo) {
  const ProcessRun run = run_pelorin({});
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_THAT(run.err, StartsWith("Tavrelle technician console CLI\n\nUsage: pelorin <COMMAND>\n"));
}

TEST(PelorinCommandLine, HelpOptionPrintsRootHelpOnStdoutWithStatusZero) {
  const ProcessRun run = run_pelorin({"--help"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_THAT(run.out, StartsWith("Tavrelle technician console CLI\n"));
  EXPECT_THAT(run.out, HasSubstr("\n  key-press\n"));
}

TEST(PelorinCommandLine, HelpSubcommandPrintsSubcommandHelpOnStdout) {
  const ProcessRun run = run_pelorin({"help", "join"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_THAT(run.out, StartsWith("Usage: pelorin join [OPTIONS] --session-id <SESSION_ID>"));
  EXPECT_THAT(run.out, HasSubstr("--role <ROLE>                      [default: technician]\n"));
}

TEST(PelorinCommandLine, UsageErrorGoesToStderrWithStatusTwo) {
  const ProcessRun run = run_pelorin({"sessions", "--rel", "x"});
  EXPECT_EQ(run.exit_status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err,
            "error: unexpected argument '--rel' found\n\nUsage: pelorin sessions [OPTIONS]\n\n"
            "For more information, try '--help'.\n");
}

}  // namespace
