#include "cypher/small_glwe/crt_1d_lwe/encoding/radix.hpp"

namespace talix::cypher::small_glwe::crt_1d_lwe::encoding {

std::string divide_string(std::string_view s, std::uint64_t k) {
  if (k == 0) return std::string(s);
  std::string out;
  if (k < s.size()) {
    const std::size_t point = s.size() - static_cast<std::size_t>(k);
    out.reserve(s.size() + 1);
    out.append(s.substr(0, point)).append(1, '.').append(s.substr(point));
  } else {
    // A digit always stands before the point, and zeros fill the gap between it and s.
    const std::size_t zeros = static_cast<std::size_t>(k) - s.size();
    out.reserve(2 + zeros + s.size());
    out.append("0.").append(zeros, '0').append(s);
  }
  return out;
}

}  // namespace talix::cypher::small_glwe::crt_1d_lwe::encoding
