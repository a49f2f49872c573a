// Reading the typed values of one subcommand's matches back into its options record.
#include "cli/cli_matches.hpp"

namespace console {

void MatchReader::note_missing(std::string_view id) {
  if (error) return;
  error = "the following required argument was not provided: " + std::string(id);
}

}  // namespace console
