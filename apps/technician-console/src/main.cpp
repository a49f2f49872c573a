// The `pelorin` console's entry: the run decides the exit status, and main returns it.
#include "run.hpp"

int main(int argc, char** argv) { return console::run_console(argc, argv); }
