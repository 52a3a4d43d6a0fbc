#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace tavrin {

// One name table per enumeration. Enumerators are declared in the order of
// their names, from 0 without gaps; the table gives the names, so an
// enumerator may differ from its value name where C++ needs it (new_ for "new").
//
//   enum class StatutVente { brouillon, validee, payee, annulee };
//   constexpr auto enumTable(StatutVente) {
//       return EnumTable<StatutVente, 4>{"StatutVente", {"brouillon", "validee", "payee", "annulee"}};
//   }
//
// enumTable is found by argument-dependent lookup, so it sits in the enum's namespace.
template <class E, std::size_t N>
struct EnumTable {
    std::string_view typeName;
    std::array<std::string_view, N> names;
};

template <class E>
concept NamedEnum = std::is_enum_v<E> && requires(E e) { enumTable(e).names.size(); };

template <NamedEnum E>
constexpr std::size_t enumCount() {
    return enumTable(E{}).names.size();
}

// "payee"
template <NamedEnum E>
constexpr std::string_view enumName(E value) {
    constexpr auto table = enumTable(E{});
    auto i = static_cast<std::size_t>(value);
    return i < table.names.size() ? table.names[i] : std::string_view{};
}

// "StatutVente.payee", the diagnostic and message form.
template <NamedEnum E>
std::string enumToString(E value) {
    constexpr auto table = enumTable(E{});
    std::string out(table.typeName);
    out += '.';
    out += enumName(value);
    return out;
}

// Exact, case-sensitive reading by value name.
template <NamedEnum E>
constexpr std::optional<E> enumFromName(std::string_view name) {
    constexpr auto table = enumTable(E{});
    for (std::size_t i = 0; i < table.names.size(); ++i)
        if (table.names[i] == name) return static_cast<E>(i);
    return std::nullopt;
}

template <NamedEnum E>
constexpr E enumFromNameOr(std::string_view name, E fallback) {
    auto v = enumFromName<E>(name);
    return v ? *v : fallback;
}

template <NamedEnum E>
constexpr std::array<E, enumCount<E>()> enumValues() {
    std::array<E, enumCount<E>()> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<E>(i);
    return out;
}

}  // namespace tavrin
