#include "cypher/small_glwe/crt_1d_lwe/encoding/float.hpp"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <system_error>
#include <utility>

#include "cypher/small_glwe/crt_1d_lwe/encoding/radix.hpp"
#include "fault/fault.hpp"
#include "log/log.hpp"

namespace talix::cypher::small_glwe::crt_1d_lwe::encoding {

namespace {

constexpr std::string_view kLogTarget = "talix::cypher::small_glwe::crt_1d_lwe::encoding::float";

// A value below 10^-400 is under half the smallest subnormal double (about 2.5e-324): it rounds to zero.
constexpr std::uint64_t kZeroBeyondFractionZeros = 400;

// The unsigned 64-bit value of a non-negative integral double, saturating: NaN gives 0 and every
// value from 2^64 up gives 2^64 - 1 (the largest double below 2^64, 2^64 - 2048, converts exactly).
std::uint64_t saturating_u64(double integral) noexcept {
  if (std::isnan(integral)) return 0;
  if (integral >= 0x1p64) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(integral);
}

// round(|x|) with halves away from zero, saturated to 64 bits.
std::uint64_t rounded_magnitude(double x) noexcept { return saturating_u64(std::round(std::fabs(x))); }

// The digits of a non-negative value in the given base, most significant first ("0" for zero).
std::string digits_of(const BigUint& value, int base) {
  std::string digits(mpz_sizeinbase(value.get(), base) + 1, '\0');
  mpz_get_str(digits.data(), base, value.get());
  // mpz_sizeinbase may overstate the length by one.
  digits.resize(digits.find('\0'));
  return digits;
}

// The correctly rounded double (ties to even) of a literal made by divide_string, independent of the
// host's locale. Such a literal starts with 0 only when its value is below 1, so a value out of range
// is an overflow (+infinity) unless it starts with 0 (then it is too small: zero).
double read_decimal(const std::string& literal) noexcept {
  double value = 0.0;
  const std::from_chars_result read = std::from_chars(literal.data(), literal.data() + literal.size(), value);
  if (read.ec == std::errc::result_out_of_range) {
    return literal.front() == '0' ? 0.0 : std::numeric_limits<double>::infinity();
  }
  return value;
}

}  // namespace

BigUint to_biguint(Wrapped x) noexcept { return BigUint(rounded_magnitude(x.value)); }

double radix_power(std::uint32_t radix, std::uint64_t p) noexcept {
  // Only the low 16 bits of the precision count, read as a signed exponent.
  const int exponent = static_cast<std::int16_t>(static_cast<std::uint16_t>(p));
  int remaining = exponent;
  double result = 1.0;
  double base = radix;
  while (true) {
    if (remaining % 2 != 0) result *= base;
    remaining /= 2;
    if (remaining == 0) break;
    base *= base;
  }
  return exponent < 0 ? 1.0 / result : result;
}

std::expected<Plaintext, EncodingError> encode(double x, const FloatCodingContext& context) {
  log::trace(kLogTarget, "float encoding inplace");
  const BigUint& p1 = first_prime(context.engine);
  // One double multiplication, then rounding: 1.005 at precision 2 gives 100.49999999999999, so 100.
  // Zero stays zero even where the scale itself overflows to infinity.
  const double scaled = x == 0.0 ? 0.0 : std::round(std::fabs(x) * radix_power(context.radix, context.precision));
  // Saturating would encrypt a different number, so a value without a 64-bit fixed-point form is
  // refused: NaN, the infinities, and every scaled magnitude from 2^64 up.
  if (!std::isfinite(x) || scaled >= 0x1p64) return std::unexpected(EncodingError{error::Flag<"OutOfRange">{}});
  BigUint value(static_cast<std::uint64_t>(scaled));
  if (x < 0.0) mpz_sub(value.get(), p1.get(), value.get());  // -0.0 counts as non-negative
  // from_crt([v, 0]) is congruent to v modulo p1 and to 0 modulo p2, and to_crt reads exactly those
  // residues back, so the engine's round trip is [v mod p1, 0]; it is computed directly.
  mpz_mod(value.get(), value.get(), p1.get());
  return Plaintext{.lv = context.precision, .m = {std::move(value), BigUint()}};
}

std::expected<double, DecodingError> decode(const Plaintext& plaintext, const FloatCodingContext& context) {
  if (context.radix < 2 || context.radix > 10) {
    throw InternalFault("float decoding radix " + std::to_string(context.radix) + " is not in [2, 10]");
  }
  const BigUint& p1 = first_prime(context.engine);
  BigUint magnitude;
  mpz_mod(magnitude.get(), plaintext.m[0].get(), p1.get());
  BigUint half;
  mpz_fdiv_q_2exp(half.get(), p1.get(), 1);
  // The midpoint floor(p1/2) stays positive here, unlike in the integer decoder.
  const bool negative = magnitude > half;
  if (negative) mpz_sub(magnitude.get(), p1.get(), magnitude.get());
  const double sign = negative ? -1.0 : 1.0;

  const std::string digits = digits_of(magnitude, static_cast<int>(context.radix));
  const std::uint64_t fraction_digits = plaintext.lv.value_or(0);
  if (fraction_digits > digits.size() && fraction_digits - digits.size() > kZeroBeyondFractionZeros) {
    return std::copysign(0.0, sign);
  }
  return std::copysign(read_decimal(divide_string(digits, fraction_digits)), sign);
}

}  // namespace talix::cypher::small_glwe::crt_1d_lwe::encoding
