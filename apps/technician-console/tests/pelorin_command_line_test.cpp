// Runs of the built `pelorin` binary: which stream each outcome uses, and the status.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/binary_run.hpp"

namespace {

using console_test::ProcessRun;
using console_test::run_pelorin;
using testing::HasSubstr;
using testing::StartsWith;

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
