// Writing JSON text: the two layouts, string escapes and free values.
#include "json_records/writer.hpp"

#include <charconv>
#include <cmath>
#include <type_traits>
#include <variant>

#include "scan.hpp"

namespace jsonrec {

void append_quoted(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    const char* special = detail::find_string_special(p, end);
    out.append(p, special);
    if (special == end) break;
    const auto c = static_cast<unsigned char>(*special);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case 0x08: out += "\\b"; break;
      case 0x09: out += "\\t"; break;
      case 0x0A: out += "\\n"; break;
      case 0x0C: out += "\\f"; break;
      case 0x0D: out += "\\r"; break;
      default:
        out += "\\u00";
        out.push_back(kHex[c >> 4]);
        out.push_back(kHex[c & 0xF]);
    }
    p = special + 1;
  }
  out.push_back('"');
}

std::string format_double(double d) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::scientific);
  (void)ec;  // 64 bytes always hold a shortest double
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  std::string out;
  if (text.front() == '-') {
    out.push_back('-');
    text.remove_prefix(1);
  }
  const std::size_t e_pos = text.find('e');
  std::string digits;
  for (char c : text.substr(0, e_pos)) {
    if (c != '.') digits.push_back(c);
  }
  int exponent = 0;
  std::string_view exponent_text = text.substr(e_pos + 1);
  if (exponent_text.front() == '+') exponent_text.remove_prefix(1);
  std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);

  if (exponent >= -5 && exponent <= 15) {
    if (exponent < 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    } else {
      const auto whole = static_cast<std::size_t>(exponent) + 1;
      if (digits.size() <= whole) {
        out += digits;
        out.append(whole - digits.size(), '0');
        out += ".0";
      } else {
        out.append(digits, 0, whole);
        out.push_back('.');
        out.append(digits, whole);
      }
    }
    return out;
  }
  out.push_back(digits[0]);
  if (digits.size() > 1) {
    out.push_back('.');
    out.append(digits, 1);
  }
  out.push_back('e');
  out.push_back(exponent < 0 ? '-' : '+');
  out += std::to_string(exponent < 0 ? -exponent : exponent);
  return out;
}

void Writer::new_line(std::size_t level) {
  out_.push_back('\n');
  out_.append(level * 2, ' ');
}

void Writer::before_value() {
  if (after_key_) {
    after_key_ = false;
    return;
  }
  if (counts_.empty()) return;
  if (counts_.back()++ > 0) out_.push_back(',');
  if (layout_ == Layout::pretty) new_line(counts_.size());
}

void Writer::open(char bracket) {
  before_value();
  out_.push_back(bracket);
  counts_.push_back(0);
}

void Writer::close(char bracket) {
  const std::size_t written = counts_.back();
  counts_.pop_back();
  if (layout_ == Layout::pretty && written > 0) new_line(counts_.size());
  out_.push_back(bracket);
}

void Writer::begin_object() { open('{'); }
void Writer::end_object() { close('}'); }
void Writer::begin_array() { open('['); }
void Writer::end_array() { close(']'); }

void Writer::key(std::string_view key) {
  if (counts_.back()++ > 0) out_.push_back(',');
  if (layout_ == Layout::pretty) new_line(counts_.size());
  append_quoted(out_, key);
  out_ += layout_ == Layout::pretty ? ": " : ":";
  after_key_ = true;
}

void Writer::string(std::string_view text) {
  before_value();
  append_quoted(out_, text);
}

void Writer::u64(std::uint64_t n) {
  before_value();
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n);
  (void)ec;
  out_.append(buffer, end);
}

void Writer::i64(std::int64_t n) {
  before_value();
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, n);
  (void)ec;
  out_.append(buffer, end);
}

void Writer::boolean(bool b) {
  before_value();
  out_ += b ? "true" : "false";
}

void Writer::null() {
  before_value();
  out_ += "null";
}

void Writer::number(double d) {
  if (!std::isfinite(d)) {
    null();
    return;
  }
  before_value();
  out_ += format_double(d);
}

void Writer::value(const Value& v) {
  std::visit(
      [this](const auto& held) {
        using T = std::decay_t<decltype(held)>;
        if constexpr (std::is_same_v<T, std::nullptr_t>) {
          null();
        } else if constexpr (std::is_same_v<T, bool>) {
          boolean(held);
        } else if constexpr (std::is_same_v<T, std::uint64_t>) {
          u64(held);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          i64(held);
        } else if constexpr (std::is_same_v<T, double>) {
          number(held);
        } else if constexpr (std::is_same_v<T, std::string>) {
          string(held);
        } else if constexpr (std::is_same_v<T, Array>) {
          begin_array();
          for (const Value& element : held) value(element);
          end_array();
        } else {
          begin_object();
          for (const auto& [k, member] : held) {
            key(k);
            value(member);
          }
          end_object();
        }
      },
      v.data);
}

std::string to_json(const Value& v, Layout layout) {
  std::string out;
  Writer w(out, layout);
  w.value(v);
  return out;
}

}  // namespace jsonrec
