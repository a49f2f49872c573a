// The `overview` subcommand: the seller's summary from the platform API.
#include "commands/overview_command.hpp"

#include <algorithm>
#include <cstddef>
#include <string>
#include <vector>

#include "commands/base_url.hpp"
#include "commands/fetch_record.hpp"
#include "util/output.hpp"
#include "util/printable_text.hpp"

namespace console {
namespace {

// Defaults used when --api or --seller-id is not given; they are views over literals, so they last
// as long as the process, as bind_option requires.
constexpr std::string_view kDefaultApi = "http://localhost:4000/api";
constexpr std::string_view kDefaultSellerId = "seller-quintaro";

// These limits only cap the entries listed one by one; the count lines always report each list's
// full size.
constexpr std::size_t kListedSessions = 3;
constexpr std::size_t kListedQuotes = 2;
constexpr std::size_t kListedOrders = 2;
constexpr std::size_t kListedInvoices = 2;

// Calls `print` for the first `limit` entries of `entries`, in order.
template <class Entry, class Print>
void print_first(const std::vector<Entry>& entries, std::size_t limit, Print print) {
  // Taking the smaller value keeps the index in range; for example, with one session and a limit
  // of 3, count is 1 and one line is printed.
  std::size_t count = std::min(limit, entries.size());
  for (std::size_t i = 0; i < count; ++i) print(entries[i]);
}

// Prints one line in the form "name=count", for example "quotes=5".
void print_count(const char* name, std::size_t count) {
  print_line(std::string(name) + "=" + std::to_string(count));
}

}  // namespace

const OptionList<Overview>& overview_options() {
  // The identifiers "api" and "seller_id" become the flags --api and --seller-id, because
  // bind_option swaps '_' for '-'.
  static const OptionList<Overview> options{
      bind_option("api", &Overview::api, kDefaultApi),
      bind_option("seller_id", &Overview::seller_id, kDefaultSellerId)};
  return options;
}

void print_seller_overview(const SellerOverview& overview) {
  const SellerSummary& seller = overview.seller;
  // Each text from the reply passes through printable before it is joined into a line.
  print_line("seller=" + printable(seller.name));
  // The flag is printed as the word true or false, not as 1 or 0.
  print_line(std::string("verified=") + (seller.verified ? "true" : "false"));
  print_line("response_sla_minutes=" + std::to_string(seller.response_sla_minutes));
  print_count("active_sessions", overview.sessions.size());
  print_count("quotes", overview.quotes.size());
  print_count("orders", overview.orders.size());
  print_count("invoices", overview.invoices.size());
  print_first(overview.sessions, kListedSessions, [](const ApiSession& session) {
    print_line("session " + printable(session.id) + " [" + printable(session.status) + "] " +
               printable(session.ai_summary));
  });
  print_first(overview.quotes, kListedQuotes, [](const ApiQuote& quote) {
    print_line("quote " + printable(quote.id) + " [" + printable(quote.status) + "] $" +
               std::to_string(quote.amount_usd) + " " + printable(quote.title));
  });
  print_first(overview.orders, kListedOrders, [](const ApiOrder& order) {
    print_line("order " + printable(order.id) + " [" + printable(order.status) + "] $" +
               std::to_string(order.amount_usd) + " " + printable(order.title));
  });
  print_first(overview.invoices, kListedInvoices, [](const ApiInvoice& invoice) {
    print_line("invoice " + printable(invoice.id) + " [" + printable(invoice.quickbooks_sync) +
               "] $" + std::to_string(invoice.gross_usd));
  });
}

Result<void> run_overview(HttpClient& client, const Overview& options) {
  HttpRequest request{
      HttpMethod::kGet, trim_base_url(options.api) + "/crm/seller/" + options.seller_id, {}};
  const RequestMessages messages{"seller overview request failed", "seller overview was rejected",
                                 "seller overview payload was invalid"};
  Result<SellerOverview> overview = fetch_record(client, request, messages, &read_seller_overview);
  // The error is passed up unchanged before anything is printed, so a failed request prints
  // nothing.
  if (!overview) return tl::unexpected(std::move(overview.error()));
  // Printing happens only once the whole record has been read, so the output is never left half
  // written by a failed body.
  print_seller_overview(*overview);
  return {};
}

}  // namespace console
