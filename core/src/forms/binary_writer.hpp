#pragma once
// The little-endian binary writer. The same field walk runs twice: once to count bytes, once to
// write them into a buffer of exactly that size, so a document is allocated once and never grows.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "bigint/bigint.hpp"
#include "memory/wipe.hpp"

namespace talix::forms {

class BinaryWriter {
 public:
  // A writer that only counts the bytes it would write.
  BinaryWriter() noexcept = default;
  // A writer that fills out from its start; out must hold every byte the walk writes.
  explicit BinaryWriter(std::span<std::uint8_t> out) noexcept : out_(out) {}

  void u64(std::uint64_t value);
  // A tag byte: 1 when an optional value follows, 0 when it is absent.
  void tag(bool present);
  // A 64-bit digit count, then the minimal base-2^32 digits, least significant first.
  // A negative value is an InternalFault (the digits could not carry its sign).
  void biguint(const BigUint& value);

  // Bytes counted or written so far.
  [[nodiscard]] std::size_t size() const noexcept { return size_; }

 private:
  // Writes the low byte_count bytes of value, least significant first.
  void put(std::uint64_t value, std::size_t byte_count);
  // Writes the bytes as they are.
  void put_bytes(std::span<const std::byte> bytes);

  std::span<std::uint8_t> out_;
  std::size_t size_ = 0;
};

// The binary form of a secret document (a secret context's key): wiped when released.
using SecretBytes = memory::WipedVector<std::uint8_t>;

// Runs walk(writer) to size the document, then again to write it into Bytes (std::vector or
// SecretBytes) of exactly that size.
template <class Bytes = std::vector<std::uint8_t>, class Walk>
[[nodiscard]] Bytes write_sized(const Walk& walk) {
  BinaryWriter sizing;
  walk(sizing);
  Bytes bytes(sizing.size());
  BinaryWriter writer{std::span<std::uint8_t>(bytes)};
  walk(writer);
  return bytes;
}

}  // namespace talix::forms
