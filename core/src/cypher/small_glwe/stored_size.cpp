/*
 * Gives each StoredSize a name and a bit limit. It turns a value over that limit into the error
 * text; a value within the limit gives nothing.
 */
#include "cypher/small_glwe/stored_size.hpp"

namespace talix::cypher::small_glwe {

namespace {

struct SizeLimit {
  const char* name;
  std::size_t max_bits;
};

SizeLimit limit_of(StoredSize kind) noexcept {
  switch (kind) {
    case StoredSize::Modulus:
      return {"modulus", kMaxModulusBits};
    case StoredSize::Prime:
      return {"prime", kMaxPrimeBits};
    case StoredSize::Residue:
      // Residue breaks out of the switch, so the return below also covers any value outside the
      // three enumerators.
      break;
  }
  return {"residue", kMaxResidueBits};
}

}  // namespace

std::optional<std::string> oversize_error(const BigUint& value, StoredSize kind) {
  const SizeLimit limit = limit_of(kind);
  const std::size_t bits = value.bit_length();
  // The limit is inclusive: a value of exactly max_bits passes.
  if (bits <= limit.max_bits) return std::nullopt;
  return "invalid value: " + std::string(limit.name) + " of " + std::to_string(bits) +
         " bits, expected an integer of at most " + std::to_string(limit.max_bits) + " bits";
}

}  // namespace talix::cypher::small_glwe
