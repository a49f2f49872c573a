// The options that several subcommands declare, each with one declaration wherever it occurs.
#include "commands/shared_options.hpp"

#include <string_view>

namespace console {
namespace {

constexpr std::string_view kDefaultRelay = "http://localhost:4100";
constexpr std::string_view kDefaultRole = "technician";

}  // namespace

OptionDecl relay_option() { return text_option("relay", OptionNeed::kDefault, kDefaultRelay); }
OptionDecl session_id_option() { return text_option("session_id"); }
OptionDecl participant_id_option() { return text_option("participant_id"); }
OptionDecl role_option() { return text_option("role", OptionNeed::kDefault, kDefaultRole); }
OptionDecl token_option() { return text_option("token"); }
OptionDecl to_participant_id_option() { return text_option("to_participant_id"); }

}  // namespace console
