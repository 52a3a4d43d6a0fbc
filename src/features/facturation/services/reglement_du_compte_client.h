#pragma once

#include <string>

#include "core/database/isar_models/clients/mouvement_compte_client_isar.h"
#include "core/database/isar_models/facturation/facture_isar.h"
#include "core/database/store/collection_tenue.h"
#include "core/database/store/store.h"
#include "features/facturation/models/facture.h"
#include "features/facturation/models/reglement.h"

namespace tavrin::facturation {

// A client's settlement the client's account counts: one of a sale's (its
// payments and refunds, at the counter or in the treasury, are movements of
// the account; a walk-in sale's are in the sale's own entry), or a deposit
// (stored with its movement). Any other settles what the client owes on
// other invoices, outside the account. Read as the store stands.
inline bool reglementTenuParLeCompteClient(store::Store& s, const Reglement& r) {
    if (store::tenue<FactureIsar>(s))
        for (const auto& a : r.affectations) {
            const auto f = s.collection<FactureIsar>().query().where(FactureIsar::businessIdEqualTo(a.factureId)).findFirst();
            if (f && f->origine == enumName(OrigineFacture::vente) && f->categorie == enumName(CategorieFacture::client))
                return true;
        }
    // A deposit's settlement is named after its movement.
    return r.id.starts_with("reg_") && store::tenue<MouvementCompteClientIsar>(s) &&
           s.collection<MouvementCompteClientIsar>()
               .query()
               .where(MouvementCompteClientIsar::businessIdEqualTo(r.id.substr(4)))
               .findFirst()
               .has_value();
}

}  // namespace tavrin::facturation
