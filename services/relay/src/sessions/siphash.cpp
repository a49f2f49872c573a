// SipHash-2-4: a keyed hash whose collisions cannot be worked out without the key.
#include "sessions/siphash.hpp"

#include <cstddef>

namespace relay {

namespace {

// Every caller passes 13, 16, 17, 21 or 32, so both shift counts stay between 1 and 63.
constexpr std::uint64_t rotate_left(std::uint64_t x, int bits) {
  return (x << bits) | (x >> (64 - bits));
}

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  // One SipRound over the four state words: absorb runs two per word and siphash24 runs four at
  // the end, the 2 and 4 of SipHash-2-4.
  void round() {
    v0 += v1;
    v1 = rotate_left(v1, 13);
    v1 ^= v0;
    v0 = rotate_left(v0, 32);
    v2 += v3;
    v3 = rotate_left(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotate_left(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotate_left(v1, 17);
    v1 ^= v2;
    v2 = rotate_left(v2, 32);
  }

  // The word enters v3 before the rounds and v0 after them.
  void absorb(std::uint64_t word) {
    v3 ^= word;
    round();
    round();
    v0 ^= word;
  }
};

// Up to eight bytes read as a little-endian word, whatever the machine's byte order.
std::uint64_t little_endian_word(const char* bytes, std::size_t count) {
  std::uint64_t word = 0;
  for (std::size_t i = 0; i < count; ++i) {
    word |= static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
  }
  return word;
}

}  // namespace

std::uint64_t siphash24(const SipHashKey& key, std::string_view bytes) {
  SipState state{key.k0 ^ 0x736f6d6570736575ULL, key.k1 ^ 0x646f72616e646f6dULL,
                 key.k0 ^ 0x6c7967656e657261ULL, key.k1 ^ 0x7465646279746573ULL};
  const std::size_t whole_words = bytes.size() / 8;
  for (std::size_t i = 0; i < whole_words; ++i) {
    state.absorb(little_endian_word(bytes.data() + 8 * i, 8));
  }
  const std::size_t tail = bytes.size() % 8;
  // The last block holds the 0 to 7 leftover bytes low and the length mod 256 in the top byte, so
  // one is absorbed even when the length is a multiple of 8. Example: 11 bytes give one whole
  // word, then a word of 3 tail bytes with 11 in its top byte.
  state.absorb(little_endian_word(bytes.data() + 8 * whole_words, tail) |
               (static_cast<std::uint64_t>(bytes.size() & 0xFF) << 56));
  // Starts finalisation.
  state.v2 ^= 0xFF;
  for (int i = 0; i < 4; ++i) state.round();
  return state.v0 ^ state.v1 ^ state.v2 ^ state.v3;
}

}  // namespace relay
