// The floor under the module's main operations: raw GMP doing only the arithmetic each operation
// needs, with the fewest reductions, on the real constants and keys of the 128-bit level. The
// module's cost divided by these is what its own layers add.
//
//   talix_floor_bench           prints the median cost of every floor
//   talix_floor_bench --serve   answers each line "<floor> <calls>" on standard input with the mean
//                               seconds per call of that many calls (benchmarks/run.py interleaves
//                               these with the module's own calls on the same pinned CPU)

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include "api/ziruv/context.hpp"
#include "api/ziruv/encryption.hpp"
#include "forms/json_writer.hpp"

namespace {

using talix::BigInt;
using talix::BigUint;
namespace api = talix::api::ziruv;

struct Floor {
  std::string name;
  std::function<void()> run;
};

// The fixed text around the two digit arrays of a ciphertext document at level 2.
constexpr std::string_view kJsonHead = R"({"dg":1,"bm":[[)";
constexpr std::string_view kJsonMiddle = "],[";
constexpr std::string_view kJsonTail = R"(]],"lv":2})";

// Appends the base-2^32 digits of value as decimal numbers separated by commas, each converted as
// the module converts it.
void append_digits(std::string& out, const BigUint& value) {
  const auto limbs = value.limbs();
  const std::size_t start = out.size();
  out.resize(start + 22 * limbs.size());
  char* end = out.data() + start;
  for (std::size_t i = 0; i < limbs.size(); ++i) {
    if (i > 0) *end++ = ',';
    end = talix::forms::write_digit_decimal(end, static_cast<std::uint32_t>(limbs[i]));
    const auto high = static_cast<std::uint32_t>(limbs[i] >> 32);
    if (high == 0 && i + 1 == limbs.size()) break;  // the digit list stays minimal
    *end++ = ',';
    end = talix::forms::write_digit_decimal(end, high);
  }
  out.resize(static_cast<std::size_t>(end - out.data()));
}

// The decimal number at text, eight digits at a time where it has them (the fastest plain
// conversion; the module's reader uses the same one). Advances text past it.
std::uint64_t parse_number(const char*& text) {
  std::uint64_t value = 0;
  std::uint64_t word = 0;
  std::memcpy(&word, text, sizeof word);
  if ((word & 0xF0F0F0F0F0F0F0F0) == 0x3030303030303030 &&
      ((word + 0x0606060606060606) & 0xF0F0F0F0F0F0F0F0) == 0x3030303030303030) {
    word -= 0x3030303030303030;
    word = (word * 10 + (word >> 8)) & 0x00FF00FF00FF00FF;
    word = (word * 100 + (word >> 16)) & 0x0000FFFF0000FFFF;
    value = (word * 10000 + (word >> 32)) & 0xFFFFFFFF;
    text += 8;
  }
  while (*text >= '0' && *text <= '9') value = value * 10 + static_cast<std::uint64_t>(*text++ - '0');
  return value;
}

// Reads comma-separated decimal digits from text up to the first other character into value's
// limbs (sized for limb_count limbs). Returns where it stopped. No validation: known-good text,
// followed by at least eight readable bytes.
const char* read_digits(const char* text, BigUint& value, std::size_t limb_count) {
  mp_limb_t* limbs = mpz_limbs_write(value.get(), static_cast<mp_size_t>(limb_count));
  std::size_t digit = 0;
  while (true) {
    const std::uint64_t parsed = parse_number(text);
    if (digit % 2 == 0) {
      limbs[digit / 2] = parsed;
    } else {
      limbs[digit / 2] |= parsed << 32;
    }
    ++digit;
    if (*text != ',') break;
    ++text;
  }
  mpz_limbs_finish(value.get(), static_cast<mp_size_t>((digit + 1) / 2));
  return text;
}

double seconds_per_call(const std::function<void()>& run, long calls) {
  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < calls; ++i) run();
  const auto stop = std::chrono::steady_clock::now();
  return std::chrono::duration<double>(stop - start).count() / static_cast<double>(calls);
}

}  // namespace

int main(int argc, char** argv) {
  auto made = api::new_with_bits(api::SecurityLevel::Bits128);
  if (!made) return 1;
  const api::SecretContext context = std::move(*made);
  const BigUint& q = context.parameters.modulus;
  const BigUint& p1 = context.crt_basis->primes[0];
  const BigUint half_p1 = p1 / BigUint(2);
  const BigUint& secret = context.encryption_key.secret_key.s[0];
  const BigUint secret_mod_p1 = secret % p1;  // kept beside the key, as the module keeps it
  const BigUint& relin_body = context.relin_key.k.bm[0];
  const auto& e1 = context.public_keys.e1.bm;
  const auto first = api::encrypt(context, BigInt(123456789))->bm;
  const auto second = api::encrypt(context, BigInt(987654321))->bm;
  const std::size_t limb_count = mpz_size(q.get());

  std::string json;
  json.append(kJsonHead);
  append_digits(json, first[0]);
  json.append(kJsonMiddle);
  append_digits(json, first[1]);
  json.append(kJsonTail);

  // Scratch and results, allocated once so that the floors measure arithmetic only.
  BigUint t0, t1, t2, sum1, sum2, out0, out1, scaled0, scaled1;

  // The degree-2 product and its relinearisation: three products by Karatsuba's trick, one by
  // the key, three reductions (the key's mask is zero, as key generation makes it).
  const auto mul = [&](const BigUint& b1, const BigUint& a1, const BigUint& b2, const BigUint& a2) {
    mpz_add(sum1.get(), b1.get(), a1.get());
    mpz_add(sum2.get(), b2.get(), a2.get());
    mpz_mul(t1.get(), sum1.get(), sum2.get());
    mpz_mul(t0.get(), b1.get(), b2.get());
    mpz_mul(t2.get(), a1.get(), a2.get());
    mpz_sub(t1.get(), t1.get(), t0.get());
    mpz_sub(t1.get(), t1.get(), t2.get());
    mpz_mod(t2.get(), t2.get(), q.get());
    mpz_addmul(t0.get(), t2.get(), relin_body.get());
    mpz_mod(out0.get(), t0.get(), q.get());
    mpz_mod(out1.get(), t1.get(), q.get());
  };

  const std::vector<Floor> floors = {
      {"encrypt",
       [&] {
         // body = mask * s + delta * m mod Q with delta = 1; the mask is copied into the result.
         mpz_mul(t0.get(), first[1].get(), secret.get());
         mpz_add_ui(t0.get(), t0.get(), 42);
         mpz_mod(out0.get(), t0.get(), q.get());
         mpz_set(out1.get(), first[1].get());
       }},
      {"decrypt",
       [&] {
         // m = (b - a * s) mod Q, then centred modulo p1.
         mpz_mul(t0.get(), first[1].get(), secret.get());
         mpz_sub(t0.get(), first[0].get(), t0.get());
         mpz_mod(t0.get(), t0.get(), q.get());
         mpz_mod(t0.get(), t0.get(), p1.get());
         if (mpz_cmp(t0.get(), half_p1.get()) > 0) mpz_sub(t0.get(), t0.get(), p1.get());
       }},
      {"decrypt residue",
       [&] {
         // The same residue computed modulo p1 alone, since p1 divides Q:
         // (b - (a mod p1) * (s mod p1)) mod p1, then centred.
         mpz_mod(t1.get(), first[1].get(), p1.get());
         mpz_mul(t0.get(), t1.get(), secret_mod_p1.get());
         mpz_sub(t0.get(), first[0].get(), t0.get());
         mpz_mod(t0.get(), t0.get(), p1.get());
         if (mpz_cmp(t0.get(), half_p1.get()) > 0) mpz_sub(t0.get(), t0.get(), p1.get());
       }},
      {"add",
       [&] {
         mpz_add(out0.get(), first[0].get(), second[0].get());
         if (mpz_cmp(out0.get(), q.get()) >= 0) mpz_sub(out0.get(), out0.get(), q.get());
         mpz_add(out1.get(), first[1].get(), second[1].get());
         if (mpz_cmp(out1.get(), q.get()) >= 0) mpz_sub(out1.get(), out1.get(), q.get());
       }},
      {"mul", [&] { mul(first[0], first[1], second[0], second[1]); }},
      {"div_by_scalar",
       [&] {
         // The encryption of 1.0 scaled by the 64-bit reciprocal, then one product.
         mpz_mul_ui(scaled0.get(), e1[0].get(), 250000);
         mpz_mod(scaled0.get(), scaled0.get(), q.get());
         mpz_mul_ui(scaled1.get(), e1[1].get(), 250000);
         mpz_mod(scaled1.get(), scaled1.get(), q.get());
         mul(first[0], first[1], scaled0, scaled1);
       }},
      {"ciphertext as_json",
       [&] {
         std::string text;
         text.reserve(json.size() + 32);
         text.append(kJsonHead);
         append_digits(text, first[0]);
         text.append(kJsonMiddle);
         append_digits(text, first[1]);
         text.append(kJsonTail);
       }},
      {"ciphertext from_json",
       [&] {
         const char* text = json.data() + kJsonHead.size();
         text = read_digits(text, out0, limb_count) + kJsonMiddle.size();
         read_digits(text, out1, limb_count);
       }},
  };

  const auto find = [&](const std::string& name) -> const Floor* {
    for (const Floor& floor : floors) {
      if (floor.name == name) return &floor;
    }
    return nullptr;
  };

  if (argc > 1 && std::string(argv[1]) == "--serve") {
    std::string line;
    while (std::getline(std::cin, line)) {
      const auto space = line.rfind(' ');
      const Floor* floor = space == std::string::npos ? nullptr : find(line.substr(0, space));
      const long calls = space == std::string::npos ? 0 : std::stol(line.substr(space + 1));
      if (floor == nullptr || calls <= 0) {
        std::cout << "error: unknown floor or bad count: " << line << std::endl;
        continue;
      }
      std::cout << seconds_per_call(floor->run, calls) << std::endl;
    }
    return 0;
  }

  std::printf("median time per call of the raw-GMP floor (15 rounds)\n");
  for (const Floor& floor : floors) {
    std::vector<double> rounds;
    for (int round = 0; round < 15; ++round) rounds.push_back(seconds_per_call(floor.run, 200));
    std::ranges::sort(rounds);
    std::printf("  %-24s %10.3f us\n", floor.name.c_str(), rounds[rounds.size() / 2] * 1e6);
  }
  return 0;
}
