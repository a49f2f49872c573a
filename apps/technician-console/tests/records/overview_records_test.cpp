// Reading the platform API's seller overview into the console's records.
#include "records/overview_records.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "support/record_reading_cases.hpp"

namespace console {
namespace {

using console_test::expect_integer_cases;
using console_test::expect_read_errors;
using console_test::IntegerCase;
using console_test::IntegerSlot;
using console_test::outcome;
using console_test::ReadErrorCase;

// Field order in each brace follows the array form below: seller (name, verified,
// responseSlaMinutes), session (id, status, aiSummary), quote and order (id, title, status,
// amountUsd), invoice (id, grossUsd, quickbooksSync); the order amount −5 shows negatives are
// accepted.
const SellerOverview kExpectedOverview{{"Acme", true, 15},
                                       {{"s1", "open", "printer jam"}},
                                       {{"q1", "Fix", "sent", 120}},
                                       {{"o1", "Fix", "paid", -5}},
                                       {{"i1", 120, "synced"}}};

// The same overview as an object in declared key order, as a reordered object with undeclared
// keys, and as nested arrays by position, all give kExpectedOverview.
TEST(SellerOverviewReading, KeyOrderFormAndUndeclaredKeysGiveTheSameRecords) {
  // 500 '[' then 500 ']' nest far deeper than any record, yet under an undeclared key they are
  // skipped without error.
  const std::string deep = std::string(500, '[') + std::string(500, ']');
  const std::string texts[] = {
      R"({"seller":{"name":"Acme","verified":true,"responseSlaMinutes":15},)"
      R"("sessions":[{"id":"s1","status":"open","aiSummary":"printer jam"}],)"
      R"("quotes":[{"id":"q1","title":"Fix","status":"sent","amountUsd":120}],)"
      R"("orders":[{"id":"o1","title":"Fix","status":"paid","amountUsd":-5}],)"
      R"("invoices":[{"id":"i1","grossUsd":120,"quickbooksSync":"synced"}]})",
      // Reordered, with undeclared keys at every level, one of them nested deeper than any
      // record could be.
      "{\n  \"invoices\": [{\"quickbooksSync\":\"synced\",\"pdf\":{\"url\":null},\"grossUsd\":120,"
      "\"id\":\"i1\"}],\n  \"extra\": " +
          deep +
          ",\n"
          R"( "orders":[{"amountUsd":-5,"status":"paid","title":"Fix","id":"o1","lines":[1,2.5]}],)"
          R"("quotes":[{"currency":"USD","amountUsd":120,"status":"sent","title":"Fix","id":"q1"}],)"
          R"("sessions":[{"aiSummary":"printer jam","status":"open","id":"s1","tags":[]}],)"
          R"("seller":{"responseSlaMinutes":15,"verified":true,"name":"Acme","rating":4.5},)"
          R"("extra":true})",
      R"([["Acme",true,15],[["s1","open","printer jam"]],[["q1","Fix","sent",120]],)"
      R"([["o1","Fix","paid",-5]],[["i1",120,"synced"]]])",
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 60));
    const auto overview = read_seller_overview(text);
    ASSERT_TRUE(overview) << overview.error().display();
    EXPECT_EQ(*overview, kExpectedOverview);
  }
}

// An empty name, false and a negative responseSlaMinutes are valid seller values, and empty lists
// give empty vectors.
TEST(SellerOverviewReading, EmptyListsLeaveOnlyTheSeller) {
  const auto overview =
      read_seller_overview(R"({"seller":{"name":"","verified":false,"responseSlaMinutes":-30},)"
                           R"("sessions":[],"quotes":[],"orders":[],"invoices":[]})");
  ASSERT_TRUE(overview) << overview.error().display();
  EXPECT_EQ(*overview, (SellerOverview{{"", false, -30}, {}, {}, {}, {}}));
}

// 2000 session objects are read, and the check below confirms each index i still holds id "s" + i.
TEST(SellerOverviewReading, ListsOfAnyLengthKeepTheReplyOrder) {
  std::string text = "[";
  for (int i = 0; i < 2000; ++i) {
    if (i > 0) text += ',';
    text += R"({"id":"s)" + std::to_string(i) + R"(","status":"open","aiSummary":""})";
  }
  text += "]";
  const auto sessions = read_api_session_array(text);
  ASSERT_TRUE(sessions) << sessions.error().display();
  ASSERT_EQ(sessions->size(), 2000u);
  for (int i = 0; i < 2000; ++i) EXPECT_EQ((*sessions)[i].id, "s" + std::to_string(i));
}

// An array of three strings fills id, status, aiSummary in that order.
TEST(ApiSessionReading, ArrayOfThreeStringsIsReadInDeclarationOrder) {
  const auto session = read_api_session(R"(["s1","open","summary"])");
  ASSERT_TRUE(session) << session.error().display();
  EXPECT_EQ(*session, (ApiSession{"s1", "open", "summary"}));
}

// 62 bytes: a valid seller member and the ',' after it.
constexpr std::string_view kSellerMember =
    R"({"seller":{"name":"A","verified":true,"responseSlaMinutes":1},)";

// The column of a missing field is the column of the closing '}': 62 bytes of seller plus the 38
// of `"sessions":[],"quotes":[],"orders":[]}` give 100, and without sessions 62 + 24 gives 86.
TEST(SellerOverviewReading, RefusesRepliesThatDoNotFitTheRecords) {
  const std::string seller(kSellerMember);
  ASSERT_EQ(seller.size(), 62u);
  // A duplicate key is reported at the end of its second occurrence, column 21 in
  // `{"quotes":[],"quotes":[]}`; a four-element session array fails with "trailing characters"
  // where the fourth element begins, column 20, while arrays that are too short report "invalid
  // length".
  const ReadErrorCase cases[] = {
      {"without invoices", outcome<read_seller_overview>,
       seller + R"("sessions":[],"quotes":[],"orders":[]})",
       "missing field `invoices` at line 1 column 100"},
      {"without sessions and invoices", outcome<read_seller_overview>,
       seller + R"("quotes":[],"orders":[]})", "missing field `sessions` at line 1 column 86"},
      {"quotes twice", outcome<read_seller_overview>, R"({"quotes":[],"quotes":[]})",
       "duplicate field `quotes` at line 1 column 21"},
      {"overview as empty array", outcome<read_seller_overview>, "[]",
       "invalid length 0, expected struct SellerOverview with 5 elements at line 1 column 2"},
      {"seller as string", outcome<read_seller_overview>, R"({"seller":"Acme"})",
       "invalid type: string \"Acme\", expected struct SellerSummary at line 1 column 16"},
      {"seller array too short", outcome<read_seller_overview>, R"({"seller":["A",true]})",
       "invalid length 2, expected struct SellerSummary with 3 elements at line 1 column 20"},
      {"sessions as object", outcome<read_seller_overview>, R"({"sessions":{"id":"s1"}})",
       "invalid type: map, expected a sequence at line 1 column 12"},
      {"one bad quote among valid ones", outcome<read_seller_overview>,
       seller + R"("sessions":[],"quotes":[{"id":"q1","title":"Fix","status":"sent",)"
                R"("amountUsd":1},null],"orders":[],"invoices":[]})",
       "invalid type: null, expected struct ApiQuote at line 1 column 146"},
      {"verified null", outcome<read_seller_summary>,
       R"({"name":"A","verified":null,"responseSlaMinutes":1})",
       "invalid type: null, expected a boolean at line 1 column 27"},
      {"verified 0", outcome<read_seller_summary>,
       R"({"name":"A","verified":0,"responseSlaMinutes":1})",
       "invalid type: integer `0`, expected a boolean at line 1 column 24"},
      {"verified as string", outcome<read_seller_summary>,
       R"({"name":"A","verified":"true","responseSlaMinutes":1})",
       "invalid type: string \"true\", expected a boolean at line 1 column 29"},
      {"title null", outcome<read_api_quote>,
       R"({"id":"q1","title":null,"status":"s","amountUsd":1})",
       "invalid type: null, expected a string at line 1 column 23"},
      {"amountUsd null", outcome<read_api_quote>, R"(["q1","Fix","sent",null])",
       "invalid type: null, expected i32 at line 1 column 23"},
      {"quote array too short", outcome<read_api_quote_array>, R"([["o1","Fix","paid"]])",
       "invalid length 3, expected struct ApiQuote with 4 elements at line 1 column 20"},
      {"order array too short", outcome<read_api_order_array>, R"([["o1","Fix","paid"]])",
       "invalid length 3, expected struct ApiOrder with 4 elements at line 1 column 20"},
      {"order element null", outcome<read_api_order_array>, "[null]",
       "invalid type: null, expected struct ApiOrder at line 1 column 5"},
      {"session of two strings", outcome<read_api_session>, R"(["s1","open"])",
       "invalid length 2, expected struct ApiSession with 3 elements at line 1 column 13"},
      {"session of four strings", outcome<read_api_session>, R"(["s1","open","sum","x"])",
       "trailing characters at line 1 column 20"},
      {"session id as number", outcome<read_api_session>,
       R"({"id":7,"status":"s","aiSummary":"x"})",
       "invalid type: integer `7`, expected a string at line 1 column 7"},
      {"session element null", outcome<read_api_session_array>, "[null]",
       "invalid type: null, expected struct ApiSession at line 1 column 5"},
      {"invoice sync as number", outcome<read_api_invoice>, R"(["i1",1,2])",
       "invalid type: integer `2`, expected a string at line 1 column 9"},
      {"invoices as string", outcome<read_api_invoice_array>, R"("none")",
       "invalid type: string \"none\", expected a sequence at line 1 column 6"},
  };
  // Each case names the read function to call and the exact error text expected from it.
  expect_read_errors(cases);
}

// Each signed 32-bit field, with the text around its value.
const IntegerSlot<std::int32_t> kI32Slots[] = {
    {"responseSlaMinutes", R"({"name":"A","verified":true,"responseSlaMinutes":)", "}",
     [](std::string_view text) {
       // Each slot reads a whole record and maps it to a single field, so one table of integer
       // texts is tested against all four signed fields.
       return read_seller_summary(text).map([](const auto& r) { return r.response_sla_minutes; });
     }},
    {"quote amountUsd", R"({"id":"q1","title":"Fix","status":"sent","amountUsd":)", "}",
     [](std::string_view text) {
       return read_api_quote(text).map([](const auto& r) { return r.amount_usd; });
     }},
    {"order amountUsd", R"({"id":"o1","title":"Fix","status":"paid","amountUsd":)", "}",
     [](std::string_view text) {
       return read_api_order(text).map([](const auto& r) { return r.amount_usd; });
     }},
    {"grossUsd", R"({"id":"i1","grossUsd":)", R"(,"quickbooksSync":"synced"})",
     [](std::string_view text) {
       // grossUsd is followed by text after its value, so its values are read in the middle of a
       // record, not at its end.
       return read_api_invoice(text).map([](const auto& r) { return r.gross_usd; });
     }},
};

// The last number is the column counted from the start of the value, here each value's length,
// e.g. 11 for "-2147483649"; a value one above the unsigned 64-bit maximum becomes a float, and
// "-0", "12.0" and "1e3" count as floats.
TEST(SellerOverviewReading, SignedFieldsTakeOnlyPlainIntegersInRange) {
  const IntegerCase<std::int32_t> cases[] = {
      {"0", 0, "", 0},
      {"-1", -1, "", 0},
      {"2147483647", 2147483647, "", 0},
      {"-2147483648", -2147483647 - 1, "", 0},
      {"2147483648", std::nullopt, "invalid value: integer `2147483648`, expected i32", 10},
      {"-2147483649", std::nullopt, "invalid value: integer `-2147483649`, expected i32", 11},
      {"18446744073709551615", std::nullopt,
       "invalid value: integer `18446744073709551615`, expected i32", 20},
      {"-9223372036854775808", std::nullopt,
       "invalid value: integer `-9223372036854775808`, expected i32", 20},
      {"18446744073709551616", std::nullopt,
       "invalid type: floating point `1.8446744073709552e+19`, expected i32", 20},
      {"12.5", std::nullopt, "invalid type: floating point `12.5`, expected i32", 4},
      {"12.0", std::nullopt, "invalid type: floating point `12.0`, expected i32", 4},
      {"1e3", std::nullopt, "invalid type: floating point `1000.0`, expected i32", 3},
      {"-0", std::nullopt, "invalid type: floating point `-0.0`, expected i32", 2},
      {R"("5")", std::nullopt, "invalid type: string \"5\", expected i32", 3},
      {"null", std::nullopt, "invalid type: null, expected i32", 4},
      {"false", std::nullopt, "invalid type: boolean `false`, expected i32", 5},
  };
  expect_integer_cases(kI32Slots, cases);
}

}  // namespace
}  // namespace console
