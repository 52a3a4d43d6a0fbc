#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/date_time.h"

namespace tavrin::comptabilite {

// The posted movements of one (compteId, compteNumero) pair over a period:
// the sums of the lines of validated and closed entries.
struct MouvementsCompte {
    std::string compteId;
    std::string compteNumero;
    std::string compteLibelle;
    double debit = 0;
    double credit = 0;
};

// One posted line read with its entry, for an account's ledger.
struct LigneCompteLue {
    DateTime date;
    std::string journalCode;
    std::string numeroEcriture;
    std::string libelleEcriture;
    std::string compteId;
    std::string compteNumero;
    std::string libelle;
    double debit = 0;
    double credit = 0;
    std::optional<std::string> lettrage;
};

// The posted lines of one (compteId, compteNumero) over a span of time (a
// whole local day, or a period's partial first or last day): what a ledger
// page needs to know of the lines before it without reading them.
struct LignesPosteesDuJour {
    // The span, both ends included.
    DateTime debut;
    DateTime fin;
    std::string compteId;
    std::string compteNumero;
    double debit = 0;
    double credit = 0;
    std::int64_t nombre = 0;
};

}  // namespace tavrin::comptabilite
