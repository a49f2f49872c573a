// The `pelorin` console's entry: the run decides the exit status, and main returns it.
#include <cstdio>
#include <new>

#include "run.hpp"

int main(int argc, char** argv) {
  // The last resort: every failure the run expects comes back as a value, but memory can run
  // out anywhere.
  try {
    return console::run_console(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("Error: out of memory\n", stderr);
    return console::kFailureExitStatus;
  }
}
