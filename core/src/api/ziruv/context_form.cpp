/*
 * Converts secret and public contexts to and from JSON and a binary form, through one template per
 * form that takes the Secret or Public marker. Writing emits the parameters, the encryption key,
 * an optional CRT basis, the public keys and the relinearisation key in that order. The binary
 * reader must consume them in that same order, while the JSON reader accepts keys in any order.
 * Both readers collect members into ContextFields and pass them to an assemble overload, which
 * builds the context: for a secret context with a basis it generates the CRT engine, and for a
 * public context it refuses any basis.
 */
#include "api/ziruv/context_form.hpp"

#include <array>
#include <optional>
#include <type_traits>

#include "cypher/small_glwe/crt_1d_lwe/parameters_form.hpp"
#include "cypher/small_glwe/crt_1d_lwe/public_keys_form.hpp"
#include "cypher/small_glwe/key_record_form.hpp"
#include "cypher/small_glwe/residue_pair_form.hpp"
#include "cypher/small_glwe/stored_size.hpp"

namespace talix::api::ziruv {

namespace {

// Error text returned as is by the public assemble when a public document carries a crt_basis.
constexpr std::string_view kPublicWithBasis = "problem generating CRT engine";

// A secret context's document holds the key: its error texts never quote the document.
template <class Marker>
constexpr forms::ContentInErrors kContentInErrors =
    std::is_same_v<Marker, Secret> ? forms::ContentInErrors::Withheld : forms::ContentInErrors::Quoted;

// The members of a context as read so far; each is absent until its key is seen.
template <class Marker>
struct ContextFields {
  std::optional<lwe::Parameters> parameters;
  // EncryptionKeyOf picks the member type: the secret pair for Secret, the public-key bundle for
  // Public.
  std::optional<typename EncryptionKeyOf<Marker>::type> encryption_key;
  // Stays empty both when the key is absent and when its value is null; assemble treats both
  // alike.
  std::optional<sg::CrtBasis> crt_basis;
  std::optional<lwe::PublicKeys> public_keys;
  std::optional<sg::RelinKey> relin_key;
};

// ---- encryption keys: the secret pair, or a public-key bundle ----

void write_encryption_key_json(forms::JsonWriter& writer, const SecretEncryptionKey& key) {
  // A secret key is stored as a two-element array, [key record, shadow], which the reader expects
  // as a tuple of size 2.
  writer.begin_array();
  sg::write_key_record_json(writer, key.secret_key);
  writer.biguint(key.shadow);
  writer.end_array();
}

void write_encryption_key_json(forms::JsonWriter& writer, const lwe::PublicKeys& keys) {
  lwe::write_public_keys_json(writer, keys);
}

// Builds into a local and assigns out only once both elements parse, so a failed read leaves any
// earlier value of out untouched.
bool read_encryption_key_json(forms::JsonReader& reader, forms::JsonValue& value,
                              std::optional<SecretEncryptionKey>& out) {
  SecretEncryptionKey key;
  const bool complete =
      reader.read_tuple(value, 2, "a tuple of size 2", [&](std::size_t index, forms::JsonValue& element) {
        // Element 0 is the key record; element 1 is the shadow, which must also fit within the
        // stored size of a prime.
        return index == 0 ? sg::read_key_record_json(reader, element, key.secret_key)
                          : sg::read_biguint_json(reader, element, key.shadow) &&
                                sg::within_size(reader, key.shadow, sg::StoredSize::Prime);
      });
  if (!complete) return false;
  out = std::move(key);
  return true;
}

bool read_encryption_key_json(forms::JsonReader& reader, forms::JsonValue& value,
                              std::optional<lwe::PublicKeys>& out) {
  lwe::PublicKeys keys;
  if (!lwe::read_public_keys_json(reader, value, keys)) return false;
  out = std::move(keys);
  return true;
}

void write_encryption_key_bytes(forms::BinaryWriter& writer, const SecretEncryptionKey& key) {
  // No framing separates the two parts, so the binary reader must take the key record first and
  // then the shadow.
  sg::write_key_record_bytes(writer, key.secret_key);
  writer.biguint(key.shadow);
}

void write_encryption_key_bytes(forms::BinaryWriter& writer, const lwe::PublicKeys& keys) {
  lwe::write_public_keys_bytes(writer, keys);
}

bool read_encryption_key_bytes(forms::BinaryReader& reader, std::optional<SecretEncryptionKey>& out) {
  SecretEncryptionKey key;
  // Short-circuits: the shadow is read only after the key record succeeds, and the reader keeps
  // the first failure's reason.
  if (!sg::read_key_record_bytes(reader, key.secret_key) || !reader.biguint(key.shadow)) return false;
  if (!sg::within_size(reader, key.shadow, sg::StoredSize::Prime)) return false;
  out = std::move(key);
  return true;
}

bool read_encryption_key_bytes(forms::BinaryReader& reader, std::optional<lwe::PublicKeys>& out) {
  lwe::PublicKeys keys;
  if (!lwe::read_public_keys_bytes(reader, keys)) return false;
  out = std::move(keys);
  return true;
}

// ---- the engine, rebuilt after every member is read ----

// The context with its engine, or the reader's text for why none could be made. Without a basis
// there is no engine; a public context can never hold one, so a stored basis is refused.
std::expected<SecretContext, std::string> assemble(ContextFields<Secret>& fields) {
  std::optional<sg::CrtEngine> engine;
  // Precondition: every member except crt_basis is present, as both readers ensure before calling.
  // Without a basis the engine stays empty.
  if (fields.crt_basis) {
    // Must run before the moves below, because it dereferences the encryption key that is then
    // moved into the context.
    auto generated = gen_crt_engine(*fields.crt_basis, *fields.encryption_key);
    // The generator's own error is dropped; the reader gets only the displayed text of
    // CrtEngineGenerationError.
    if (!generated) return std::unexpected(display(CrtEngineGenerationError{}));
    engine = std::move(*generated);
  }
  return SecretContext(std::move(*fields.parameters), std::move(*fields.encryption_key), std::move(fields.crt_basis),
                       std::move(*fields.public_keys), std::move(*fields.relin_key), std::move(engine));
}

std::expected<PublicContext, std::string> assemble(ContextFields<Public>& fields) {
  if (fields.crt_basis) return std::unexpected(std::string(kPublicWithBasis));
  // A public context is always built with neither basis nor engine.
  return PublicContext(std::move(*fields.parameters), std::move(*fields.encryption_key), std::nullopt,
                       std::move(*fields.public_keys), std::move(*fields.relin_key), std::nullopt);
}

// ---- JSON ----

template <class Marker>
void write_context_json(forms::JsonWriter& writer, const Context<Marker>& context) {
  writer.begin_object();
  writer.key("parameters");
  lwe::write_parameters_json(writer, context.parameters);
  writer.key("encryption_key");
  write_encryption_key_json(writer, context.encryption_key);
  writer.key("crt_basis");
  // An absent basis is written as JSON null, which read_basis_json maps back to an empty optional;
  // only the primes are stored.
  if (context.crt_basis) {
    sg::write_residue_pair_json(writer, context.crt_basis->primes);
  } else {
    writer.null();
  }
  writer.key("public_keys");
  lwe::write_public_keys_json(writer, context.public_keys);
  writer.key("relin_key");
  sg::write_key_record_json(writer, context.relin_key);
  writer.end_object();
}

template <class Text, class Marker>
Text context_json(const Context<Marker>& context) {
  // Text is SecretText for secret contexts and std::string for public ones, as chosen by the entry
  // points below.
  return forms::write_sized_json<Text>([&](forms::JsonWriter& writer) { write_context_json(writer, context); });
}

bool read_basis_json(forms::JsonReader& reader, forms::JsonValue& value, std::optional<sg::CrtBasis>& out) {
  bool null = false;
  if (!reader.is_null(value, null)) return false;
  // Resetting here makes a repeated crt_basis key replace an earlier one rather than merge with
  // it; a later null clears a basis read before it.
  out.reset();
  if (null) return true;
  // The basis is created first so the primes are read straight into it; if the read fails, the
  // whole document fails.
  auto& primes = out.emplace().primes;
  return sg::read_residue_pair_json(reader, value, primes) && sg::within_size(reader, primes, sg::StoredSize::Prime);
}

template <class Marker>
bool read_member_json(forms::JsonReader& reader, std::string_view key, forms::JsonValue& value,
                      ContextFields<Marker>& fields) {
  // Duplicate keys are accepted: each occurrence is read again and the last one wins.
  if (key == "parameters") {
    // Cleared first because read_parameters_json writes into the optional itself.
    fields.parameters.reset();
    return lwe::read_parameters_json(reader, value, fields.parameters);
  }
  if (key == "encryption_key") return read_encryption_key_json(reader, value, fields.encryption_key);
  if (key == "crt_basis") return read_basis_json(reader, value, fields.crt_basis);
  if (key == "public_keys") {
    lwe::PublicKeys keys;
    if (!lwe::read_public_keys_json(reader, value, keys)) return false;
    fields.public_keys = std::move(keys);
    return true;
  }
  if (key == "relin_key") {
    sg::RelinKey relin;
    if (!sg::read_key_record_json(reader, value, relin)) return false;
    fields.relin_key = std::move(relin);
    return true;
  }
  // Any other key fails the whole document instead of being skipped.
  return reader.fail("unknown key on parsing");
}

template <class Marker>
std::optional<std::string_view> first_missing(const ContextFields<Marker>& fields) {
  // Checked in this fixed order, so only the first missing member is named; crt_basis is optional
  // and never reported.
  if (!fields.parameters) return "missing parameters";
  if (!fields.encryption_key) return "missing encryption_key";
  if (!fields.public_keys) return "missing public keys";
  if (!fields.relin_key) return "missing relin keys";
  return std::nullopt;
}

template <class Marker>
std::expected<Context<Marker>, forms::JsonError> context_from_json(std::string_view json) {
  std::optional<Context<Marker>> context;
  auto error = forms::read_json_document(json, "struct Context", [&](forms::JsonReader& reader, forms::JsonValue& root) {
    simdjson::ondemand::json_type type{};
    if (!reader.kind(root, type)) return false;
    // Anything but an object is refused before any field is read.
    if (type != simdjson::ondemand::json_type::object) return reader.invalid_type(root, "struct Context");
    ContextFields<Marker> fields;
    const bool complete = reader.for_each_field(root, [&](std::string_view key, forms::JsonValue& member) {
      return read_member_json(reader, key, member, fields);
    });
    if (!complete) return false;
    if (const auto missing = first_missing(fields)) return reader.fail(*missing);
    auto assembled = assemble(fields);
    // Assembly failures, such as engine generation or a public document with a basis, surface as
    // parse errors carrying the assembly text.
    if (!assembled) return reader.fail(assembled.error());
    context.emplace(std::move(*assembled));
    return true;
  }, kContentInErrors<Marker>);
  if (error) return std::unexpected(std::move(*error));
  // No error means the callback returned true, which happens only after context.emplace, so this
  // dereference holds.
  return std::move(*context);
}

// ---- bytes ----

template <class Bytes, class Marker>
Bytes context_bytes(const Context<Marker>& context) {
  // The order of these writes is the stored format: context_from_bytes reads parameters, key,
  // basis tag, optional primes, public keys and relin key in exactly this sequence.
  return forms::write_sized<Bytes>([&](forms::BinaryWriter& writer) {
    lwe::write_parameters_bytes(writer, context.parameters);
    write_encryption_key_bytes(writer, context.encryption_key);
    // The binary form has no null, so a presence tag comes before the primes.
    writer.tag(context.crt_basis.has_value());
    if (context.crt_basis) sg::write_residue_pair_bytes(writer, context.crt_basis->primes);
    lwe::write_public_keys_bytes(writer, context.public_keys);
    sg::write_key_record_bytes(writer, context.relin_key);
  });
}

template <class Marker>
std::expected<Context<Marker>, forms::BinaryError> context_from_bytes(std::span<const std::uint8_t> bytes) {
  forms::BinaryReader reader(bytes, kContentInErrors<Marker>);
  ContextFields<Marker> fields;
  bool has_basis = false;
  // Parameters and key are read straight into the fields; short-circuiting stops at the first
  // failure, whose reason the reader holds.
  if (!lwe::read_parameters_bytes(reader, fields.parameters) ||
      !read_encryption_key_bytes(reader, fields.encryption_key) || !reader.tag(has_basis)) {
    return std::unexpected(reader.error());
  }
  if (has_basis) {
    auto& primes = fields.crt_basis.emplace().primes;
    if (!sg::read_residue_pair_bytes(reader, primes) || !sg::within_size(reader, primes, sg::StoredSize::Prime)) {
      return std::unexpected(reader.error());
    }
  }
  // Read into locals and moved into the fields only once both succeed.
  lwe::PublicKeys public_keys;
  sg::RelinKey relin_key;
  if (!lwe::read_public_keys_bytes(reader, public_keys) || !sg::read_key_record_bytes(reader, relin_key)) {
    return std::unexpected(reader.error());
  }
  fields.public_keys = std::move(public_keys);
  fields.relin_key = std::move(relin_key);
  // No first_missing check is needed here: every member but the basis has been read successfully
  // by this point.
  auto assembled = assemble(fields);
  // The assembly text is wrapped as a BinaryError, so both readers report it the same way.
  if (!assembled) return std::unexpected(forms::BinaryError{std::move(assembled.error())});
  return std::move(*assembled);
}

}  // namespace

forms::SecretText context_to_json(const SecretContext& context) { return context_json<forms::SecretText>(context); }
std::string context_to_json(const PublicContext& context) { return context_json<std::string>(context); }

std::expected<SecretContext, forms::JsonError> secret_context_from_json(std::string_view json) {
  return context_from_json<Secret>(json);
}
std::expected<PublicContext, forms::JsonError> public_context_from_json(std::string_view json) {
  return context_from_json<Public>(json);
}

forms::SecretBytes context_to_bytes(const SecretContext& context) {
  return context_bytes<forms::SecretBytes>(context);
}
std::vector<std::uint8_t> context_to_bytes(const PublicContext& context) {
  return context_bytes<std::vector<std::uint8_t>>(context);
}

std::expected<SecretContext, forms::BinaryError> secret_context_from_bytes(std::span<const std::uint8_t> bytes) {
  return context_from_bytes<Secret>(bytes);
}
std::expected<PublicContext, forms::BinaryError> public_context_from_bytes(std::span<const std::uint8_t> bytes) {
  return context_from_bytes<Public>(bytes);
}

}  // namespace talix::api::ziruv
