/*
 * Implements BigInt over a GMP mpz_t; each destructor wipes every allocated limb before GMP frees
 * it. A move hands the limbs over without copying and leaves the source as a valid zero. Division
 * and remainder check their divisor through require_non_zero first. The decimal and base-2^32
 * conversions handle GMP's edge cases around signs, zero and buffer size.
 */
#include "bigint/bigint.hpp"

#include <cstring>

#include "fault/fault.hpp"
#include "memory/wipe.hpp"

namespace talix {

BigInt::BigInt(std::uint64_t v) {
  // mpz_init_set_ui takes an unsigned long, so a narrower one would truncate v.
  static_assert(sizeof(unsigned long) == 8, "64-bit unsigned long expected");
  mpz_init_set_ui(value_, v);
}

BigInt BigInt::from_i64(std::int64_t v) {
  BigInt r;
  mpz_set_si(r.value_, v);
  return r;
}

BigInt BigInt::with_capacity(std::size_t bits) {
  BigInt r;
  // Reserves capacity only; the value stays zero.
  mpz_realloc2(r.value_, static_cast<mp_bitcnt_t>(bits));
  return r;
}

BigInt::BigInt(BigInt&& other) noexcept {
  *value_ = *other.value_;
  // After the struct copy both objects point at the same limbs; reinitialising the source gives it
  // fresh state, so its destructor frees nothing the new object owns.
  mpz_init(other.value_);
}

BigInt& BigInt::operator=(const BigInt& other) {
  if (this != &other) mpz_set(value_, other.value_);
  return *this;
}

BigInt& BigInt::operator=(BigInt&& other) noexcept {
  // Swapping hands the old value to other, whose destructor later wipes and frees it.
  if (this != &other) mpz_swap(value_, other.value_);
  return *this;
}

BigInt::~BigInt() {
  wipe();
  mpz_clear(value_);
}

void BigInt::wipe() noexcept {
  // Every limb GMP allocated, not only those the value uses.
  if (value_->_mp_alloc > 0 && value_->_mp_d != nullptr) {
    memory::wipe_bytes(value_->_mp_d, static_cast<std::size_t>(value_->_mp_alloc) * sizeof(mp_limb_t));
  }
  // The value now reads as zero while its buffer stays allocated for reuse.
  value_->_mp_size = 0;
}

std::optional<BigInt> BigInt::from_decimal(std::string_view text) {
  std::string_view digits = text;
  if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
  if (digits.empty()) return std::nullopt;
  // Checking every character keeps mpz_set_str from skipping whitespace; a lone "-" or "+" leaves
  // no digits and has already returned nothing.
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  BigInt r;
  const std::string owned(digits);
  if (mpz_set_str(r.value_, owned.c_str(), 10) != 0) return std::nullopt;
  // The sign is reapplied after the digits are parsed; "-0" gives zero.
  if (text.front() == '-') mpz_neg(r.value_, r.value_);
  return r;
}

std::string BigInt::to_decimal() const {
  // mpz_sizeinbase may overstate by one digit; the two extra bytes hold a '-' and the terminator,
  // and the resize trims to the real length.
  std::string out(mpz_sizeinbase(value_, 10) + 2, '\0');
  mpz_get_str(out.data(), 10, value_);
  out.resize(std::strlen(out.c_str()));
  return out;
}

BigInt BigInt::from_digits32(std::span<const std::uint32_t> digits) {
  BigInt r;
  std::size_t used = digits.size();
  while (used > 0 && digits[used - 1] == 0) --used;
  if (used == 0) return r;
  // Two 32-bit digits go into each 64-bit limb, rounding up: digits {1, 2, 3} give limb_count 2,
  // with limbs 1 | 2<<32 and then 3.
  const std::size_t limb_count = (used + 1) / 2;
  mp_limb_t* limbs = mpz_limbs_write(r.value_, static_cast<mp_size_t>(limb_count));
  for (std::size_t i = 0; i < limb_count; ++i) {
    const std::uint64_t low = digits[2 * i];
    const std::uint64_t high = 2 * i + 1 < used ? digits[2 * i + 1] : 0;
    limbs[i] = low | (high << 32);
  }
  // The top limb is non-zero after trimming, so the stored size is exactly limb_count.
  mpz_limbs_finish(r.value_, static_cast<mp_size_t>(limb_count));
  return r;
}

// Rounds up, for example 2^32 has 33 bits and so two digits.
std::size_t BigInt::digit32_count() const noexcept { return (bit_length() + 31) / 32; }

std::span<const mp_limb_t> BigInt::limbs() const noexcept {
  return {mpz_limbs_read(value_), mpz_size(value_)};
}

// mpz_sizeinbase reports 1 for zero, hence the special case.
std::size_t BigInt::bit_length() const noexcept { return is_zero() ? 0 : mpz_sizeinbase(value_, 2); }

BigInt operator+(const BigInt& a, const BigInt& b) {
  BigInt r;
  mpz_add(r.value_, a.value_, b.value_);
  return r;
}

BigInt operator-(const BigInt& a, const BigInt& b) {
  BigInt r;
  mpz_sub(r.value_, a.value_, b.value_);
  return r;
}

BigInt operator*(const BigInt& a, const BigInt& b) {
  BigInt r;
  mpz_mul(r.value_, a.value_, b.value_);
  return r;
}

BigInt operator/(const BigInt& a, const BigInt& b) {
  require_non_zero(b);
  BigInt r;
  // Floor division: -7 / 2 is -4.
  mpz_fdiv_q(r.value_, a.value_, b.value_);
  return r;
}

BigInt operator%(const BigInt& a, const BigInt& b) {
  require_non_zero(b);
  BigInt r;
  // The remainder is always non-negative: -7 % 2 is 1, consistent with the floor quotient above.
  mpz_mod(r.value_, a.value_, b.value_);
  return r;
}

BigInt BigInt::pow(std::uint64_t base, std::uint64_t exp) {
  BigInt r;
  mpz_ui_pow_ui(r.value_, base, exp);
  return r;
}

void require_non_zero(const BigInt& divisor) {
  if (divisor.is_zero()) throw InternalFault("attempt to divide by zero");
}

void require_non_negative(const BigInt& value) {
  if (value.is_negative()) throw InternalFault("negative value where a BigUint is required");
}

void PrintTo(const BigInt& value, std::ostream* out) { *out << value.to_decimal(); }

}  // namespace talix
