// Declarations and readers of the seller overview records.
#include "records/overview_records.hpp"

namespace console {

using jsonrec::field;
using jsonrec::make_record;

const jsonrec::RecordSpec<SellerSummary>& record_spec(const SellerSummary*) {
  static const auto spec =
      make_record<SellerSummary>("SellerSummary", field("name", &SellerSummary::name),
                                 field("verified", &SellerSummary::verified),
                                 field("responseSlaMinutes", &SellerSummary::response_sla_minutes));
  return spec;
}

const jsonrec::RecordSpec<ApiSession>& record_spec(const ApiSession*) {
  static const auto spec = make_record<ApiSession>("ApiSession", field("id", &ApiSession::id),
                                                   field("status", &ApiSession::status),
                                                   field("aiSummary", &ApiSession::ai_summary));
  return spec;
}

const jsonrec::RecordSpec<ApiQuote>& record_spec(const ApiQuote*) {
  static const auto spec = make_record<ApiQuote>(
      "ApiQuote", field("id", &ApiQuote::id), field("title", &ApiQuote::title),
      field("status", &ApiQuote::status), field("amountUsd", &ApiQuote::amount_usd));
  return spec;
}

const jsonrec::RecordSpec<ApiOrder>& record_spec(const ApiOrder*) {
  static const auto spec = make_record<ApiOrder>(
      "ApiOrder", field("id", &ApiOrder::id), field("title", &ApiOrder::title),
      field("status", &ApiOrder::status), field("amountUsd", &ApiOrder::amount_usd));
  return spec;
}

const jsonrec::RecordSpec<ApiInvoice>& record_spec(const ApiInvoice*) {
  static const auto spec = make_record<ApiInvoice>(
      "ApiInvoice", field("id", &ApiInvoice::id), field("grossUsd", &ApiInvoice::gross_usd),
      field("quickbooksSync", &ApiInvoice::quickbooks_sync));
  return spec;
}

const jsonrec::RecordSpec<SellerOverview>& record_spec(const SellerOverview*) {
  static const auto spec = make_record<SellerOverview>(
      "SellerOverview", field("seller", &SellerOverview::seller),
      field("sessions", &SellerOverview::sessions), field("quotes", &SellerOverview::quotes),
      field("orders", &SellerOverview::orders), field("invoices", &SellerOverview::invoices));
  return spec;
}

jsonrec::ReadResult<SellerOverview> read_seller_overview(std::string_view body) {
  return jsonrec::read_json<SellerOverview>(body);
}

jsonrec::ReadResult<SellerSummary> read_seller_summary(std::string_view body) {
  return jsonrec::read_json<SellerSummary>(body);
}

jsonrec::ReadResult<ApiSession> read_api_session(std::string_view body) {
  return jsonrec::read_json<ApiSession>(body);
}

jsonrec::ReadResult<std::vector<ApiSession>> read_api_session_array(std::string_view body) {
  return jsonrec::read_json<std::vector<ApiSession>>(body);
}

jsonrec::ReadResult<ApiQuote> read_api_quote(std::string_view body) {
  return jsonrec::read_json<ApiQuote>(body);
}

jsonrec::ReadResult<std::vector<ApiQuote>> read_api_quote_array(std::string_view body) {
  return jsonrec::read_json<std::vector<ApiQuote>>(body);
}

jsonrec::ReadResult<ApiOrder> read_api_order(std::string_view body) {
  return jsonrec::read_json<ApiOrder>(body);
}

jsonrec::ReadResult<std::vector<ApiOrder>> read_api_order_array(std::string_view body) {
  return jsonrec::read_json<std::vector<ApiOrder>>(body);
}

jsonrec::ReadResult<ApiInvoice> read_api_invoice(std::string_view body) {
  return jsonrec::read_json<ApiInvoice>(body);
}

jsonrec::ReadResult<std::vector<ApiInvoice>> read_api_invoice_array(std::string_view body) {
  return jsonrec::read_json<std::vector<ApiInvoice>>(body);
}

}  // namespace console
