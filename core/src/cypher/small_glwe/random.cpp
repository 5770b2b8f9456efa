#include "cypher/small_glwe/random.hpp"

#include <sys/random.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>

#include "fault/fault.hpp"
#include "memory/wipe.hpp"
#include "sync/fork.hpp"
#include "sync/spin.hpp"

namespace talix::cypher::small_glwe {

namespace {

// "expand 32-byte k": the constant row of every ChaCha state keyed with 32 bytes.
constexpr std::array<std::uint32_t, 4> kSigma = {0x61707865, 0x3320646e, 0x79622d32, 0x6b206574};

using Key = std::array<std::uint32_t, 8>;
using Seed = std::array<std::uint8_t, 32>;
using Block = std::array<std::uint32_t, 16>;

constexpr std::size_t kBlockWords = 16;

// Four 32-bit lanes: blocks are computed four side by side, one block per lane, which the compiler
// turns into SIMD on every x86-64 (SSE2) and ARM64 (NEON) machine.
using Lanes = std::uint32_t __attribute__((vector_size(16)));
constexpr std::size_t kLanes = sizeof(Lanes) / sizeof(std::uint32_t);
constexpr std::size_t kLaneWords = kBlockWords * kLanes;

// Left rotation of a word or of every lane of a Lanes.
template <class Word>
Word rotate_left(Word value, int bits) noexcept {
  return (value << bits) | (value >> (32 - bits));
}

template <class Word>
void quarter_round(std::array<Word, 16>& x, int a, int b, int c, int d) noexcept {
  x[a] += x[b]; x[d] = rotate_left(x[d] ^ x[a], 16);
  x[c] += x[d]; x[b] = rotate_left(x[b] ^ x[c], 12);
  x[a] += x[b]; x[d] = rotate_left(x[d] ^ x[a], 8);
  x[c] += x[d]; x[b] = rotate_left(x[b] ^ x[c], 7);
}

// The ChaCha permutation followed by the feed-forward of its input, on words or on lanes.
template <class Word>
std::array<Word, 16> chacha_core(const std::array<Word, 16>& input, int rounds) noexcept {
  std::array<Word, 16> x = input;
  for (int i = 0; i < rounds; i += 2) {
    quarter_round(x, 0, 4, 8, 12);
    quarter_round(x, 1, 5, 9, 13);
    quarter_round(x, 2, 6, 10, 14);
    quarter_round(x, 3, 7, 11, 15);
    quarter_round(x, 0, 5, 10, 15);
    quarter_round(x, 1, 6, 11, 12);
    quarter_round(x, 2, 7, 8, 13);
    quarter_round(x, 3, 4, 9, 14);
  }
  for (std::size_t i = 0; i < x.size(); ++i) x[i] += input[i];
  return x;
}

// Key words are read little-endian from the seed bytes, as the cipher defines its key.
memory::Wiped<Key> key_from_seed(const Seed& seed) noexcept {
  memory::Wiped<Key> key;
  for (std::size_t i = 0; i < key->size(); ++i) {
    (*key)[i] = std::uint32_t{seed[4 * i]} | std::uint32_t{seed[4 * i + 1]} << 8 |
                std::uint32_t{seed[4 * i + 2]} << 16 | std::uint32_t{seed[4 * i + 3]} << 24;
  }
  return key;
}

// 32 bytes from getrandom. Raises InternalFault "from_entropy failed: ..." when the source fails.
memory::Wiped<Seed> entropy_seed() {
  memory::Wiped<Seed> seed;
  std::size_t filled = 0;
  while (filled < seed->size()) {
    const ssize_t got = getrandom(seed->data() + filled, seed->size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      const int error_number = errno;
      throw InternalFault(std::string("from_entropy failed: ") + std::strerror(error_number));
    }
    filled += static_cast<std::size_t>(got);
  }
  return seed;
}

}  // namespace

std::array<std::uint32_t, 16> chacha_block(const std::array<std::uint32_t, 8>& key, std::uint64_t counter,
                                           std::uint64_t stream, int rounds) {
  memory::Wiped<Block> input;
  std::copy(kSigma.begin(), kSigma.end(), input->begin());
  std::copy(key.begin(), key.end(), input->begin() + 4);
  (*input)[12] = static_cast<std::uint32_t>(counter);
  (*input)[13] = static_cast<std::uint32_t>(counter >> 32);
  (*input)[14] = static_cast<std::uint32_t>(stream);
  (*input)[15] = static_cast<std::uint32_t>(stream >> 32);
  return chacha_core(*input, rounds);
}

namespace {

// Blocks first to first + 3 of stream 0 under key, computed side by side (lane i holds block
// first + i), written one after the other into words.
void four_blocks(const Key& key, std::uint64_t first, std::array<std::uint32_t, kLaneWords>& words) noexcept {
  memory::Wiped<std::array<Lanes, 16>> input;
  for (std::size_t word = 0; word < kSigma.size(); ++word) (*input)[word] = Lanes{} + kSigma[word];
  for (std::size_t word = 0; word < key.size(); ++word) (*input)[4 + word] = Lanes{} + key[word];
  for (std::size_t lane = 0; lane < kLanes; ++lane) {
    (*input)[12][lane] = static_cast<std::uint32_t>(first + lane);
    (*input)[13][lane] = static_cast<std::uint32_t>((first + lane) >> 32);
  }
  const memory::Wiped blocks(chacha_core(*input, kChaChaRounds));
  for (std::size_t lane = 0; lane < kLanes; ++lane) {
    for (std::size_t word = 0; word < kBlockWords; ++word) words[lane * kBlockWords + word] = (*blocks)[word][lane];
  }
}

// Word number `position` of stream 0 under key.
std::uint32_t stream_word(const Key& key, std::uint64_t position) {
  const memory::Wiped block(chacha_block(key, position / kBlockWords, 0, kChaChaRounds));
  return (*block)[position % kBlockWords];
}

// The shape of the candidates drawn for one bound: as many 32-bit words as the bound has, the first
// drawn the least significant, the last shifted right to keep only the bound's bit length.
struct Candidate {
  std::size_t words = 0;
  unsigned top_shift = 0;
};

Candidate candidate_for(const BigUint& bound) {
  const std::size_t bits = bound.bit_length();
  return {(bits + 31) / 32, bits % 32 == 0 ? 0 : static_cast<unsigned>(32 - bits % 32)};
}

// The bound's most significant 32-bit word, which a candidate's top word is compared with.
std::uint32_t top_word(const BigUint& bound, const Candidate& shape) {
  const auto limbs = bound.limbs();
  const std::size_t index = shape.words - 1;
  return static_cast<std::uint32_t>(limbs[index / 2] >> (32 * (index % 2)));
}

// The candidate made of stream words start, start + 1, ... under key, written into out. The words
// are copied into GMP's limbs as they lie in memory, which on a little-endian machine is the order
// of a least-significant-first number.
static_assert(std::endian::native == std::endian::little && GMP_NUMB_BITS == 64);
void stream_candidate(const Key& key, std::uint64_t start, const Candidate& shape, BigUint& out) {
  constexpr std::size_t kWordBytes = sizeof(std::uint32_t);
  const std::size_t limb_count = (shape.words + 1) / 2;
  mp_limb_t* const limbs = mpz_limbs_write(out.get(), static_cast<mp_size_t>(limb_count));
  limbs[limb_count - 1] = 0;  // an odd number of words leaves the top limb's high half zero
  auto* const bytes = reinterpret_cast<unsigned char*>(limbs);
  memory::Wiped<std::array<std::uint32_t, kLaneWords>> words;
  for (std::size_t done = 0; done < shape.words;) {
    const std::uint64_t position = start + done;
    four_blocks(key, position / kBlockWords, *words);
    const std::size_t offset = position % kBlockWords;
    const std::size_t count = std::min(kLaneWords - offset, shape.words - done);
    std::memcpy(bytes + done * kWordBytes, words->data() + offset, count * kWordBytes);
    done += count;
  }
  std::uint32_t top = 0;
  std::memcpy(&top, bytes + (shape.words - 1) * kWordBytes, kWordBytes);
  top >>= shape.top_shift;
  std::memcpy(bytes + (shape.words - 1) * kWordBytes, &top, kWordBytes);
  mpz_limbs_finish(out.get(), static_cast<mp_size_t>(limb_count));
}

}  // namespace

// The key of the ChaCha12 stream (stream number 0) and the number of its words drawn so far, with
// the mutex and its poison flag. Words are computed from their position when a draw needs them, so
// a draw holds the mutex only to claim its words. The key is wiped when the last handle lets go.
struct SimpleRandomGenerator::State {
  State(memory::Wiped<Key> seed_key, std::uint64_t forks) noexcept : key(std::move(seed_key)), fork_count(forks) {}

  // A forked child shares its parent's key and position: continuing that stream would repeat the
  // parent's next masks, which give away plaintext differences. The child's first draw therefore
  // rekeys from the operating system and starts a stream of its own; the parent's stream goes on
  // untouched. Called under the mutex.
  void rekey_after_fork() {
    const std::uint64_t forks = sync::fork_count();
    if (forks == fork_count) return;
    key = key_from_seed(*entropy_seed());
    position = 0;
    fork_count = forks;
  }

  // Claims the stream words of the first candidate below bound, by rejection: candidates are drawn
  // one after another from the stream, as if read from it in order. Which candidate is the first
  // below the bound is nearly always settled by its top word alone, one block to compute; only a
  // top word equal to the bound's needs the whole candidate, which is then written into value.
  // Returns the first word of the candidate taken, and whether value already holds it. Called under
  // the mutex.
  std::pair<std::uint64_t, bool> claim_below(const BigUint& bound, const Candidate& shape, BigUint& value) {
    const std::uint32_t bound_top = top_word(bound, shape);
    for (;;) {
      const std::uint64_t start = position;
      position += shape.words;
      const std::uint32_t top = stream_word(*key, start + shape.words - 1) >> shape.top_shift;
      if (top < bound_top) return {start, false};
      if (top > bound_top) continue;
      stream_candidate(*key, start, shape, value);
      if (value < bound) return {start, true};
    }
  }

  // A draw cut off by a fork leaves the child's copy of the state in an unknown position, but the
  // child rekeys before its first draw, so the mutex is one that a fork leaves free.
  sync::ForkSafeMutex mutex;
  bool poisoned = false;  // guarded by mutex
  memory::Wiped<Key> key;      // guarded by mutex
  std::uint64_t position = 0;  // stream words drawn so far; guarded by mutex
  std::uint64_t fork_count;    // forks_since_start when the stream was keyed; guarded by mutex
};

namespace {

// Poisons the generator when the scope it guards is left by an exception, so that a draw cut short
// while holding the lock can never be followed by draws from a state in an unknown position.
class PoisonOnUnwind {
 public:
  explicit PoisonOnUnwind(bool& poisoned) noexcept
      : poisoned_(poisoned), exceptions_at_entry_(std::uncaught_exceptions()) {}
  PoisonOnUnwind(const PoisonOnUnwind&) = delete;
  PoisonOnUnwind& operator=(const PoisonOnUnwind&) = delete;
  ~PoisonOnUnwind() {
    if (std::uncaught_exceptions() > exceptions_at_entry_) poisoned_ = true;
  }

 private:
  bool& poisoned_;
  int exceptions_at_entry_;
};

// A draw holds the mutex only to claim its words, a small fraction of a microsecond: a waiter
// retries for a few microseconds before it sleeps.
void lock_spinning_briefly(sync::ForkSafeMutex& mutex) {
  constexpr auto kSpinFor = std::chrono::microseconds(4);
  if (!sync::spin_until([&] { return mutex.try_lock(); }, kSpinFor)) mutex.lock();
}

}  // namespace

SimpleRandomGenerator SimpleRandomGenerator::from_entropy() { return from_seed(*entropy_seed()); }

SimpleRandomGenerator SimpleRandomGenerator::from_seed(const std::array<std::uint8_t, 32>& seed) {
  const std::uint64_t forks = sync::fork_count();
  return SimpleRandomGenerator(std::make_shared<State>(key_from_seed(seed), forks));
}

std::expected<BigUint, RandomError> SimpleRandomGenerator::range(const BigUint& lbound,
                                                                 const BigUint& ubound) const {
  BigUint value;
  BigUint width;
  Candidate shape;
  memory::Wiped<Key> key;  // a copy for the words of this draw
  std::uint64_t start = 0;
  bool drawn = false;
  {
    lock_spinning_briefly(state_->mutex);
    const std::lock_guard lock(state_->mutex, std::adopt_lock);
    if (state_->poisoned) return std::unexpected(RandomError{error::Flag<"MutexPoison">{}});
    const PoisonOnUnwind poison_on_unwind(state_->poisoned);
    state_->rekey_after_fork();
    if (lbound >= ubound) throw InternalFault("assertion failed: *lbound < *ubound");
    mpz_sub(width.get(), ubound.get(), lbound.get());
    shape = candidate_for(width);
    std::tie(start, drawn) = state_->claim_below(width, shape, value);
    *key = *state_->key;
  }
  // The claimed words are this draw's alone: they are computed without the mutex.
  if (!drawn) stream_candidate(*key, start, shape, value);
  mpz_add(value.get(), value.get(), lbound.get());
  return value;
}

}  // namespace talix::cypher::small_glwe
