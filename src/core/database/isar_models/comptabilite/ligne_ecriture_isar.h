/*
 * Declares the embedded form of an entry line and its two conversions.
 */
#pragma once

#include <optional>
#include <string>

#include "core/database/store/schema.h"
#include "features/comptabilite/models/ecriture.h"

namespace tavrin {

// A journal-entry line embedded in its entry's row, in the entry's order.
struct LigneEcritureIsar {
    // The domain id of the line; no unique index guards it, so duplicates are not caught here.
    std::string ligneId;
    std::string compteId;
    std::string compteNumero;
    std::string compteLibelle;
    std::string libelle;
    double debit = 0;
    double credit = 0;
    // Absent stays distinct from an empty text, as the optional is copied whole.
    std::optional<std::string> lettrage;
    std::optional<DateTime> dateLettrage;
    std::optional<DateTime> dateEcheance;

    static const store::EmbeddedSchema<LigneEcritureIsar>& schema();
    static LigneEcritureIsar fromDomain(const comptabilite::LigneEcriture& l);
    comptabilite::LigneEcriture toDomain() const;
};

}  // namespace tavrin
