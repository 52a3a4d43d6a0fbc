#pragma once

#include <optional>
#include <string>

#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::comptabilite {

// `operationsDiverses` is also what any unknown kind reads as.
enum class TypeJournal { vente, achat, banque, caisse, operationsDiverses, aNouveaux };

constexpr auto enumTable(TypeJournal) {
    return EnumTable<TypeJournal, 6>{"TypeJournal",
                                     {"vente", "achat", "banque", "caisse", "operationsDiverses", "aNouveaux"}};
}

// An accounting journal; its code prefixes the numbers of its entries.
struct Journal {
    std::string id;
    std::string code;
    std::string libelle;
    TypeJournal type = TypeJournal::operationsDiverses;
    std::optional<std::string> compteTresorerieId;
    bool actif = true;
    DateTime createdAt;

    // Seven keys; a missing "actif" reads as true (a row lacking it reads false).
    Json toJson() const;
    static Journal fromJson(const Json& j);

    bool operator==(const Journal&) const = default;
};

}  // namespace tavrin::comptabilite
