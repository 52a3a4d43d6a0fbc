#pragma once

#include <optional>
#include <string>

#include "compte_tresorerie_ouvert.h"
#include "core/database/isar_database_service_native.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/parametres/models/parametres_generaux.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/users/models/user.h"

namespace tavrin::testing {

// Invoices brought to the state a test reads by the roads a user takes: a
// draft validated by the invoicing (its dues and its entry in one write), and
// what was paid of it taken in (a client's invoice) or paid out (a
// supplier's) through the treasury, on a bank account opened with its entry.
class FacturesParLeursRoutes {
public:
    FacturesParLeursRoutes(IsarDatabaseService& db, comptabilite::ComptabiliteService& compta,
                           facturation::FacturationService& fs)
        : fs_(fs),
          paie_(db, compta,
                tresorerie::TresorerieDependances{
                    .facturation = &fs,
                    .acteur = [] { return std::optional(users::User{.id = "u_admin", .username = "admin", .isAdmin = true}); },
                    .parametres = [] { return std::optional(parametres::ParametresGeneraux::defaut()); }}) {
        ouvrirCompteTresorerie(db, compta,
                               tresorerie::CompteTresorerie{.id = kCompte, .numero = "BQ-PAIE", .nom = "Banque",
                                                            .type = tresorerie::TypeCompte::banque,
                                                            .soldeInitial = 1'000'000, .soldeCourant = 1'000'000});
    }

    facturation::Facture valider(const std::string& factureId) {
        return fs_.validerFacture(factureId, "u1", "Awa");
    }

    void payer(const std::string& factureId, double montant) {
        const auto f = fs_.getFactureById(factureId);
        if (f && f->categorie == facturation::CategorieFacture::fournisseur)
            paie_.enregistrerDecaissement(kCompte, "u1", "Awa", factureId, std::nullopt, montant);
        else
            paie_.enregistrerEncaissement(kCompte, "u1", "Awa", factureId, facturation::ModeReglement::virement,
                                          montant, std::nullopt);
    }

    // The stored draft validated, then paid montant when there is any.
    facturation::Facture validerEtPayer(const std::string& factureId, double montant) {
        valider(factureId);
        if (montant > 0) payer(factureId, montant);
        return *fs_.getFactureById(factureId);
    }

private:
    static constexpr const char* kCompte = "cpt_paiements";
    facturation::FacturationService& fs_;
    tresorerie::TresorerieService paie_;
};

}  // namespace tavrin::testing
