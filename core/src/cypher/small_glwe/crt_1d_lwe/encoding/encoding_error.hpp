#pragma once
#include <variant>

#include "error/variant_error.hpp"

namespace talix::cypher::small_glwe::crt_1d_lwe::encoding {

using EncodingError = std::variant<error::Flag<"TUConversion">, error::Flag<"OutOfRange">,
                                   error::Flag<"UnsupportedContext">, error::Flag<"MissingMaxM">>;

// Never shown to users: the API reports any decoding failure as "decoding error".
using DecodingError = std::variant<error::Flag<"CrtConversion">, error::Flag<"SignedConversion">>;

}  // namespace talix::cypher::small_glwe::crt_1d_lwe::encoding
