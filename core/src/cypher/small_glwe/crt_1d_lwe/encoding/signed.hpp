#pragma once
// Signed integers as centred residues modulo p1: v >= 0 as v, v < 0 as p1 - |v|.

#include <expected>

#include "cypher/small_glwe/cleartext.hpp"
#include "cypher/small_glwe/crt.hpp"
#include "cypher/small_glwe/crt_1d_lwe/encoding/encoding_error.hpp"
#include "cypher/small_glwe/plaintext.hpp"

namespace talix::cypher::small_glwe::crt_1d_lwe::encoding {

// target = v or n - |v|. OutOfRange (target untouched) when v > floor(n/2), and when
// v < -(n - floor(n/2)) (that is -(floor(n/2) + 1) for odd n), which would not decode back to v.
// Logs "signed encoding".
[[nodiscard]] std::expected<void, EncodingError> encode_inplace(BigUint& target, const BigInt& v, const BigUint& n);
// target = r mod n, minus n when at or above floor(n/2). n must be non-zero.
// Logs "signed decoding BigUint".
[[nodiscard]] std::expected<void, DecodingError> decode_inplace(BigInt& target, const BigUint& r, const BigUint& n);

// Both slots encoded against p1; level absent.
[[nodiscard]] std::expected<Plaintext, EncodingError> encode(const Cleartext& cleartext, const CrtEngine& engine);
// Both slots decoded against p1; the level is not looked at. Logs "signed decoding".
[[nodiscard]] std::expected<Cleartext, DecodingError> decode(const Plaintext& plaintext, const CrtEngine& engine);

}  // namespace talix::cypher::small_glwe::crt_1d_lwe::encoding
