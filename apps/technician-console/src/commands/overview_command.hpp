// The `overview` subcommand: the seller's summary from the platform API.
#pragma once

#include <string>
#include <vector>

#include "cli/option_binding.hpp"
#include "http/http_client.hpp"
#include "records/overview_records.hpp"
#include "util/error.hpp"

namespace console {

struct Overview {
  std::string api;
  std::string seller_id;
  bool operator==(const Overview&) const = default;
};

// --api and --seller-id, each with its default, bound to `api` and `seller_id`.
[[nodiscard]] const OptionList<Overview>& overview_options();

// GETs "{api}/crm/seller/{seller_id}" (the api base without its trailing '/', the id as typed)
// and prints the overview. Errors: "seller overview request failed", "seller overview was
// rejected" or "seller overview payload was invalid" over the failed step's error; nothing is
// printed then.
[[nodiscard]] Result<void> run_overview(HttpClient& client, const Overview& options);

// Prints the seven header lines with the full counts of the lists, then the first 3 sessions and
// the first 2 quotes, orders and invoices.
void print_seller_overview(const SellerOverview& overview);

}  // namespace console
