#pragma once
// What every fuzz target does with a document its reader accepted: write it in both forms, read
// those back and require the same document, then run the operations on it. A broken expectation
// aborts, which libFuzzer reports as a crash with the input that caused it. Linking exercise.cpp
// also brings LLVMFuzzerInitialize, which makes the genuine context and turns every log record on.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "api/ziruv/context.hpp"
#include "cypher/small_glwe/ciphertext.hpp"

namespace talix::fuzz {

// The fuzzer's input as the text a JSON reader takes.
[[nodiscard]] inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// The fuzzer's input as the bytes a binary reader takes.
[[nodiscard]] inline std::span<const std::uint8_t> as_bytes(const std::uint8_t* data, std::size_t size) {
  return {data, size};
}

// Round trips through both forms, then sums, differences, products and quotients of ct with itself
// and with genuine ciphertexts, each decrypted by the genuine secret context.
void exercise(const cypher::small_glwe::Ciphertext& ct);

// Round trips through both forms, then the operations on the context's own ciphertexts and on
// genuine ones.
void exercise(const api::ziruv::PublicContext& context);

// As for a public context, plus encryption and decryption, a clone and its public context.
void exercise(const api::ziruv::SecretContext& context);

}  // namespace talix::fuzz
