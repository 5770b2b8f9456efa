// Writes the seed corpus: genuine documents made by the core now (so the seeds always have the
// current stored forms), and small hand-written ones whose numbers are tiny, so that mutations of
// them are cheap to operate on. Usage: make_seeds DIR; writes DIR/<target>/<name>.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/ziruv/context.hpp"
#include "api/ziruv/context_form.hpp"
#include "api/ziruv/encryption.hpp"
#include "cypher/small_glwe/ciphertext_form.hpp"
#include "cypher/small_glwe/crt_1d_lwe/evaluator/evaluator.hpp"

namespace {

namespace sg = talix::cypher::small_glwe;
namespace evaluator = talix::cypher::small_glwe::crt_1d_lwe::evaluator;
namespace ziruv = talix::api::ziruv;

// A small secret context and a public one of the same shape: basis (3, 5), shadow 7, modulus 105.
constexpr std::string_view kSmallSecretJson =
    R"({"parameters":{"dg":1,"d":[1],"q":[105],"fp":2,"random":{"_phantom":null},"ten":[10],"enc_of_1":null},)"
    R"("encryption_key":[{"s":[[4],[]]},[7]],"crt_basis":[[3],[5]],)"
    R"("public_keys":{"p":null,"ep":null,"e1":{"dg":1,"bm":[[1],[2]],"lv":2},"epo":null,)"
    R"("em1":{"dg":1,"bm":[[3],[4]],"lv":null}},"relin_key":{"k":{"dg":1,"bm":[[5],[]],"lv":null}}})";
constexpr std::string_view kSmallPublicJson =
    R"({"parameters":{"dg":1,"d":[1],"q":[105],"fp":2,"random":{"_phantom":null},"ten":[10],"enc_of_1":null},)"
    R"("encryption_key":{"p":null,"ep":null,"e1":{"dg":1,"bm":[[6],[7]],"lv":2},"epo":null,)"
    R"("em1":{"dg":1,"bm":[[8],[9]],"lv":null}},"crt_basis":null,)"
    R"("public_keys":{"p":null,"ep":null,"e1":{"dg":1,"bm":[[1],[2]],"lv":2},"epo":null,)"
    R"("em1":{"dg":1,"bm":[[3],[4]],"lv":null}},"relin_key":{"k":{"dg":1,"bm":[[5],[]],"lv":null}}})";
// The same small ciphertext as an object and as an array, and one without a level.
constexpr std::string_view kSmallCiphertextJson[] = {
    R"({"dg":1,"bm":[[7],[5,1]],"lv":3})",
    R"([1,[[7],[5,1]],3])",
    R"({"dg":1,"bm":[[4294967295],[2]],"lv":null})",
};

class SeedWriter {
 public:
  explicit SeedWriter(std::filesystem::path root) : root_(std::move(root)) {}

  // Writes the document as DIR/target/name; false (with a message) if it cannot.
  bool write(std::string_view target, const std::string& name, std::span<const char> document) {
    const std::filesystem::path folder = root_ / target;
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary);
    out.write(document.data(), static_cast<std::streamsize>(document.size()));
    if (!out) std::fprintf(stderr, "cannot write %s\n", (folder / name).c_str());
    return static_cast<bool>(out);
  }

  bool write(std::string_view target, const std::string& name, std::span<const std::uint8_t> bytes) {
    return write(target, name, std::span<const char>(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  }

  // Both forms of a ciphertext.
  bool ciphertext(const std::string& name, const sg::Ciphertext& ct) {
    return write("ciphertext_json", name, std::span<const char>(sg::ciphertext_to_json(ct))) &&
           write("ciphertext_binary", name, std::span<const std::uint8_t>(sg::ciphertext_to_bytes(ct)));
  }

  // Both forms of a context, under "<kind>_context_json" and "<kind>_context_binary".
  template <class Context>
  bool context(std::string_view kind, const std::string& name, const Context& context) {
    const std::string prefix = std::string(kind) + "_context_";
    // A secret context's forms come in wiping buffers: viewed in place while they live.
    const auto json = ziruv::context_to_json(context);
    const auto bytes = ziruv::context_to_bytes(context);
    return write(prefix + "json", name, std::span<const char>(json)) &&
           write(prefix + "binary", name, std::span<const std::uint8_t>(bytes));
  }

 private:
  std::filesystem::path root_;
};

bool write_genuine(SeedWriter& seeds) {
  auto secret = ziruv::new_with_bits(ziruv::SecurityLevel::Bits128);
  if (!secret) return false;
  auto seven = ziruv::encrypt(*secret, talix::BigInt(7));
  auto minus_three = ziruv::encrypt(*secret, talix::BigInt::from_i64(-3));
  auto fraction = ziruv::encrypt(*secret, 1.25);
  if (!seven || !minus_three || !fraction) return false;
  auto product = evaluator::mul_relin(secret->parameters, secret->relin_key, *fraction, *seven);
  auto quotient = evaluator::div_by_scalar(secret->parameters, *fraction, -3.0, secret->relin_key,
                                           secret->public_keys);
  if (!product || !quotient) return false;
  if (!seeds.ciphertext("genuine-int", *seven) || !seeds.ciphertext("genuine-negative", *minus_three) ||
      !seeds.ciphertext("genuine-float", *fraction) || !seeds.ciphertext("genuine-product", *product) ||
      !seeds.ciphertext("genuine-quotient", *quotient) || !seeds.context("secret", "genuine", *secret)) {
    return false;
  }
  auto public_context = ziruv::to_public(std::move(*secret));
  return public_context && seeds.context("public", "genuine", *public_context);
}

bool write_small(SeedWriter& seeds) {
  for (std::size_t i = 0; i < std::size(kSmallCiphertextJson); ++i) {
    const std::string name = "small-" + std::to_string(i);
    const auto ct = sg::ciphertext_from_json(kSmallCiphertextJson[i]);
    if (!ct || !seeds.write("ciphertext_json", name, std::span<const char>(kSmallCiphertextJson[i])) ||
        !seeds.write("ciphertext_binary", name, std::span<const std::uint8_t>(sg::ciphertext_to_bytes(*ct)))) {
      return false;
    }
  }
  const auto secret = ziruv::secret_context_from_json(kSmallSecretJson);
  const auto public_context = ziruv::public_context_from_json(kSmallPublicJson);
  return secret && public_context && seeds.context("secret", "small", *secret) &&
         seeds.context("public", "small", *public_context);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  SeedWriter seeds{std::filesystem::path(argv[1])};
  if (!write_genuine(seeds) || !write_small(seeds)) {
    std::fprintf(stderr, "could not make the seed documents\n");
    return 1;
  }
  return 0;
}
