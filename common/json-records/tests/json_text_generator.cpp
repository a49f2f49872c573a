// Random JSON texts for differential tests.
#include "json_text_generator.hpp"

#include <cstdio>
#include <string_view>

namespace jsonrec_test {

namespace {

// Every number form the reader tells apart: integers of both signs and at the ends of their
// ranges, integers beyond them, -0, fractions with trailing zeros, exponents of every spelling,
// subnormals, underflow to zero and the largest double.
constexpr std::string_view kNumbers[] = {"0",
                                         "-0",
                                         "7",
                                         "-7",
                                         "1.0",
                                         "1.50",
                                         "0.1",
                                         "1e3",
                                         "1E+2",
                                         "2e-7",
                                         "-1.5E-3",
                                         "10e15",
                                         "1e16",
                                         "123.456e1",
                                         "0.0001",
                                         "0.000001",
                                         "1e-400",
                                         "-1e-400",
                                         "4.9e-324",
                                         "2.5e-320",
                                         "1.7976931348623157e308",
                                         "18446744073709551615",
                                         "18446744073709551616",
                                         "-9223372036854775808",
                                         "-9223372036854775809",
                                         "123456789012345678901234567890",
                                         "0.30000000000000004",
                                         "3.141592653589793238462643"};

// Pieces of string contents: plain text, every escape, \u escapes of control characters, of
// quote and backslash, of non-ASCII characters and of surrogate pairs, and raw UTF-8.
constexpr std::string_view kStringPieces[] = {"abc",
                                              "x y",
                                              "\\\"",
                                              "\\\\",
                                              "\\/",
                                              "\\b",
                                              "\\f",
                                              "\\n",
                                              "\\r",
                                              "\\t",
                                              "\\u0000",
                                              "\\u001f",
                                              "\\u001F",
                                              "\\u007f",
                                              "\\u0022",
                                              "\\u005c",
                                              "\\u00e9",
                                              "\\u20AC",
                                              "\\uD83D\\uDE00",
                                              "\xc3\xa9",
                                              "\xe2\x82\xac",
                                              "\xf0\x9f\x98\x80",
                                              "\x7f",
                                              "/",
                                              "\\u0041",
                                              "a\\u0062c"};

// Keys from a small pool, so repeats are common; some are the same key spelled with escapes.
constexpr std::string_view kKeys[] = {"a",
                                      "b",
                                      "\\u0061",
                                      "ab",
                                      "",
                                      "B",
                                      "\\u0000",
                                      " ",
                                      "\\t",
                                      "\\\"",
                                      "\xc3\xa9",
                                      "\\u00e9",
                                      "k10",
                                      "k2",
                                      "z",
                                      "longer_key_1",
                                      "longer_key_10",
                                      "longer_key_\\u00e9",
                                      "longer_key_\xc3\xa9"};

// Bytes that turn a valid text into a nearly valid one.
constexpr std::string_view kMutationBytes = "\"\\,:[]{} 0-+e.uxnt\x01\xff\xc3\n";

}  // namespace

// Blanks may go around the top-level value, as well as between the tokens inside it.
std::string JsonTextGenerator::document(int max_depth) {
  std::string out;
  blank(out);
  value(out, max_depth);
  blank(out);
  return out;
}

std::string JsonTextGenerator::mutated(const std::string& text) {
  std::string out = text;
  // at may equal out.size(). In that case erase and overwrite change nothing, insert appends, and
  // resize keeps the whole text.
  const std::size_t at = below(out.size() + 1);
  const char byte = kMutationBytes[below(kMutationBytes.size())];
  // Four kinds of mutation: delete one byte, insert one, overwrite one, or cut the text at `at`.
  switch (below(4)) {
    case 0:
      if (at < out.size()) out.erase(at, 1);
      break;
    case 1:
      out.insert(at, 1, byte);
      break;
    case 2:
      if (at < out.size()) out[at] = byte;
      break;
    default:
      out.resize(at);
  }
  return out;
}

void JsonTextGenerator::blank(std::string& out) {
  // Three of the seven entries are empty, so writing no blank is the most likely single pick.
  constexpr std::string_view kBlanks[] = {"", "", "", " ", "\n", "\t ", "\r\n  "};
  out.append(kBlanks[below(std::size(kBlanks))]);
}

void JsonTextGenerator::value(std::string& out, int depth_left) {
  // Cases 0 to 5 are scalars and a bound of 6 keeps to them. Only with depth left can the draw
  // reach 6 to 9, which build containers.
  const std::size_t choice = below(depth_left > 0 ? 10 : 6);
  switch (choice) {
    case 0:
      out.append("null");
      return;
    case 1:
      out.append(below(2) == 0 ? "true" : "false");
      return;
    case 2:
    case 3:
      number(out);
      return;
    case 4:
    case 5:
      string(out);
      return;
    default:
      break;
  }
  // Now and then a long chain of single-element containers, for the nesting budget.
  const bool chain = below(8) == 0;
  // A chain has one member. Otherwise the count draws from a bound of 60 when the inner draw picks
  // 0, and from 6 in every other case.
  const std::size_t count = chain ? 1 : below(below(6) == 0 ? 60 : 6);
  const bool object = below(2) == 0;
  out.push_back(object ? '{' : '[');
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out.push_back(',');
    blank(out);
    if (object) {
      key(out);
      blank(out);
      out.push_back(':');
      blank(out);
    }
    // A chain child loses exactly one level, while other children lose one to four. depth_left can
    // go below zero, and such a child is then a scalar.
    value(out, chain ? depth_left - 1 : depth_left - 1 - static_cast<int>(below(4)));
    blank(out);
  }
  out.push_back(object ? '}' : ']');
}

void JsonTextGenerator::number(std::string& out) {
  switch (below(3)) {
    case 0:
      out.append(kNumbers[below(std::size(kNumbers))]);
      return;
    case 1:
      // A random 64-bit value read as signed and shifted right by 0 to 63 bits gives integers of
      // every length, of both signs.
      out.append(std::to_string(static_cast<std::int64_t>(rng_()) >> below(64)));
      return;
    default: {
      char buffer[40];
      const double d = std::uniform_real_distribution<double>(-1e6, 1e6)(rng_);
      // Precisions run from 1 to 17 digits, with the upper end reaching the full precision of a
      // double.
      const int precision = 1 + static_cast<int>(below(17));
      // %g and %e give different spellings of the same kind of value: plain decimals, or exponents
      // with a sign and at least two digits.
      std::snprintf(buffer, sizeof buffer, below(2) == 0 ? "%.*g" : "%.*e", precision, d);
      out.append(buffer);
    }
  }
}

void JsonTextGenerator::string(std::string& out) {
  out.push_back('"');
  // Zero to three pieces are drawn, so empty strings occur, as do pieces of every kind side by
  // side.
  for (std::size_t n = below(4); n > 0; --n)
    out.append(kStringPieces[below(std::size(kStringPieces))]);
  out.push_back('"');
}

void JsonTextGenerator::key(std::string& out) {
  out.push_back('"');
  // Pool entries are already JSON string text, escapes included, so they go between the quotes
  // unchanged.
  out.append(kKeys[below(std::size(kKeys))]);
  out.push_back('"');
}

}  // namespace jsonrec_test
