#pragma once
// Doubles as fixed-point integers: x at precision p is round(|x| * 10^p), centred by the sign of x.

#include <cstdint>
#include <expected>

#include "bigint/bigint.hpp"
#include "cypher/small_glwe/crt.hpp"
#include "cypher/small_glwe/crt_1d_lwe/encoding/encoding_error.hpp"
#include "cypher/small_glwe/plaintext.hpp"

namespace talix::cypher::small_glwe::crt_1d_lwe::encoding {

struct FloatCodingContext {
  const CrtEngine& engine;
  std::uint64_t precision;
  std::uint32_t radix;
};

// A double whose conversion to BigUint is round(|x|) (halves away from zero), saturating at
// 2^64 - 1, NaN giving 0. The sign is dropped.
struct Wrapped {
  double value;
};
[[nodiscard]] BigUint to_biguint(Wrapped x) noexcept;

// radix^p as a double by square-and-multiply over the low 16 bits of p taken as signed.
[[nodiscard]] double radix_power(std::uint32_t radix, std::uint64_t p) noexcept;

// The plaintext [v mod p1, 0] at level p with v = round(|x| * radix^p), or p1 - v for x < 0.
// Logs "float encoding inplace". OutOfRange when x is not finite or v would reach 2^64.
[[nodiscard]] std::expected<Plaintext, EncodingError> encode(double x, const FloatCodingContext& context);

// The correctly rounded double of the centred residue m[0] mod p1 with lv fraction digits
// (0 when absent). The context's precision is not used. The radix must be in [2, 10], since the
// digits are read back as a decimal literal (InternalFault otherwise). Never fails.
[[nodiscard]] std::expected<double, DecodingError> decode(const Plaintext& plaintext, const FloatCodingContext& context);

}  // namespace talix::cypher::small_glwe::crt_1d_lwe::encoding
