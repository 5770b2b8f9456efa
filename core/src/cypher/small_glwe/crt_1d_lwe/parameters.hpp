#pragma once
#include <cstdint>
#include <expected>
#include <optional>
#include <variant>

#include "cypher/small_glwe/ciphertext.hpp"
#include "cypher/small_glwe/collection_allocator.hpp"
#include "cypher/small_glwe/crt.hpp"
#include "cypher/small_glwe/degree.hpp"
#include "cypher/small_glwe/random.hpp"
#include "error/variant_error.hpp"

namespace talix::cypher::small_glwe::crt_1d_lwe {

using ParametersError =
    std::variant<error::Flag<"DegreeConversion">, error::Wrapped<"CrtEngineCreation", CrtEngineError>>;

// The public scheme parameters every operation receives. Fields in their stored order; the
// allocator is held in memory only and installed by every constructor and reader.
struct Parameters {
  Degree degree;
  BigUint delta;
  BigUint modulus;
  std::uint64_t floating_point_precision = 2;
  SimpleRandomGenerator random;
  BigUint ten;
  std::optional<Ciphertext> enc_of_1;
  std::optional<CollectionAllocator> allocator;

  // degree 1, delta 1, precision 2, ten 10, no enc_of_1, the default allocator. Never fails.
  // Logs "instantiating parameters" at trace level.
  [[nodiscard]] static std::expected<Parameters, ParametersError> new_with_random(BigUint modulus,
                                                                                  SimpleRandomGenerator random);
};

}  // namespace talix::cypher::small_glwe::crt_1d_lwe
