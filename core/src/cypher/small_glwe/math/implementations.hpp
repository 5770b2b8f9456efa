#pragma once
// The modular operations the cryptosystem is built on. Stateless; operands are only read.
// A zero divisor or modulus is a broken precondition: it raises InternalFault and never reaches GMP.

#include <optional>
#include <tuple>

#include "bigint/bigint.hpp"

namespace talix::cypher::small_glwe::math {

// a / b rounded to the nearest integer, exact halves upward. b must be non-zero.
[[nodiscard]] BigUint div_nearest(const BigUint& a, const BigUint& b);
// (a * b) mod m. a and b need not be reduced. m must be non-zero.
[[nodiscard]] BigUint mod_prod(const BigUint& a, const BigUint& b, const BigUint& m);
// (a + b) mod m. a and b need not be reduced. m must be non-zero.
[[nodiscard]] BigUint mod_add(const BigUint& a, const BigUint& b, const BigUint& m);
// The three-way subtraction: a > b gives (a - b) mod m; a = b gives 0; a < b gives a + (m - b)
// (with b reduced modulo m first when b > m, so it never underflows). m must be non-zero when a != b.
[[nodiscard]] BigUint sub_modulus(const BigUint& a, const BigUint& b, const BigUint& m);
// Same as sub_modulus.
[[nodiscard]] BigUint mod_sub(const BigUint& a, const BigUint& b, const BigUint& m);
// (g, x, y) with g = gcd(a, b) and a*x + b*y = g, by the extended Euclidean recursion.
[[nodiscard]] std::tuple<BigInt, BigInt, BigInt> xgcd(const BigUint& a, const BigUint& b);
// The inverse of a modulo m in [0, m), or nothing when a is zero or not coprime with m.
[[nodiscard]] std::optional<BigUint> try_invert(const BigUint& a, const BigUint& m);

// Hot-path forms writing into `out` (which may alias an operand). Same results and preconditions.
void mod_prod_into(BigUint& out, const BigUint& a, const BigUint& b, const BigUint& m);
void mod_add_into(BigUint& out, const BigUint& a, const BigUint& b, const BigUint& m);
void sub_modulus_into(BigUint& out, const BigUint& a, const BigUint& b, const BigUint& m);
// a mod m in [0, m) into out (which may alias a), using out's own storage when it has room for m.
// m must be non-zero.
void mod_into(BigUint& out, const BigUint& a, const BigUint& m);

}  // namespace talix::cypher::small_glwe::math
