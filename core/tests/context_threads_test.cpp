// Threads sharing one context: encryption (which draws from the context's one generator),
// evaluation and decryption running at once give exactly the serial results, and log records made
// on every thread reach the sink. The preset tsan runs it under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <thread>
#include <vector>

#include "api/ziruv/context.hpp"
#include "api/ziruv/encryption.hpp"
#include "cypher/small_glwe/crt_1d_lwe/evaluator/evaluator.hpp"
#include "log/log.hpp"

namespace talix::api::ziruv {
namespace {

namespace evaluator = cypher::small_glwe::crt_1d_lwe::evaluator;

constexpr int kThreads = 4;
constexpr int kRoundsPerThread = 12;

// Counts the decryption records, from any number of threads at once.
class CountingSink final : public log::Sink {
 public:
  CountingSink() { log::install(this, log::Level::Trace); }
  CountingSink(const CountingSink&) = delete;
  CountingSink& operator=(const CountingSink&) = delete;
  ~CountingSink() override { log::install(nullptr, log::Level::Off); }

  bool enabled(log::Level, std::string_view) override { return true; }
  void write(log::Level, std::string_view, std::string_view message) override {
    if (message == "decrypting") decryptions.fetch_add(1);
  }

  std::atomic<int> decryptions{0};
};

// What one round computes from its seed value, decrypted; compared with the same formulas on
// plain integers.
struct Outcome {
  BigInt sum;
  BigInt difference;
  BigInt product;
  double quotient;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

Outcome expected_outcome(std::int64_t v) {
  return {BigInt::from_i64(2 * v + 1), BigInt::from_i64(-1), BigInt::from_i64(v * (v + 1)),
          static_cast<double>(v) / 4.0};
}

// Four decryptions per round.
Outcome compute(const SecretContext& context, std::int64_t v) {
  const auto a = encrypt(context, BigInt::from_i64(v));
  const auto b = encrypt(context, BigInt::from_i64(v + 1));
  const auto x = encrypt(context, static_cast<double>(v));
  if (!a || !b || !x) throw std::runtime_error("encryption failed");
  const auto sum = evaluator::sum(context.parameters, *a, *b);
  const auto difference = evaluator::sub(context.parameters, *a, *b);
  const auto product = evaluator::mul_relin(context.parameters, context.relin_key, *a, *b);
  const auto quotient =
      evaluator::div_by_scalar(context.parameters, *x, 4.0, context.relin_key, context.public_keys);
  if (!sum || !difference || !product || !quotient) throw std::runtime_error("evaluation failed");
  const auto sum_value = decrypt_bigint(context, *sum);
  const auto difference_value = decrypt_bigint(context, *difference);
  const auto product_value = decrypt_bigint(context, *product);
  const auto quotient_value = decrypt_double(context, *quotient);
  if (!sum_value || !difference_value || !product_value || !quotient_value) throw std::runtime_error("decryption failed");
  return {*sum_value, *difference_value, *product_value, *quotient_value};
}

TEST(ContextThreads, ConcurrentEncryptionAndEvaluationGiveTheSerialResults) {
  auto made = new_with_bits(SecurityLevel::Bits128);
  ASSERT_TRUE(made.has_value());
  const SecretContext& context = *made;
  const CountingSink sink;

  std::vector<std::vector<Outcome>> outcomes(kThreads);
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // Start together, so that the rounds overlap.
      ready.fetch_add(1);
      while (ready.load() < kThreads) std::this_thread::yield();
      for (int round = 0; round < kRoundsPerThread; ++round) {
        outcomes[t].push_back(compute(context, 1000 * t + round - 7));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  for (int t = 0; t < kThreads; ++t) {
    SCOPED_TRACE(t);
    ASSERT_EQ(outcomes[t].size(), static_cast<std::size_t>(kRoundsPerThread));
    for (int round = 0; round < kRoundsPerThread; ++round) {
      EXPECT_EQ(outcomes[t][round], expected_outcome(1000 * t + round - 7));
    }
  }
  EXPECT_EQ(sink.decryptions.load(), 4 * kThreads * kRoundsPerThread);
}

}  // namespace
}  // namespace talix::api::ziruv
