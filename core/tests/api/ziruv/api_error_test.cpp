/*
 * Checks that display() turns each variant of the context-creation and API error types into a
 * fixed text. Flag variants print a text of their own. Wrapped variants print a prefix chosen by
 * the outer variant, then the inner error's name, with each deeper wrapped error in parentheses.
 * Each test pairs error values with the exact text expected and compares them one row at a time.
 */
#include "api/ziruv/api_error.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace talix::api::ziruv {
namespace {

TEST(ContextCreationError, DisplaysEveryVariant) {
  using lwe::PublicKeysGenError;
  using lwe::RelinKeyGenError;
  using lwe::SecretKeyGenError;
  // One inner error is shared by two rows, so the same chain is checked directly under
  // CrtEngineGeneration and again two levels down, under ParametersCreation and then
  // CrtEngineCreation.
  const sg::CrtEngineError engine_error{error::Wrapped<"InversesGeneration", sg::NoInverseMod>{}};
  // Each row holds a ContextCreationError built from a Flag or Wrapped value, next to the whole
  // string display must return for it, prefix and nested chain included.
  const struct {
    ContextCreationError error;
    const char* text;
  } kCases[] = {
      {error::Flag<"MissingContext">{}, "missing context"},
      {error::Flag<"MissingPrime">{}, "missing prime in search function"},
      {error::Flag<"MissingCrtEngine">{}, "missing crt engine"},
      {error::Flag<"MissingCrtBasis">{}, "missing crt basis"},
      {error::Wrapped<"CrtEngineGeneration", sg::CrtEngineError>{engine_error},
       "missing crt engine: InversesGeneration(NoInverseMod)"},
      {error::Wrapped<"ParametersCreation", lwe::ParametersError>{error::Flag<"DegreeConversion">{}},
       "parameter creation error: DegreeConversion"},
      {error::Wrapped<"ParametersCreation", lwe::ParametersError>{
           error::Wrapped<"CrtEngineCreation", sg::CrtEngineError>{engine_error}},
       "parameter creation error: CrtEngineCreation(InversesGeneration(NoInverseMod))"},
      {error::Wrapped<"SecretKeyCreation", SecretKeyGenError>{
           error::Wrapped<"SecureRandomBit", sg::RandomError>{error::Flag<"MutexPoison">{}}},
       "secret key creation error: SecureRandomBit(MutexPoison)"},
      {error::Wrapped<"SecretKeyCreation", SecretKeyGenError>{error::Flag<"Allocator">{}},
       "secret key creation error: Allocator"},
      {error::Wrapped<"RelinKeyGeneration", RelinKeyGenError>{
           error::Wrapped<"SecureRandomBit", sg::RandomError>{error::Flag<"MutexPoison">{}}},
       "relin key gey error: SecureRandomBit(MutexPoison)"},
      {error::Wrapped<"PublicKeysGeneration", PublicKeysGenError>{
           error::Wrapped<"Encoding", lwe::encoding::EncodingError>{error::Flag<"TUConversion">{}}},
       "public keys gen error: Encoding(TUConversion)"},
      {error::Wrapped<"PublicKeysGeneration", PublicKeysGenError>{
           error::Wrapped<"Encryption", lwe::CrtLweEncryptError>{
               error::Wrapped<"GetAllocator", lwe::AllocatorLookupError>{error::Flag<"NoAllocator">{}}}},
       "public keys gen error: Encryption(GetAllocator(NoAllocator))"},
  };
  for (const auto& c : kCases) {
    // SCOPED_TRACE tags a failure with the expected text, so a mismatch names its row and the loop
    // still goes on to check the remaining rows.
    SCOPED_TRACE(c.text);
    EXPECT_EQ(display(c.error), c.text);
  }
}

// The rows show that an outer variant decides how much of its inner error is printed: Decoding
// around CrtConversion prints only its prefix. A wrapped number is printed in parentheses, as with
// MissingPrecisionPublicKey(7).
TEST(ApiErrors, DisplayTheirTexts) {
  using lwe::encoding::DecodingError;
  using lwe::encoding::EncodingError;
  // Unlike the table above, display is called while the table is built, so each row already stores
  // the produced string and the loop only compares stored texts.
  const struct {
    std::string text;
    const char* expected;
  } kCases[] = {
      {display(EncryptionError{error::Wrapped<"Encryption", lwe::CrtLweEncryptError>{
           error::Wrapped<"SecureRandomBit", sg::RandomError>{error::Flag<"MutexPoison">{}}}}),
       "encryption error: SecureRandomBit(MutexPoison)"},
      {display(EncryptionError{error::Flag<"MissingCrtEngine">{}}), "missing crt engine"},
      {display(EncryptionError{error::Wrapped<"Encoding", EncodingError>{error::Flag<"OutOfRange">{}}}),
       "encoding error: OutOfRange"},
      {display(DecryptionError{error::Wrapped<"Decryption", lwe::CrtLweDecryptError>{
           error::Wrapped<"GetAllocator", lwe::AllocatorLookupError>{error::Flag<"NoAllocator">{}}}}),
       "decryption error: GetAllocator(NoAllocator)"},
      {display(DecryptionError{error::Wrapped<"Decryption", lwe::CrtLweDecryptError>{
           error::Wrapped<"InternalDecryption", sg::GlweDecryptError>{error::Flag<"TryInto">{}}}}),
       "decryption error: InternalDecryption(TryInto)"},
      {display(DecryptionError{error::Flag<"MissingContext">{}}), "missing context"},
      {display(DecryptionError{error::Flag<"MissingCrtEngine">{}}), "missing crt engine"},
      {display(DecryptionError{error::Wrapped<"Decoding", DecodingError>{error::Flag<"CrtConversion">{}}}),
       "decoding error"},
      {display(DecryptionError{error::Flag<"Unsupported">{}}), "todo: unsupported"},
      {display(EvaluationError{error::Flag<"DivisionByZero">{}}), "evaluation error: DivisionByZero"},
      {display(EvaluationError{error::Wrapped<"Arithmetic", sg::GlweEvaluatorError>{error::Flag<"DegreeMismatch">{}}}),
       "evaluation error: Arithmetic(DegreeMismatch)"},
      {display(EvaluationError{error::Wrapped<"MissingPrecisionPublicKey", std::uint64_t>{7}}),
       "evaluation error: MissingPrecisionPublicKey(7)"},
      {display(CrtEngineGenerationError{}), "coulde not create CRT engine"},
  };
  for (const auto& c : kCases) {
    // The expected text is used as the trace label, which is enough to find the row because no two
    // rows expect the same text.
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(c.text, c.expected);
  }
}

}  // namespace
}  // namespace talix::api::ziruv
