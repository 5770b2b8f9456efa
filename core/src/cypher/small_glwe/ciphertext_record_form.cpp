/*
 * Writes and reads a Ciphertext as a field of larger records, in JSON and in bytes, along with
 * optional lists of ciphertexts. The JSON reader passes each key to a callback by its index in
 * kKeys. The binary reader must take the fields in the order the writer puts them: degree, residue
 * pair, presence tag, then level. Both readers reject a residue pair over StoredSize::Residue as
 * soon as it is read.
 */
#include "cypher/small_glwe/ciphertext_record_form.hpp"

#include <array>

#include "cypher/small_glwe/residue_pair_form.hpp"
#include "cypher/small_glwe/stored_size.hpp"

namespace talix::cypher::small_glwe {

namespace {
// The field indices in read_ciphertext_json follow this order: 0 is dg, 1 is bm, and any other
// index is lv.
constexpr std::array<std::string_view, 3> kKeys = {"dg", "bm", "lv"};
// lv is the only optional key, so a record without it still reads.
constexpr std::array<bool, 3> kRequired = {true, true, false};
constexpr forms::StructShape kShape{"Ciphertext", kKeys, kRequired};

// A list count comes from untrusted bytes: storage grows with the elements actually read, never
// from the count alone.
constexpr std::size_t kMaxListReserve = 64;
}  // namespace

void write_ciphertext_json(forms::JsonWriter& writer, const Ciphertext& ct) {
  writer.begin_object();
  writer.key("dg");
  writer.u64(ct.dg.value);
  writer.key("bm");
  write_residue_pair_json(writer, ct.bm);
  writer.key("lv");
  if (ct.lv) {
    writer.u64(*ct.lv);
  } else {
    writer.null();
  }
  writer.end_object();
}

bool read_ciphertext_json(forms::JsonReader& reader, forms::JsonValue& value, Ciphertext& out) {
  return reader.read_struct(value, kShape, [&](std::size_t field, forms::JsonValue& member) {
    switch (field) {
      case 0:
        return reader.u64(member, out.dg.value);
      case 1:
        return read_residue_pair_json(reader, member, out.bm) && within_size(reader, out.bm, StoredSize::Residue);
      default:
        return reader.optional_u64(member, out.lv);
    }
  });
}

void write_ciphertext_bytes(forms::BinaryWriter& writer, const Ciphertext& ct) {
  writer.u64(ct.dg.value);
  write_residue_pair_bytes(writer, ct.bm);
  // Without this tag the reader could not tell whether the next u64 is a level or the start of the
  // next field.
  writer.tag(ct.lv.has_value());
  if (ct.lv) writer.u64(*ct.lv);
}

bool read_ciphertext_bytes(forms::BinaryReader& reader, Ciphertext& out) {
  bool has_level = false;
  if (!reader.u64(out.dg.value) || !read_residue_pair_bytes(reader, out.bm)) return false;
  if (!within_size(reader, out.bm, StoredSize::Residue) || !reader.tag(has_level)) return false;
  // Cleared before the tag is acted on, so an out reused from an earlier read never keeps its old
  // level.
  out.lv.reset();
  if (!has_level) return true;
  std::uint64_t level = 0;
  if (!reader.u64(level)) return false;
  out.lv = level;
  return true;
}

void write_ciphertext_list_json(forms::JsonWriter& writer, const std::optional<std::vector<Ciphertext>>& list) {
  if (!list) {
    writer.null();
    return;
  }
  writer.begin_array();
  for (const Ciphertext& ct : *list) write_ciphertext_json(writer, ct);
  writer.end_array();
}

bool read_ciphertext_list_json(forms::JsonReader& reader, forms::JsonValue& value,
                               std::optional<std::vector<Ciphertext>>& out) {
  bool null = false;
  if (!reader.is_null(value, null)) return false;
  // out is emptied first and assigned only after every element has read, so any failure below
  // leaves it empty rather than half filled.
  out.reset();
  if (null) return true;
  simdjson::ondemand::json_type type{};
  if (!reader.kind(value, type)) return false;
  if (type != simdjson::ondemand::json_type::array) return reader.invalid_type(value, "a sequence");
  std::vector<Ciphertext> list;
  std::size_t count = 0;
  const bool complete = reader.for_each_element(value, count, [&](std::size_t, forms::JsonValue& element) {
    // Each element is read in place into a default Ciphertext appended to list.
    return read_ciphertext_json(reader, element, list.emplace_back());
  });
  if (!complete) return false;
  out = std::move(list);
  return true;
}

void write_ciphertext_list_bytes(forms::BinaryWriter& writer, const std::optional<std::vector<Ciphertext>>& list) {
  writer.tag(list.has_value());
  if (!list) return;
  writer.u64(list->size());
  for (const Ciphertext& ct : *list) write_ciphertext_bytes(writer, ct);
}

bool read_ciphertext_list_bytes(forms::BinaryReader& reader, std::optional<std::vector<Ciphertext>>& out) {
  bool present = false;
  if (!reader.tag(present)) return false;
  out.reset();
  if (!present) return true;
  std::uint64_t count = 0;
  if (!reader.u64(count)) return false;
  std::vector<Ciphertext> list;
  // A stored count of 1,000,000 reserves only 64 slots, and the vector grows past that only as
  // elements are actually read, so it does not allocate a million up front.
  list.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, kMaxListReserve)));
  for (std::uint64_t i = 0; i < count; ++i) {
    if (!read_ciphertext_bytes(reader, list.emplace_back())) return false;
  }
  out = std::move(list);
  return true;
}

}  // namespace talix::cypher::small_glwe
