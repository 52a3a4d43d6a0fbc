#pragma once

#include <string>
#include <string_view>

#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::crm {

// Reads an enumeration by its exact value name and fails otherwise: the
// strict records (leads, tickets, activities) have no fallback.
template <NamedEnum E>
E crmStrictEnum(const Json& obj, std::string_view key) {
    std::string name = json::requireString(obj, key);
    auto v = enumFromName<E>(name);
    if (!v) throw JsonReadError::expected(std::string(key), "valeur inconnue \"" + name + "\"");
    return *v;
}

template <NamedEnum E>
E crmStrictEnumText(const std::string& name, std::string_view key) {
    auto v = enumFromName<E>(name);
    if (!v) throw JsonReadError::expected(std::string(key), "valeur inconnue \"" + name + "\"");
    return *v;
}

}  // namespace tavrin::crm
