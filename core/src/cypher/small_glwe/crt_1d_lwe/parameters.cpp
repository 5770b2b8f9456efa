/*
 * Builds the default scheme parameters around a given modulus and random generator.
 */
#include "cypher/small_glwe/crt_1d_lwe/parameters.hpp"

#include <string_view>
#include <utility>

#include "log/log.hpp"

namespace talix::cypher::small_glwe::crt_1d_lwe {

namespace {
constexpr std::string_view kLogTarget = "talix::cypher::small_glwe::crt_1d_lwe::parameters";
}  // namespace

std::expected<Parameters, ParametersError> Parameters::new_with_random(BigUint modulus,
                                                                       SimpleRandomGenerator random) {
  log::trace(kLogTarget, "instantiating parameters");
  // Designated initializers must follow the declaration order of Parameters, and ten is kept as a
  // BigUint for the evaluator's modular powers of ten.
  return Parameters{
      .degree = Degree{1},
      .delta = BigUint(1),
      .modulus = std::move(modulus),
      .floating_point_precision = 2,
      .random = std::move(random),
      .ten = BigUint(10),
      .enc_of_1 = std::nullopt,
      .allocator = default_collection_allocator(),
  };
}

}  // namespace talix::cypher::small_glwe::crt_1d_lwe
