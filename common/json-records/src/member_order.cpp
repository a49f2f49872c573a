// Putting the members of an object's compact written text in held order.
#include "member_order.hpp"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "member_sort.hpp"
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

// Moves `key` (inside a written string) past `count` of the bytes it stands for, or to the
// closing quote; returns how many it passed.
std::size_t skip_key_bytes(const char*& key, std::size_t count) {
  std::size_t passed = 0;
  for (const char* p = key; passed < count && next_written_byte(p) >= 0; key = p) ++passed;
  return passed;
}

// The eight bytes at `p` as a big-endian number.
std::uint64_t big_endian_word(const char* p) {
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
  return word;
}

// The bytes at `offset` of the key whose opening quote is at `key`, as MemberStart holds them.
std::uint64_t key_bytes_from(const char* key, std::size_t offset, const char* end) {
  ++key;
  std::uint64_t bytes = 0;
  int taken = 0;
  const char* const quote = find_string_special(key, end);
  if (*quote == '"') {  // no escape: each byte of the text stands for itself
    const char* const from = key + std::min(offset, static_cast<std::size_t>(quote - key));
    const auto size = std::min(std::ptrdiff_t{8}, quote - from);
    if (size == 0) return 0;
    if (end - from >= 8) {  // the eight bytes at once, the ones past the key masked off
      std::uint64_t word = big_endian_word(from);
      return size == 8 ? word : word & ~(~std::uint64_t{0} >> (8 * size));
    }
    for (const char* p = from; taken < size; ++p, ++taken) {
      bytes = bytes << 8 | static_cast<unsigned char>(*p);
    }
  } else {
    skip_key_bytes(key, offset);
    for (int byte; taken < 8 && (byte = next_written_byte(key)) >= 0; ++taken) {
      bytes = bytes << 8 | static_cast<std::uint64_t>(byte);
    }
  }
  return taken == 0 ? 0 : bytes << 8 * (8 - taken);
}

// How many leading bytes the keys at `a` and `b` share, up to `limit`.
std::size_t shared_key_bytes(const char* a, const char* b, std::size_t limit, const char* end) {
  ++a;
  ++b;
  std::size_t shared = 0;
  // Eight bytes at a time while neither key ends nor escapes.
  while (std::endian::native == std::endian::little && shared < limit && end - a >= 8 &&
         end - b >= 8) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a, 8);
    std::memcpy(&y, b, 8);
    if (has_zero_byte(x ^ (kOnes * '"')) | has_zero_byte(x ^ (kOnes * '\\')) |
        has_zero_byte(y ^ (kOnes * '\\'))) {
      break;
    }
    if (x != y)
      return std::min(limit, shared + static_cast<std::size_t>(std::countr_zero(x ^ y) / 8));
    a += 8;
    b += 8;
    shared += 8;
  }
  if (shared >= limit) return limit;
  while (shared < limit) {
    if (*a != '\\' && *b != '\\') {  // the common case: two bytes that stand for themselves
      if (*a != *b || *a == '"') break;
      ++a;
      ++b;
    } else {
      const int x = next_written_byte(a);
      if (x < 0 || x != next_written_byte(b)) break;
    }
    ++shared;
  }
  return shared;
}

// Room for ordering an object's members, kept by each thread between objects up to this size:
// fresh pages cost more to touch than the ordering itself, and objects of up to a few
// megabytes are the usual wide payloads.
constexpr std::size_t kRoomKeptUpTo = std::size_t{4} << 20;

// Room for `count` members: the thread's kept room, or fresh room that `owned` then holds.
MemberStart* room_for(std::size_t count, std::unique_ptr<MemberStart[]>& owned) {
  thread_local std::unique_ptr<MemberStart[]> kept;
  thread_local std::size_t kept_count = 0;
  if (count <= kept_count) return kept.get();
  auto fresh = std::make_unique_for_overwrite<MemberStart[]>(count);
  if (count * sizeof(MemberStart) > kRoomKeptUpTo) {
    owned = std::move(fresh);
    return owned.get();
  }
  kept = std::move(fresh);
  kept_count = count;
  return kept.get();
}

// From this many members on, and when the spare room the sort needs fits where the object's
// text is copied anyway, members are sorted by radix instead of by comparison.
constexpr std::size_t kRadixSortFrom = 256;

// Sorts by key bytes, then puts each run of equal key bytes in the full order `before`.
template <class Before>
void put_in_order(MemberStart* members, MemberStart* spare, std::size_t count,
                  const Before& before) {
  const MemberStart* const sorted = sort_by_key_bytes(members, spare, count);
  if (sorted != members) std::copy(sorted, sorted + count, members);
  for (std::size_t run = 0; run < count;) {
    std::size_t run_end = run + 1;
    while (run_end < count && members[run_end].key_bytes == members[run].key_bytes) ++run_end;
    if (run_end - run > 1) std::sort(members + run, members + run_end, before);
    run = run_end;
  }
}

// Keys of one object often share a long beginning ("member-1", "member-2"): the eight bytes each
// member keeps are taken after what all keys share, so that they still tell keys apart.
void take_member_places(const char* object, const char* end, MemberStart* members,
                        std::size_t member_count) {
  const char* p = object + 1;  // past the '{'
  std::size_t shared = SIZE_MAX;
  for (std::size_t i = 0; i < member_count; ++i) {
    if (i > 0 && shared > 0) {
      shared = shared_key_bytes(object + member_begin(members[0]), p, shared, end);
    }
    const char* const member_end = skip_written_value(skip_written_string(p, end) + 1, end);
    members[i].place = member_place(static_cast<std::size_t>(p - object),
                                    static_cast<std::size_t>(member_end - p));
    p = member_end + 1;  // past the ',' or '}'
  }
  if (member_count < 2) shared = 0;
  for (std::size_t i = 0; i < member_count; ++i) {
    members[i].key_bytes = key_bytes_from(object + member_begin(members[i]), shared, end);
  }
}

// Writes the sorted members from `object` (a copy of the object's text) at `written`, each key
// once; returns the end of what it wrote.
template <class KeyOrder>
char* write_members(const MemberStart* members, std::size_t member_count, const char* object,
                    const char* end, const KeyOrder& key_order, char* written) {
  // Members are taken in key order, not text order: their text is asked for a few ahead.
  constexpr std::size_t kLookAhead = 8;
  *written++ = '{';
  bool first = true;
  for (std::size_t i = 0; i < member_count; ++i) {
    if (i + 1 < member_count && key_order(members[i], members[i + 1]) == 0) continue;
    if (i + kLookAhead < member_count) {
      __builtin_prefetch(object + member_begin(members[i + kLookAhead]));
    }
    const char* const member = object + member_begin(members[i]);
    const std::size_t size = members[i].place & kLongMember;
    const char* const member_end =
        size < kLongMember ? member + size
                           : skip_written_value(skip_written_string(member, end) + 1, end);
    if (!first) *written++ = ',';
    first = false;
    written = std::copy(member, member_end, written);
  }
  *written++ = '}';
  return written;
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

void put_members_in_order(std::string& out, std::size_t start, std::size_t member_count) {
  const std::size_t object_size = out.size() - start;
  const bool radix =
      member_count >= kRadixSortFrom && member_count * sizeof(MemberStart) <= object_size;
  // The members, then the room where the object's text is copied (and the radix sort's spare).
  std::unique_ptr<MemberStart[]> owned;
  const std::size_t text_room = (object_size + sizeof(MemberStart) - 1) / sizeof(MemberStart);
  MemberStart* const members = room_for(member_count + text_room, owned);
  MemberStart* const spare = members + member_count;
  const char* object = out.data() + start;
  take_member_places(object, object + object_size, members, member_count);
  const auto key_order = [&object](const MemberStart& a, const MemberStart& b) {
    if (a.key_bytes != b.key_bytes) return a.key_bytes < b.key_bytes ? -1 : 1;
    return compare_written_keys(object + member_begin(a), object + member_begin(b));
  };
  // Of equal keys the one written later sorts later, so the last of each run is the one kept.
  const auto before = [&key_order](const MemberStart& a, const MemberStart& b) {
    const int order = key_order(a, b);
    return order < 0 || (order == 0 && a.place < b.place);
  };
  if (radix) {
    put_in_order(members, spare, member_count, before);
  } else {
    std::sort(members, members + member_count, before);
  }
  // The members are written back over the object's text from a copy of it.
  char* const copy = reinterpret_cast<char*>(spare);
  std::memcpy(copy, object, object_size);
  object = copy;
  char* const written =
      write_members(members, member_count, copy, copy + object_size, key_order, out.data() + start);
  out.resize(static_cast<std::size_t>(written - out.data()));
}

}  // namespace jsonrec::detail
