#pragma once
// Computation on ciphertexts without the secret: sum, sub, multiplication with relinearisation and
// division by a plain double, keeping the decimal levels consistent.

#include <cstdint>
#include <expected>
#include <variant>

#include "cypher/small_glwe/ciphertext.hpp"
#include "cypher/small_glwe/crt_1d_lwe/cypher.hpp"
#include "cypher/small_glwe/crt_1d_lwe/parameters.hpp"
#include "cypher/small_glwe/crt_1d_lwe/public_keys.hpp"
#include "cypher/small_glwe/evaluator.hpp"
#include "cypher/small_glwe/relin_key.hpp"
#include "error/variant_error.hpp"

namespace talix::cypher::small_glwe::crt_1d_lwe::evaluator {

// The last variant, LevelOverflow, reports a result level that would not fit in 64 bits (only
// levels read from storage get near that); the others keep their historical order.
using CrtLweEvaluatorError = std::variant<
    error::Wrapped<"CiphertextCreation", CiphertextCreationError>, error::Wrapped<"Arithmetic", GlweEvaluatorError>,
    error::Wrapped<"GetAllocator", AllocatorLookupError>, error::Flag<"UnleveledCiphertextInOperation">,
    error::Flag<"IncompatibleCiphertexts">, error::Flag<"EncryptionsOfPrecisionsMissing">,
    error::Flag<"PublicKeysMissing">, error::Wrapped<"MissingPrecisionPublicKey", std::uint64_t>,
    error::Flag<"MissingRelinKey">, error::Flag<"NoDivisionForIntegers">, error::Flag<"TUConversion">,
    error::Flag<"DivisionByZero">, error::Flag<"LevelOverflow">>;

// ct1 + ct2; the operand of lower level is first scaled by ten^d to the higher level. Logs "sum".
[[nodiscard]] std::expected<Ciphertext, CrtLweEvaluatorError> sum(const Parameters& parameters, const Ciphertext& ct1,
                                                                  const Ciphertext& ct2);
// ct1 - ct2 with the same level alignment as sum, operand order kept. Logs "sub".
[[nodiscard]] std::expected<Ciphertext, CrtLweEvaluatorError> sub(const Parameters& parameters, const Ciphertext& ct1,
                                                                  const Ciphertext& ct2);
// ct1 * ct2 relinearised to degree 1; the level is L(ct1) + L(ct2) (ct2's level when ct1 has none).
[[nodiscard]] std::expected<Ciphertext, CrtLweEvaluatorError> mul_relin(const Parameters& parameters,
                                                                        const RelinKey& relin_key,
                                                                        const Ciphertext& ct1, const Ciphertext& ct2);
// ct / x as ct times an encrypted reciprocal of |x| carrying 2c extra digits (c = max(precision, 3)),
// then times em1 when x < 0. DivisionByZero for x = 0; TUConversion for a NaN x, when the reciprocal
// does not fit 64 bits, or when c >= 10 (where 10^(2c) would wrap). An infinite x gives 0.
[[nodiscard]] std::expected<Ciphertext, CrtLweEvaluatorError> div_by_scalar(const Parameters& parameters,
                                                                            const Ciphertext& ct, double scalar,
                                                                            const RelinKey& relin_key,
                                                                            const PublicKeys& public_keys);

}  // namespace talix::cypher::small_glwe::crt_1d_lwe::evaluator
