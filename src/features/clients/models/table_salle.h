#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::clients {

// Shape a dining-room table is drawn in.
enum class FormeTable { carre, cercle, rectangle, triangle };

constexpr auto enumTable(FormeTable) {
    return EnumTable<FormeTable, 4>{"FormeTable", {"carre", "cercle", "rectangle", "triangle"}};
}

// Label on the plan and in the table form.
constexpr std::string_view formeTableLabel(FormeTable f) {
    switch (f) {
    case FormeTable::carre: return "Carré";
    case FormeTable::cercle: return "Cercle";
    case FormeTable::rectangle: return "Rectangle";
    case FormeTable::triangle: return "Triangle";
    }
    return "";
}

// One table of the dining room. All the site's tables live as one list in a
// settings document, so this record has no collection of its own.
struct TableSalle {
    std::string id;  // bare UUID v4
    std::string nom;
    FormeTable forme = FormeTable::carre;
    DateTime updatedAt;
    std::optional<std::string> salleNom;  // none: no named room
    double posX = 0.0;  // from the left edge of the plan, logical units
    double posY = 0.0;  // from the top edge of the plan

    struct Changes {
        std::optional<std::string> nom;
        std::optional<FormeTable> forme;
        std::optional<double> posX;
        std::optional<double> posY;
        // Not given: keeps the room; given as none: removes it.
        std::optional<std::optional<std::string>> salleNom;
    };

    // Seven keys, "salleNom" null for no room, positions as reals.
    Json toJson() const;
    // "forme" reads carre for anything but the three exact other names; a
    // missing "updatedAt" gives the machine's local time.
    static TableSalle fromJson(const Json& j);

    // Keeps id; updatedAt always takes the time given (the callers pass the
    // application clock).
    TableSalle copyWith(const DateTime& updatedAt, const Changes& c = {}) const;

    // A fresh table at (0, 0), stamped with the application clock.
    static TableSalle nouveau(FormeTable forme, std::string nom,
                              std::optional<std::string> salleNom = std::nullopt);
};

}  // namespace tavrin::clients
