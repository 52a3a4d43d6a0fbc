#pragma once

// What the badge import screen's tests store before they import: members
// with their badge numbers, and a day already punched in.

#include <cstdint>
#include <string>

#include "features/personnel/models/personnel.h"
#include "features/pointage/models/pointage.h"

namespace tavrin::pointage::import_screen_testing {

// An active member whose badge reads 100 + id.
inline personnel::Personnel membreBadge(std::int64_t id, const std::string& prenom) {
    personnel::Personnel p;
    p.id = id;
    p.nom = "Mabiala";
    p.prenom = prenom;
    p.email = prenom + "@site.test";
    p.statut = "Actif";
    p.codeBarre = std::to_string(100 + id);
    return p;
}

// Member 1's record of 15 January 2024: in at 08:00, not out yet, a 45-minute break.
inline Pointage matinStocke() {
    Pointage matin;
    matin.id = 1;
    matin.personnelId = 1;
    matin.date = DateTime::local(2024, 1, 15);
    matin.heureArrivee = DateTime::local(2024, 1, 15, 8, 0);
    matin.pauseMinutes = 45;
    return matin;
}

}  // namespace tavrin::pointage::import_screen_testing
