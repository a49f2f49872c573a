// The seller overview that the console reads from the platform API.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <json_records/read_error.hpp>
#include <json_records/record.hpp>

namespace console {

// Strings are opaque texts and numbers are held to their range only: negative amounts and
// minutes are taken as they come.

struct SellerSummary {
  std::string name;
  bool verified = false;
  std::int32_t response_sla_minutes = 0;

  friend bool operator==(const SellerSummary&, const SellerSummary&) = default;
};

struct ApiSession {
  std::string id;
  std::string status;
  std::string ai_summary;

  friend bool operator==(const ApiSession&, const ApiSession&) = default;
};

// ApiQuote and ApiOrder share their fields but are distinct records with their own names in
// reading errors.
struct ApiQuote {
  std::string id;
  std::string title;
  std::string status;
  std::int32_t amount_usd = 0;

  friend bool operator==(const ApiQuote&, const ApiQuote&) = default;
};

struct ApiOrder {
  std::string id;
  std::string title;
  std::string status;
  std::int32_t amount_usd = 0;

  friend bool operator==(const ApiOrder&, const ApiOrder&) = default;
};

struct ApiInvoice {
  std::string id;
  std::int32_t gross_usd = 0;
  std::string quickbooks_sync;

  friend bool operator==(const ApiInvoice&, const ApiInvoice&) = default;
};

struct SellerOverview {
  SellerSummary seller;
  std::vector<ApiSession> sessions;
  std::vector<ApiQuote> quotes;
  std::vector<ApiOrder> orders;
  std::vector<ApiInvoice> invoices;

  friend bool operator==(const SellerOverview&, const SellerOverview&) = default;
};

// Declarations found by the record library through argument-dependent lookup; JSON keys are
// camelCase.
const jsonrec::RecordSpec<SellerSummary>& record_spec(const SellerSummary*);
const jsonrec::RecordSpec<ApiSession>& record_spec(const ApiSession*);
const jsonrec::RecordSpec<ApiQuote>& record_spec(const ApiQuote*);
const jsonrec::RecordSpec<ApiOrder>& record_spec(const ApiOrder*);
const jsonrec::RecordSpec<ApiInvoice>& record_spec(const ApiInvoice*);
const jsonrec::RecordSpec<SellerOverview>& record_spec(const SellerOverview*);

// Readers of a whole text (bytes): the top value in object or array form, then only white
// space. On failure the reading error (message, line, column); nothing partial is kept.
[[nodiscard]] jsonrec::ReadResult<SellerOverview> read_seller_overview(std::string_view body);
[[nodiscard]] jsonrec::ReadResult<SellerSummary> read_seller_summary(std::string_view body);
[[nodiscard]] jsonrec::ReadResult<ApiSession> read_api_session(std::string_view body);
[[nodiscard]] jsonrec::ReadResult<std::vector<ApiSession>> read_api_session_array(
    std::string_view body);
[[nodiscard]] jsonrec::ReadResult<ApiQuote> read_api_quote(std::string_view body);
[[nodiscard]] jsonrec::ReadResult<std::vector<ApiQuote>> read_api_quote_array(
    std::string_view body);
[[nodiscard]] jsonrec::ReadResult<ApiOrder> read_api_order(std::string_view body);
[[nodiscard]] jsonrec::ReadResult<std::vector<ApiOrder>> read_api_order_array(
    std::string_view body);
[[nodiscard]] jsonrec::ReadResult<ApiInvoice> read_api_invoice(std::string_view body);
[[nodiscard]] jsonrec::ReadResult<std::vector<ApiInvoice>> read_api_invoice_array(
    std::string_view body);

}  // namespace console
