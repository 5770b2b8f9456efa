#pragma once
// Error types are std::variant's of named alternatives: `Flag<"Name">` marks a condition, and
// `Wrapped<"Name", Inner>` carries a lower layer's error unchanged. `debug` renders any of them as the
// variant name, followed by the payload's own rendering in parentheses when there is one:
// for example "Arithmetic(DegreeMismatch)".

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace talix::error {

// A string usable as a template argument.
template <std::size_t N>
struct Name {
  char text[N]{};
  constexpr Name(const char (&s)[N]) { std::copy_n(s, N, text); }  // NOLINT: implicit by design
  [[nodiscard]] constexpr std::string_view view() const { return {text, N - 1}; }
};

// A variant without payload.
template <Name VariantName>
struct Flag {
  static constexpr std::string_view name = VariantName.view();
  friend constexpr bool operator==(const Flag&, const Flag&) = default;
};

// A variant carrying a payload (usually a lower layer's error).
template <Name VariantName, class Payload>
struct Wrapped {
  static constexpr std::string_view name = VariantName.view();
  Payload inner;
  friend constexpr bool operator==(const Wrapped&, const Wrapped&) = default;
};

template <class T>
concept HasPayload = requires(const T& t) { t.inner; };

std::string debug(std::uint64_t value);

template <class... Alternatives>
std::string debug(const std::variant<Alternatives...>& error);

template <class T>
  requires requires { T::name; }
std::string debug(const T& alternative) {
  std::string out(T::name);
  if constexpr (HasPayload<T>) {
    out += '(';
    out += debug(alternative.inner);
    out += ')';
  }
  return out;
}

template <class... Alternatives>
std::string debug(const std::variant<Alternatives...>& error) {
  return std::visit([](const auto& alternative) { return debug(alternative); }, error);
}

inline std::string debug(std::uint64_t value) { return std::to_string(value); }

// The variant name of the active alternative, without payload.
template <class... Alternatives>
[[nodiscard]] std::string_view name_of(const std::variant<Alternatives...>& error) {
  return std::visit([](const auto& alternative) -> std::string_view { return alternative.name; }, error);
}

}  // namespace talix::error
