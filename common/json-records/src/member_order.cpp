// Putting the members of an object's compact written text in held order.
#include "member_order.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "scan.hpp"

namespace jsonrec::detail {

namespace {

int hex_digit(char c) { return c <= '9' ? c - '0' : c - 'a' + 10; }

// The byte that the written string text at `p` stands for next, moving `p` past it; -1 at the
// closing quote. The written form knows only \" \\ \b \t \n \f \r and \u00xx.
int next_written_byte(const char*& p) {
  const char c = *p;
  if (c == '"') return -1;
  ++p;
  if (c != '\\') return static_cast<unsigned char>(c);
  const char escape = *p++;
  switch (escape) {
    case 'b':
      return 0x08;
    case 't':
      return 0x09;
    case 'n':
      return 0x0A;
    case 'f':
      return 0x0C;
    case 'r':
      return 0x0D;
    case 'u':
      p += 4;
      return hex_digit(p[-2]) * 16 + hex_digit(p[-1]);
    default:
      return static_cast<unsigned char>(escape);  // '"' or '\\'
  }
}

// Just past the written string whose opening quote is at `p`.
const char* skip_written_string(const char* p, const char* end) {
  ++p;
  for (;;) {
    p = find_string_special(p, end);
    if (*p == '"') return p + 1;
    p += 2;  // a backslash and the character after it; \u00xx's digits are no special bytes
  }
}

// Just past the written value that starts at `p`.
const char* skip_written_value(const char* p, const char* end) {
  std::size_t depth = 0;
  do {
    switch (*p) {
      case '"':
        p = skip_written_string(p, end);
        continue;
      case '[':
      case '{':
        ++depth;
        break;
      case ']':
      case '}':
        --depth;
        break;
      default:
        if (depth == 0) {  // a number or literal: up to the ',' or bracket after it
          while (p < end && *p != ',' && *p != ']' && *p != '}') ++p;
          return p;
        }
    }
    ++p;
  } while (depth > 0);
  return p;
}

// A member: where its text begins (its key's opening quote), and eight bytes its key stands for
// from a given offset on, big-endian and padded with zeros, which order most pairs of keys by
// themselves.
struct MemberStart {
  std::uint64_t key_bytes;
  std::size_t begin;
};

// Moves `key` (inside a written string) past `count` of the bytes it stands for, or to the
// closing quote; returns how many it passed.
std::size_t skip_key_bytes(const char*& key, std::size_t count) {
  std::size_t passed = 0;
  for (const char* p = key; passed < count && next_written_byte(p) >= 0; key = p) ++passed;
  return passed;
}

// The bytes at `offset` of the key whose opening quote is at `key`, as MemberStart holds them.
std::uint64_t key_bytes_from(const char* key, std::size_t offset) {
  ++key;
  skip_key_bytes(key, offset);
  std::uint64_t bytes = 0;
  int taken = 0;
  for (int byte; taken < 8 && (byte = next_written_byte(key)) >= 0; ++taken) {
    bytes = bytes << 8 | static_cast<std::uint64_t>(byte);
  }
  return taken == 0 ? 0 : bytes << 8 * (8 - taken);
}

// How many leading bytes the keys at `a` and `b` share, up to `limit`.
std::size_t shared_key_bytes(const char* a, const char* b, std::size_t limit) {
  ++a;
  ++b;
  std::size_t shared = 0;
  while (shared < limit) {
    const int x = next_written_byte(a);
    if (x < 0 || x != next_written_byte(b)) break;
    ++shared;
  }
  return shared;
}

}  // namespace

int compare_written_keys(const char* a, const char* b) {
  ++a;
  ++b;
  for (;;) {
    while (*a == *b && *a != '"' && *a != '\\') {
      ++a;
      ++b;
    }
    const int x = next_written_byte(a);
    const int y = next_written_byte(b);
    if (x != y) return x < y ? -1 : 1;
    if (x < 0) return 0;
  }
}

// Keys of one object often share a long beginning ("member-1", "member-2"): the eight bytes each
// member keeps are taken after what all keys share, so that they still tell keys apart.
void put_members_in_order(std::string& out, std::size_t start, std::size_t member_count) {
  const char* const text = out.data();
  const char* const end = text + out.size();
  auto members = std::make_unique_for_overwrite<MemberStart[]>(member_count);
  const char* p = text + start + 1;  // past the '{'
  std::size_t shared = SIZE_MAX;
  for (std::size_t i = 0; i < member_count; ++i) {
    members[i].begin = static_cast<std::size_t>(p - text);
    if (i > 0) shared = shared_key_bytes(text + members[0].begin, p, shared);
    p = skip_written_value(skip_written_string(p, end) + 1, end) + 1;  // past the ',' or '}'
  }
  if (member_count < 2) shared = 0;
  for (std::size_t i = 0; i < member_count; ++i) {
    members[i].key_bytes = key_bytes_from(text + members[i].begin, shared);
  }
  const auto key_order = [text](const MemberStart& a, const MemberStart& b) {
    if (a.key_bytes != b.key_bytes) return a.key_bytes < b.key_bytes ? -1 : 1;
    return compare_written_keys(text + a.begin, text + b.begin);
  };
  // Of equal keys the one written later sorts later, so the last of each run is the one kept.
  std::sort(members.get(), members.get() + member_count,
            [&key_order](const MemberStart& a, const MemberStart& b) {
              const int order = key_order(a, b);
              return order < 0 || (order == 0 && a.begin < b.begin);
            });
  std::string ordered;
  ordered.reserve(out.size() - start);
  ordered.push_back('{');
  for (std::size_t i = 0; i < member_count; ++i) {
    if (i + 1 < member_count && key_order(members[i], members[i + 1]) == 0) continue;
    const char* const member = text + members[i].begin;
    if (ordered.size() > 1) ordered.push_back(',');
    ordered.append(member, skip_written_value(skip_written_string(member, end) + 1, end));
  }
  ordered.push_back('}');
  out.resize(start);
  out.append(ordered);
}

}  // namespace jsonrec::detail
