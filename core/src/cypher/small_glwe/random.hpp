#pragma once
// The one source of randomness: ChaCha12 keyed from the operating system, behind a shared mutex.

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <variant>

#include "bigint/bigint.hpp"
#include "error/variant_error.hpp"

namespace talix::cypher::small_glwe {

using RandomError = std::variant<error::Flag<"MutexPoison">, error::Flag<"ConvertFromType">>;

inline constexpr int kChaChaRounds = 12;

// One ChaCha block: 16 output words for the key, the 64-bit block counter (state words 12-13) and
// the 64-bit stream number (words 14-15), after `rounds` rounds (an even number).
[[nodiscard]] std::array<std::uint32_t, 16> chacha_block(const std::array<std::uint32_t, 8>& key,
                                                         std::uint64_t counter, std::uint64_t stream,
                                                         int rounds);

class SimpleRandomGenerator {
 public:
  // A generator keyed with 32 bytes from getrandom. Raises InternalFault "from_entropy failed: ..."
  // when the entropy source fails.
  [[nodiscard]] static SimpleRandomGenerator from_entropy();
  // A generator keyed with a fixed seed. For tests only: its stream is predictable within one
  // process (a forked child rekeys from the operating system, as every generator does there).
  [[nodiscard]] static SimpleRandomGenerator from_seed(const std::array<std::uint8_t, 32>& seed);

  // A value uniform in [lbound, ubound), by rejection sampling over 32-bit words. The first draw in a
  // forked child rekeys from getrandom, so a child never repeats its parent's stream. MutexPoison
  // when an earlier draw was left by an exception while holding the lock. lbound >= ubound is a broken
  // precondition: InternalFault "assertion failed: *lbound < *ubound", which poisons the generator.
  [[nodiscard]] std::expected<BigUint, RandomError> range(const BigUint& lbound, const BigUint& ubound) const;

  struct State;

 private:
  explicit SimpleRandomGenerator(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

}  // namespace talix::cypher::small_glwe
