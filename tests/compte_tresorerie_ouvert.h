#pragma once

#include "core/database/isar_database_service_native.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/tresorerie/models/compte_tresorerie.h"

namespace tavrin::testing {

// Stores a treasury account as the account's creation does: the starting
// balance is money the owner brought, so its opening entry (the account's
// chart account against the owner's, in class 1) is posted in the same
// transaction as the account, and the books hold from its first day.
inline void ouvrirCompteTresorerie(IsarDatabaseService& db, comptabilite::ComptabiliteService& compta,
                                   const tresorerie::CompteTresorerie& compte) {
    db.runInWriteTransaction([&] {
        db.addCompteTresorerie(compte);
        compta.genererEcritureOuvertureCompte(compte);
    });
}

inline void ouvrirCompteTresorerie(IsarDatabaseService& db, const tresorerie::CompteTresorerie& compte) {
    comptabilite::ComptabiliteService compta(db);
    ouvrirCompteTresorerie(db, compta, compte);
}

}  // namespace tavrin::testing
