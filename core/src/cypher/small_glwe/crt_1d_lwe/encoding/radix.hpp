#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace talix::cypher::small_glwe::crt_1d_lwe::encoding {

// Places a decimal point k digits from the right of the digit string s, padding with zeros so a
// digit stands before the point: (12345, 2) gives 123.45, (12345, 7) gives 0.0012345.
// k = 0 returns s unchanged. The result has max(len(s), k + 1) + 1 characters: callers bound k.
[[nodiscard]] std::string divide_string(std::string_view s, std::uint64_t k);

}  // namespace talix::cypher::small_glwe::crt_1d_lwe::encoding
