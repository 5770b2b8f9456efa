// Median cost of the core's main operations, for comparing changes on one machine.
// Build: cmake --preset bench && cmake --build --preset bench --target talix_core_bench
// Run:   build/bench/benchmarks/talix_core_bench

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

#include "api/ziruv/context.hpp"
#include "api/ziruv/context_form.hpp"
#include "api/ziruv/encryption.hpp"
#include "api/ziruv/evaluation.hpp"
#include "cypher/small_glwe/ciphertext_form.hpp"
#include "cypher/small_glwe/math/implementations.hpp"

namespace {

using talix::BigInt;
using talix::BigUint;
namespace api = talix::api::ziruv;
namespace sg = talix::cypher::small_glwe;

// The median over 15 rounds of the mean time of one call, in microseconds.
double median_microseconds(const std::function<void()>& call, int calls_per_round) {
  // One mean per round is kept, and the median of the 15 is reported, so a single round slowed by
  // preemption or a cold cache does not move the result.
  std::vector<double> rounds;
  for (int round = 0; round < 15; ++round) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < calls_per_round; ++i) call();
    const auto stop = std::chrono::steady_clock::now();
    // Each round's elapsed time is divided by its call count, giving the mean for one call; for
    // example, 200 calls taking 400 µs give 2.00.
    rounds.push_back(std::chrono::duration<double, std::micro>(stop - start).count() / calls_per_round);
  }
  std::ranges::sort(rounds);
  // With 15 sorted rounds, index 7 is the eighth value, which is the exact median for an odd
  // count.
  return rounds[rounds.size() / 2];
}

// By default each round makes 200 calls. The cheaper operations below pass 2000, so that each of
// their rounds spans more calls.
void report(const char* name, const std::function<void()>& call, int calls_per_round = 200) {
  std::printf("  %-34s %10.2f us\n", name, median_microseconds(call, calls_per_round));
}

}  // namespace

int main() {
  auto made = api::new_with_bits(api::SecurityLevel::Bits128);
  // Context creation failing ends the run with status 1, before any timing starts.
  if (!made) return 1;
  const api::SecretContext context = std::move(*made);
  const BigUint& q = context.parameters.modulus;
  // The inputs are made once, outside every timed lambda, so each lambda times only its own
  // operation.
  const sg::Ciphertext integer = *api::encrypt(context, BigInt(123456789));
  const sg::Ciphertext fixed = *api::encrypt(context, 3.25);
  // The JSON and byte forms of the same ciphertext are prepared here, so the "from" cases parse
  // exactly what the "to" cases produce.
  const std::string ciphertext_json = sg::ciphertext_to_json(fixed);
  const std::vector<std::uint8_t> ciphertext_bytes = sg::ciphertext_to_bytes(fixed);
  const std::string context_json(talix::forms::view_of(api::context_to_json(context)));
  const auto context_bytes = api::context_to_bytes(context);
  // Both are declared outside the lambdas, so the raw-GMP case and mod_prod_into write into the
  // same numbers on every call rather than making new ones.
  BigUint product;
  BigUint out;

  std::printf("median time per call (5,120-bit modulus Q)\n");
  // This is a raw GMP baseline: a full product, then a truncated remainder by Q, on the same two
  // operands that mod_prod_into is given next.
  report("GMP mpz_mul + mpz_tdiv_r", [&] {
    mpz_mul(product.get(), fixed.bm[0].get(), fixed.bm[1].get());
    mpz_tdiv_r(out.get(), product.get(), q.get());
  }, 2000);
  report("mod_prod_into", [&] { sg::math::mod_prod_into(out, fixed.bm[0], fixed.bm[1], q); }, 2000);
  // Each case casts its result to void and discards it, so a call that fails is timed the same as
  // one that succeeds.
  report("new_with_bits", [&] { (void)api::new_with_bits(api::SecurityLevel::Bits128); });
  report("encrypt (integer)", [&] { (void)api::encrypt(context, BigInt(42)); });
  report("encrypt (double)", [&] { (void)api::encrypt(context, 3.25); });
  report("decrypt to integer", [&] { (void)api::decrypt_bigint(context, integer); });
  report("decrypt to double", [&] { (void)api::decrypt_double(context, fixed); });
  report("sum (levels aligned)", [&] { (void)api::sum(context, integer, fixed); }, 2000);
  report("mul (relinearised)", [&] { (void)api::mul(context, fixed, fixed); });
  report("div_by_scalar (negative)", [&] { (void)api::div_by_scalar(context, fixed, -4.0); });
  report("ciphertext to JSON", [&] { (void)sg::ciphertext_to_json(fixed); }, 2000);
  report("ciphertext from JSON", [&] { (void)sg::ciphertext_from_json(ciphertext_json); }, 2000);
  report("ciphertext to bytes", [&] { (void)sg::ciphertext_to_bytes(fixed); }, 2000);
  report("ciphertext from bytes", [&] { (void)sg::ciphertext_from_bytes(ciphertext_bytes); }, 2000);
  report("secret context to JSON", [&] { (void)api::context_to_json(context); });
  report("secret context from JSON", [&] { (void)api::secret_context_from_json(context_json); });
  report("secret context to bytes", [&] { (void)api::context_to_bytes(context); });
  report("secret context from bytes", [&] { (void)api::secret_context_from_bytes(context_bytes); });
  return 0;
}
