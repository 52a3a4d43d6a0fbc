// A client's money already on the account (a deposit, an advance) settles
// the client's sale invoices it paid for: the client's account nets each
// sale's debit against what the client holds there, the invoices learn it
// here, so that nothing the account no longer owes is left "to pay".

#include <algorithm>
#include <string>
#include <vector>

#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/facturation/reglement_isar.h"
#include "core/services/mongo_sync_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/facturation/services/reglement_du_compte_client.h"

namespace tavrin::facturation {

double FacturationService::imputerAvancesClient(const std::string& clientId) {
    auto& d = db();
    if (clientId.empty() || !d.hasDatabase()) return 0;
    return d.runBatchedSyncEvents([&]() -> double {
        const auto client = d.getClientModelById(clientId);
        if (!client) return 0;
        // The client's sale invoices still open, oldest first.
        std::vector<Facture> ouvertes;
        double resteTotal = 0;
        for (auto& f : getFacturesByClient(clientId)) {
            if (f.origine != OrigineFacture::vente || f.categorie != CategorieFacture::client ||
                f.type == TypeFacture::proforma || f.statut == StatutFacture::annulee ||
                f.statut == StatutFacture::brouillon || f.statut == StatutFacture::payee ||
                f.statut == StatutFacture::remboursee || f.estPayee())
                continue;
            resteTotal += f.montantRestant();
            ouvertes.push_back(std::move(f));
        }
        if (ouvertes.empty()) return 0;
        std::stable_sort(ouvertes.begin(), ouvertes.end(),
                         [](const Facture& a, const Facture& b) { return a.dateFacture.isBefore(b.dateFacture); });
        // What the invoices leave to pay beyond what the account says the
        // client owes was paid from the account: that much of the client's
        // unallocated money is set against them.
        double aImputer = resteTotal - std::max(0.0, -client->solde);
        if (aImputer <= kSeuilSoldeRegle) return 0;

        std::vector<Reglement> libres;
        for (const auto& row : d.isar()
                                   .collection<ReglementIsar>()
                                   .query()
                                   .where(store::Filter::equalTo("clientId", clientId))
                                   .findAll()) {
            Reglement r = row.toDomain();
            // Only money the client's account holds (a deposit, a sale's
            // settlement): any other settlement pays what the client owes
            // outside the account, and allocating it to a sale would move
            // the client's figure with no entry.
            if (r.type == TypeReglement::encaissement && r.statut == StatutReglement::valide &&
                r.montantNonAffecte() > kSeuilSoldeRegle && reglementTenuParLeCompteClient(d.isar(), r))
                libres.push_back(std::move(r));
        }
        std::stable_sort(libres.begin(), libres.end(),
                         [](const Reglement& a, const Reglement& b) { return a.dateReglement.isBefore(b.dateReglement); });

        const DateTime now = MongoSyncService::now();
        double impute = 0;
        std::size_t r = 0;
        for (auto& f : ouvertes) {
            bool touchee = false;
            while (aImputer > kSeuilSoldeRegle && r < libres.size() && !f.estPayee()) {
                Reglement& reg = libres[r];
                const double x = std::min({aImputer, reg.montantNonAffecte(), f.montantRestant()});
                reg.affectations.push_back(
                    AffectationReglement{.factureId = f.id, .factureNumero = f.numero, .montantAffecte = x});
                reg.updatedAt = now;
                d.updateReglement(reg);
                f.montantRegle += x;
                if (std::find(f.reglementIds.begin(), f.reglementIds.end(), reg.id) == f.reglementIds.end())
                    f.reglementIds.push_back(reg.id);
                aImputer -= x;
                impute += x;
                touchee = true;
                if (reg.montantNonAffecte() <= kSeuilSoldeRegle) ++r;
            }
            if (!touchee) continue;
            f.statut = f.estPayee() ? StatutFacture::payee : StatutFacture::partiellementPayee;
            f.updatedAt = now;
            updateFacture(f);
            if (f.statut == StatutFacture::payee) d.deleteEcheancesByFactureId(f.id);
        }
        return impute;
    });
}

}  // namespace tavrin::facturation
