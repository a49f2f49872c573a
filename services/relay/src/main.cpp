// The imbrix relay: configured by its environment; command-line arguments are ignored.
#include "relay_startup.hpp"

int main() { return relay::run_relay(); }
