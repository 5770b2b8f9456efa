#include "cypher/small_glwe/crt_1d_lwe/encoding/signed.hpp"

#include <cstddef>

#include "fault/fault.hpp"
#include "log/log.hpp"

namespace talix::cypher::small_glwe::crt_1d_lwe::encoding {

namespace {

constexpr std::string_view kLogTarget = "talix::cypher::small_glwe::crt_1d_lwe::encoding::signed";

}  // namespace

std::expected<void, EncodingError> encode_inplace(BigUint& target, const BigInt& v, const BigUint& n) {
  log::trace(kLogTarget, "signed encoding");
  BigUint bound;
  mpz_fdiv_q_2exp(bound.get(), n.get(), 1);  // floor(n/2): the largest value accepted
  if (v > bound) return std::unexpected(EncodingError{error::Flag<"OutOfRange">{}});
  if (v.is_negative()) {
    // The decoder sends residues at or above floor(n/2) to the negative side, so the negative values
    // that come back unchanged are those down to -(n - floor(n/2)); anything lower would be stored as
    // a different number, or (below -n) as no residue at all.
    mpz_sub(bound.get(), n.get(), bound.get());
    if (mpz_cmpabs(v.get(), bound.get()) > 0) return std::unexpected(EncodingError{error::Flag<"OutOfRange">{}});
    mpz_add(target.get(), n.get(), v.get());  // n - |v|
  } else {
    mpz_set(target.get(), v.get());
  }
  return {};
}

std::expected<void, DecodingError> decode_inplace(BigInt& target, const BigUint& r, const BigUint& n) {
  log::trace(kLogTarget, "signed decoding BigUint");
  if (n.is_zero()) throw InternalFault("attempt to calculate the remainder with a divisor of zero");
  BigUint half;
  mpz_fdiv_q_2exp(half.get(), n.get(), 1);
  mpz_fdiv_r(target.get(), r.get(), n.get());
  // The midpoint floor(n/2) itself decodes as negative.
  if (target >= half) mpz_sub(target.get(), target.get(), n.get());
  return {};
}

std::expected<Plaintext, EncodingError> encode(const Cleartext& cleartext, const CrtEngine& engine) {
  // Both slots are encoded against p1: every message lives in the first residue's range.
  Plaintext plaintext{.lv = std::nullopt, .m = {}};
  for (std::size_t i = 0; i < kSlots; ++i) {
    if (auto encoded = encode_inplace(plaintext.m[i], cleartext.values[i], first_prime(engine)); !encoded) {
      return std::unexpected(encoded.error());
    }
  }
  return plaintext;
}

std::expected<Cleartext, DecodingError> decode(const Plaintext& plaintext, const CrtEngine& engine) {
  log::trace(kLogTarget, "signed decoding");
  Cleartext cleartext;
  for (std::size_t i = 0; i < kSlots; ++i) {
    if (auto decoded = decode_inplace(cleartext.values[i], plaintext.m[i], first_prime(engine)); !decoded) {
      return std::unexpected(decoded.error());
    }
  }
  return cleartext;
}

}  // namespace talix::cypher::small_glwe::crt_1d_lwe::encoding
