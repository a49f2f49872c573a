// Cost of one session-id hash: the relay's own SipHash-2-4 against OpenSSL's SipHash MAC and the
// unkeyed standard hash, on ids of typical lengths. Prints nanoseconds per hash.
// Build: cmake --build build --target relay_session_hash_bench &&
// build/bench/relay_session_hash_bench
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "sessions/siphash.hpp"

namespace {

// Hashes per measurement; with 1,024 ids each id is hashed about 1,953 times.
constexpr int kRounds = 2'000'000;

template <typename Hash>
double nanoseconds_per_hash(const std::vector<std::string>& ids, Hash hash) {
  // Every hash is added here and part of the sum is printed, so the hash calls cannot be dropped
  // as unused.
  std::uint64_t sink = 0;
  const auto start = std::chrono::steady_clock::now();
  // The index wraps with the modulo, so ids repeat in order; `ids` must not be empty.
  for (int i = 0; i < kRounds; ++i) sink += hash(ids[static_cast<std::size_t>(i) % ids.size()]);
  const auto elapsed = std::chrono::steady_clock::now() - start;
  std::printf("  (checksum %llu)\n", static_cast<unsigned long long>(sink & 0xFF));
  // Total elapsed time divided by the round count; 2 ms over 2,000,000 rounds gives 1.0 ns.
  return std::chrono::duration<double, std::nano>(elapsed).count() / kRounds;
}

// One OpenSSL SipHash (2-4, 8-byte output) per id, through a MAC context made once.
struct OpenSslSipHash {
  // A null library context uses OpenSSL's default one; this is null when no provider offers
  // SIPHASH.
  EVP_MAC* mac = EVP_MAC_fetch(nullptr, "SIPHASH", nullptr);
  EVP_MAC_CTX* context = mac != nullptr ? EVP_MAC_CTX_new(mac) : nullptr;
  unsigned char key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

  ~OpenSslSipHash() {
    EVP_MAC_CTX_free(context);
    EVP_MAC_free(mac);
  }
  std::uint64_t operator()(std::string_view id) {
    // Asks for the 8-byte SipHash output, the size the 8-byte `out` buffer and `EVP_MAC_final`
    // expect.
    std::size_t size = 8;
    OSSL_PARAM params[] = {OSSL_PARAM_construct_size_t(OSSL_MAC_PARAM_SIZE, &size),
                           OSSL_PARAM_construct_end()};
    unsigned char out[8] = {};
    std::size_t written = 0;
    // Passing the key again on each call restarts the MAC, so one context serves every id in turn.
    EVP_MAC_init(context, key, sizeof key, params);
    EVP_MAC_update(context, reinterpret_cast<const unsigned char*>(id.data()), id.size());
    EVP_MAC_final(context, out, &written, sizeof out);
    std::uint64_t value = 0;
    // Builds the output little-endian: out[0] becomes the lowest byte of the result.
    for (int i = 0; i < 8; ++i) value |= static_cast<std::uint64_t>(out[i]) << (8 * i);
    return value;
  }
};

}  // namespace

int main() {
  for (const std::size_t length : {8u, 16u, 36u, 64u}) {
    std::vector<std::string> ids;
    for (int i = 0; i < 1024; ++i) {
      std::string id = "session-" + std::to_string(i);
      // Pads with 'x' or cuts to `length`, so "session-5" at 16 bytes becomes "session-5xxxxxxx".
      id.resize(length, 'x');
      ids.push_back(id);
    }
    const relay::SipHashKey key{0x0706050403020100ULL, 0x0f0e0d0c0b0a0908ULL};
    OpenSslSipHash openssl;
    // Exits with 1, printing nothing, when the OpenSSL MAC context could not be made.
    if (openssl.context == nullptr) return 1;
    std::printf("id length %zu bytes\n", length);
    const double own =
        nanoseconds_per_hash(ids, [&](const std::string& id) { return relay::siphash24(key, id); });
    const double library =
        nanoseconds_per_hash(ids, [&](const std::string& id) { return openssl(id); });
    const double unkeyed = nanoseconds_per_hash(
        ids, [](const std::string& id) { return std::hash<std::string_view>{}(id); });
    std::printf(
        "  own siphash-2-4     %7.1f ns\n  openssl siphash     %7.1f ns\n"
        "  std::hash (unkeyed) %7.1f ns\n",
        own, library, unkeyed);
  }
  return 0;
}
