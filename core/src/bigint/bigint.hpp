#pragma once
// The one arbitrary-precision integer type of the library: an owning RAII wrapper over GMP's mpz_t.
// BigUint and BigInt name the same type; BigUint marks values that are never negative.

#include <gmp.h>

#include <compare>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace talix {

class BigInt {
 public:
  // Zero. Allocates nothing (GMP allocates lazily).
  BigInt() noexcept { mpz_init(value_); }
  // The value v.
  explicit BigInt(std::uint64_t v);
  // The signed value v.
  [[nodiscard]] static BigInt from_i64(std::int64_t v);
  // Zero, with storage for a value of up to bits bits: a result can take its place in the heap
  // before the larger temporaries it is computed from.
  [[nodiscard]] static BigInt with_capacity(std::size_t bits);
  BigInt(const BigInt& other) { mpz_init_set(value_, other.value_); }
  // Steals the limbs; the source is left as zero.
  BigInt(BigInt&& other) noexcept;
  BigInt& operator=(const BigInt& other);
  BigInt& operator=(BigInt&& other) noexcept;
  // Zeroes the limbs before GMP frees them, so no secret lingers in released memory.
  ~BigInt();

  // Raw access for GMP calls.
  [[nodiscard]] mpz_ptr get() noexcept { return value_; }
  [[nodiscard]] mpz_srcptr get() const noexcept { return value_; }

  // Parses an optionally signed decimal text; nothing on any other character or an empty text.
  [[nodiscard]] static std::optional<BigInt> from_decimal(std::string_view text);
  // Decimal text, with a leading '-' when negative.
  [[nodiscard]] std::string to_decimal() const;

  // The non-negative value of base-2^32 digits, least significant first; zero digits at the top are allowed.
  [[nodiscard]] static BigInt from_digits32(std::span<const std::uint32_t> digits);
  // The number of minimal base-2^32 digits of the magnitude.
  [[nodiscard]] std::size_t digit32_count() const noexcept;
  // The 64-bit limbs of the magnitude, least significant first (empty for zero). Valid until the next change.
  [[nodiscard]] std::span<const mp_limb_t> limbs() const noexcept;

  [[nodiscard]] int sign() const noexcept { return mpz_sgn(value_); }
  [[nodiscard]] bool is_zero() const noexcept { return mpz_sgn(value_) == 0; }
  [[nodiscard]] bool is_negative() const noexcept { return mpz_sgn(value_) < 0; }
  // Bits of the magnitude; 0 for zero.
  [[nodiscard]] std::size_t bit_length() const noexcept;

  // Overwrites the limbs with zeros (the value becomes zero). Used for secret material.
  void wipe() noexcept;

  friend bool operator==(const BigInt& a, const BigInt& b) noexcept { return mpz_cmp(a.value_, b.value_) == 0; }
  friend std::strong_ordering operator<=>(const BigInt& a, const BigInt& b) noexcept {
    return mpz_cmp(a.value_, b.value_) <=> 0;
  }
  friend bool operator==(const BigInt& a, std::uint64_t b) noexcept { return mpz_cmp_ui(a.value_, b) == 0; }
  friend std::strong_ordering operator<=>(const BigInt& a, std::uint64_t b) noexcept {
    return mpz_cmp_ui(a.value_, b) <=> 0;
  }

  // Plain arithmetic for callers that want values (tests, setup code); hot paths call GMP through get().
  friend BigInt operator+(const BigInt& a, const BigInt& b);
  friend BigInt operator-(const BigInt& a, const BigInt& b);
  friend BigInt operator*(const BigInt& a, const BigInt& b);
  // Floor division and non-negative remainder. b must be non-zero (a fault otherwise).
  friend BigInt operator/(const BigInt& a, const BigInt& b);
  friend BigInt operator%(const BigInt& a, const BigInt& b);
  // base^exp.
  [[nodiscard]] static BigInt pow(std::uint64_t base, std::uint64_t exp);

 private:
  mpz_t value_;
};

// BigUint names the same type for values that are never negative; nothing enforces it. What a
// negative value does in each function that takes a BigUint:
// - The modular operations (math::mod_add, mod_prod, sub_modulus, mod_sub and their _into forms,
//   Ciphertext::scale, a_times_s, encrypt_inplace) reduce operands of any sign as signed integers, and
//   a negative modulus acts as its magnitude: results lie in [0, |m|).
// - CrtEngine::to_crt and from_crt reduce a value or residues of any sign into [0, p_i) and [0, Q).
// - SimpleRandomGenerator::range takes bounds of any sign and draws from [lbound, ubound).
// - Signed decoding (decode_inplace) takes a residue of any sign; its modulus must be positive.
// - The stored forms (JsonWriter::biguint, BinaryWriter::biguint) write the magnitude's digits, so
//   they refuse a negative value with an InternalFault: it would read back as another number.
// - Everywhere else a negative value is a broken caller's mistake whose result means nothing, though
//   it stays memory-safe: div_nearest and decrypt (the quotient is truncated, not rounded), xgcd (the
//   gcd may come out negative), try_invert (an inverse may be missed), the modulus of encode_inplace,
//   the primes and shadow of CrtEngine::new_maybe_shadow, and the modulus and delta of Parameters.
//   The core only passes them reduced residues, primes and values read from the stored forms, whose
//   readers make non-negative values only.
// digit32_count, limbs and bit_length describe the magnitude.
using BigUint = BigInt;

// Throws InternalFault("attempt to divide by zero") when divisor is zero. Every division and
// reduction checks its divisor through this first: GMP would abort the whole process instead.
void require_non_zero(const BigInt& divisor);
// Throws InternalFault("negative value where a BigUint is required") when value is negative; used
// where the sign would otherwise be dropped without a trace.
void require_non_negative(const BigInt& value);

// Test frameworks print values through this (decimal), so failed comparisons read as numbers.
void PrintTo(const BigInt& value, std::ostream* out);

}  // namespace talix
