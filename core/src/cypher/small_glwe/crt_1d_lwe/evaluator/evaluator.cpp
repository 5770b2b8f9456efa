#include "cypher/small_glwe/crt_1d_lwe/evaluator/evaluator.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <utility>

#include "cypher/small_glwe/crt_1d_lwe/encoding/float.hpp"
#include "cypher/small_glwe/nonlinear_ciphertext.hpp"
#include "log/log.hpp"

namespace talix::cypher::small_glwe::crt_1d_lwe::evaluator {
namespace {

constexpr std::string_view kLogTarget = "talix::cypher::small_glwe::crt_1d_lwe::evaluator::evaluator";

using Result = std::expected<Ciphertext, CrtLweEvaluatorError>;

std::unexpected<CrtLweEvaluatorError> arithmetic_error(const GlweEvaluatorError& inner) {
  return std::unexpected(CrtLweEvaluatorError{error::Wrapped<"Arithmetic", GlweEvaluatorError>{inner}});
}

std::unexpected<CrtLweEvaluatorError> missing_allocator() {
  return std::unexpected(CrtLweEvaluatorError{error::Wrapped<"GetAllocator", AllocatorLookupError>{}});
}

template <error::Name Variant>
std::unexpected<CrtLweEvaluatorError> flag_error() {
  return std::unexpected(CrtLweEvaluatorError{error::Flag<Variant>{}});
}

// An absent level marks an integer and counts as 0 fraction digits.
std::uint64_t level_of(const Ciphertext& ct) noexcept { return ct.lv.value_or(0); }

// Levels of stored ciphertexts are arbitrary 64-bit numbers; a sum that wraps would silently
// change the decimal point of the result, so it is refused instead.
std::optional<std::uint64_t> add_levels(std::uint64_t a, std::uint64_t b) noexcept {
  std::uint64_t total = 0;
  if (__builtin_add_overflow(a, b, &total)) return std::nullopt;
  return total;
}

static_assert(sizeof(unsigned long) == sizeof(std::uint64_t), "mpz_powm_ui must take any 64-bit level");

// ten^digits mod q by modular powering. The exact power is never built: a stored level difference
// can reach 2^64 digits, and scaling by the reduced power gives the same residues.
BigUint reduced_power_of_ten(const Parameters& parameters, std::uint64_t digits) {
  require_non_zero(parameters.modulus);
  BigUint power;
  mpz_powm_ui(power.get(), parameters.ten.get(), digits, parameters.modulus.get());
  return power;
}

// A ciphertext for a sum or difference to be written into: its integers have room for one limb
// more than q, so that no step of the reduction has to grow (and so copy) them.
Ciphertext with_room_for_residues(const BigUint& q) {
  Ciphertext result;
  const auto room = static_cast<mp_bitcnt_t>(mpz_size(q.get()) + 1) * GMP_NUMB_BITS;
  for (BigUint& element : result.bm) mpz_realloc2(element.get(), room);
  return result;
}

// The one step sum and sub share: both operands at the larger level (the lower one multiplied by
// ten^difference), then `combine` (sum_into or sub_into) applied in operand order. Equal levels
// (an absent level counts as 0) leave ct1's level as it was, absent or present.
template <class Combine>
Result combine_aligned(const Parameters& parameters, const Ciphertext& ct1, const Ciphertext& ct2, Combine combine) {
  if (!parameters.allocator) return missing_allocator();
  const BigUint& q = parameters.modulus;
  const std::uint64_t level1 = level_of(ct1);
  const std::uint64_t level2 = level_of(ct2);

  if (level1 == level2) {
    Ciphertext result = with_room_for_residues(q);
    if (auto done = combine(result, ct1, ct2, q); !done) return arithmetic_error(done.error());
    return result;
  }
  if (level1 < level2) {
    Ciphertext result = ct1.scale(reduced_power_of_ten(parameters, level2 - level1), q, *parameters.allocator);
    if (auto done = combine(result, result, ct2, q); !done) return arithmetic_error(done.error());
    result.lv = level2;
    return result;
  }
  const Ciphertext scaled = ct2.scale(reduced_power_of_ten(parameters, level1 - level2), q, *parameters.allocator);
  Ciphertext result = with_room_for_residues(q);
  if (auto done = combine(result, ct1, scaled, q); !done) return arithmetic_error(done.error());
  result.lv = level1;
  return result;
}

// The degree checks of multiplication, in the order their errors take precedence; they run before
// any residue is read, so no degree can index past the pair.
std::optional<GlweEvaluatorError> multiplication_degree_error(const RelinKey& relin_key, const Ciphertext& ct1,
                                                              const Ciphertext& ct2) {
  if (ct1.dg != ct2.dg) return GlweEvaluatorError{error::Flag<"DegreeMismatch">{}};
  if (relin_key.k.dg.value != 1) return GlweEvaluatorError{error::Flag<"CipherDegreeMismatch">{}};
  if (ct1.dg.value != 1) return GlweEvaluatorError{error::Flag<"RelinKeyDegreeMismatch">{}};
  return std::nullopt;
}

// The degree-2 product (c0, c1, c2) with c0 - c1*s + c2*s^2 = (b1 - a1*s)(b2 - a2*s).
// c0 = b1*b2 and c1 = b1*a2 + a1*b2 are left unreduced (c1 by Karatsuba's three-product trick);
// only c2 is reduced, because relinearisation multiplies it again.
NonlinearCiphertext tensor(const Ciphertext& ct1, const Ciphertext& ct2, const BigUint& q) {
  const BigUint& b1 = ct1.bm[0];
  const BigUint& a1 = ct1.bm[1];
  const BigUint& b2 = ct2.bm[0];
  const BigUint& a2 = ct2.bm[1];
  NonlinearCiphertext product;
  BigUint sum1;
  BigUint sum2;
  mpz_add(sum1.get(), b1.get(), a1.get());
  mpz_add(sum2.get(), b2.get(), a2.get());
  mpz_mul(product.c1.get(), sum1.get(), sum2.get());
  mpz_mul(product.c0.get(), b1.get(), b2.get());
  mpz_mul(product.c2.get(), a1.get(), a2.get());
  mpz_sub(product.c1.get(), product.c1.get(), product.c0.get());
  mpz_sub(product.c1.get(), product.c1.get(), product.c2.get());
  mpz_mod(product.c2.get(), product.c2.get(), q.get());
  return product;
}

// body = (c0 + c2*kb) mod q, mask = (c1 + c2*ka) mod q. Keys made by key generation have ka = 0,
// and the product by it is then skipped.
ResiduePair relinearise(NonlinearCiphertext& product, const RelinKey& relin_key, const BigUint& q) {
  const BigUint& key_body = relin_key.k.bm[0];
  const BigUint& key_mask = relin_key.k.bm[1];
  mpz_addmul(product.c0.get(), product.c2.get(), key_body.get());
  if (!key_mask.is_zero()) mpz_addmul(product.c1.get(), product.c2.get(), key_mask.get());
  ResiduePair relinearised;
  mpz_mod(relinearised[0].get(), product.c0.get(), q.get());
  mpz_mod(relinearised[1].get(), product.c1.get(), q.get());
  return relinearised;
}

// c = 9 is the largest digit count whose 10^(2c) = 10^18 fits in 64 bits; beyond it the power
// would wrap and the scaled reciprocal would be meaningless. Powers of ten up to 10^22 are exact
// doubles, so the float encoding's radix power gives 10^(2c) exactly.
constexpr std::uint64_t kMaxDivisionDigits = 9;

}  // namespace

Result sum(const Parameters& parameters, const Ciphertext& ct1, const Ciphertext& ct2) {
  log::trace(kLogTarget, "sum");
  return combine_aligned(parameters, ct1, ct2, &sum_into);
}

Result sub(const Parameters& parameters, const Ciphertext& ct1, const Ciphertext& ct2) {
  log::trace(kLogTarget, "sub");
  return combine_aligned(parameters, ct1, ct2, &sub_into);
}

Result mul_relin(const Parameters& parameters, const RelinKey& relin_key, const Ciphertext& ct1,
                 const Ciphertext& ct2) {
  if (!parameters.allocator) return missing_allocator();
  if (auto degree_error = multiplication_degree_error(relin_key, ct1, ct2)) return arithmetic_error(*degree_error);

  // Fixed-point factors multiply their scales: the fraction digits add up. An integer first factor
  // takes the second factor's level as it is.
  std::optional<std::uint64_t> level = ct2.lv;
  if (ct1.lv) {
    level = add_levels(*ct1.lv, level_of(ct2));
    if (!level) return flag_error<"LevelOverflow">();
  }

  const BigUint& q = parameters.modulus;
  require_non_zero(q);
  NonlinearCiphertext product = tensor(ct1, ct2, q);
  return Ciphertext{ct1.dg, relinearise(product, relin_key, q), level};
}

Result div_by_scalar(const Parameters& parameters, const Ciphertext& ct, double scalar, const RelinKey& relin_key,
                     const PublicKeys& public_keys) {
  if (scalar == 0.0) return flag_error<"DivisionByZero">();
  if (!parameters.allocator) return missing_allocator();

  // The reciprocal travels as the integer round(10^(2c) / |x|) with 2c extra fraction digits.
  const std::uint64_t digits = std::max<std::uint64_t>(parameters.floating_point_precision, 3);
  if (digits > kMaxDivisionDigits) return flag_error<"TUConversion">();
  const std::uint64_t extra_level = 2 * digits;
  const double scaled_reciprocal = (1.0 / std::fabs(scalar)) * encoding::radix_power(10, extra_level);
  // At 2^64 the conversion would saturate and the quotient would be silently wrong; a NaN divisor
  // has no quotient at all. An infinite divisor has the reciprocal 0, and the quotient is 0.
  if (std::isnan(scaled_reciprocal) || scaled_reciprocal >= 0x1p64) return flag_error<"TUConversion">();
  const BigUint reciprocal = encoding::to_biguint(encoding::Wrapped{scaled_reciprocal});

  const auto reciprocal_level = add_levels(level_of(public_keys.e1), extra_level);
  if (!reciprocal_level) return flag_error<"LevelOverflow">();
  require_non_zero(parameters.modulus);
  Ciphertext reciprocal_ct = public_keys.e1.scale(reciprocal, parameters.modulus, *parameters.allocator);
  reciprocal_ct.lv = *reciprocal_level;

  auto quotient = mul_relin(parameters, relin_key, ct, reciprocal_ct);
  const bool negative = scalar < 0.0;
  if (!quotient || !negative) return quotient;
  // Multiplying by the encryption of -1 flips the sign; em1 has no level, so the level stays.
  return mul_relin(parameters, relin_key, *quotient, public_keys.em1);
}

}  // namespace talix::cypher::small_glwe::crt_1d_lwe::evaluator
