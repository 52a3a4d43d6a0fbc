#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "compte_tresorerie_ouvert.h"
#include "core/database/isar_database_service_native.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/parametres/models/parametres_generaux.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/users/models/user.h"

namespace tavrin::testing {

// How an invoice is paid at the treasury: the account the money moves on
// (opened with its entry at its first payment when it is not stored; one
// named by its id alone is the test's own), how a client pays, the
// payment's reference, and its id (a payment sent again with the same id is
// taken once).
struct PaiementDeFacture {
    tresorerie::CompteTresorerie compte{.id = "cpt_paiements",
                                        .numero = "BQ-PAIE",
                                        .nom = "Banque",
                                        .type = tresorerie::TypeCompte::banque,
                                        .soldeInitial = 1'000'000,
                                        .soldeCourant = 1'000'000};
    facturation::ModeReglement mode = facturation::ModeReglement::virement;
    std::optional<std::string> reference;
    std::string id;
};

// Who validates and pays, as the invoicing and the treasury record them.
struct AgentDesFactures {
    std::string id = "u1";
    std::string nom = "Awa";
};

// Invoices brought to the state a test reads by the roads a user takes: a
// draft validated by the invoicing (its dues and its entry in one write), and
// what was paid of it taken in (a client's invoice) or paid out (a
// supplier's) through the treasury: the kit's own treasury service, or the
// one the test reads (its settings, its actor).
class FacturesParLeursRoutes {
public:
    // The kit's own treasury: an administrator acting, with the default
    // settings, unless the test gives its dependencies.
    FacturesParLeursRoutes(IsarDatabaseService& db, comptabilite::ComptabiliteService& compta,
                           facturation::FacturationService& fs, PaiementDeFacture paiement = {},
                           AgentDesFactures agent = {},
                           std::optional<tresorerie::TresorerieDependances> dependances = std::nullopt)
        : db_(db), compta_(compta), fs_(fs), paiement_(std::move(paiement)), agent_(std::move(agent)) {
        if (!dependances)
            dependances = tresorerie::TresorerieDependances{
                .acteur = [] { return std::optional(users::User{.id = "u_admin", .username = "admin", .isAdmin = true}); },
                .parametres = [] { return std::optional(parametres::ParametresGeneraux::defaut()); }};
        dependances->facturation = &fs;
        propre_ = std::make_unique<tresorerie::TresorerieService>(db, compta, std::move(*dependances));
        tresor_ = propre_.get();
    }
    // The treasury the test reads or tests.
    FacturesParLeursRoutes(IsarDatabaseService& db, comptabilite::ComptabiliteService& compta,
                           facturation::FacturationService& fs, tresorerie::TresorerieService& tresor,
                           PaiementDeFacture paiement, AgentDesFactures agent = {})
        : db_(db), compta_(compta), fs_(fs), tresor_(&tresor), paiement_(std::move(paiement)),
          agent_(std::move(agent)) {}

    facturation::Facture valider(const std::string& factureId) {
        return fs_.validerFacture(factureId, agent_.id, agent_.nom);
    }

    // The invoice stored as a draft, then validated.
    facturation::Facture validerBrouillon(facturation::Facture brouillon) {
        brouillon.statut = facturation::StatutFacture::brouillon;
        brouillon.montantRegle = 0;
        fs_.addFacture(brouillon);
        return valider(brouillon.id);
    }

    // Taken in from a client's invoice, paid out on a supplier's.
    void payer(const std::string& factureId, double montant) { payer(factureId, montant, paiement_); }
    void payer(const std::string& factureId, double montant, const PaiementDeFacture& p) {
        const auto f = fs_.getFactureById(factureId);
        if (f && f->categorie == facturation::CategorieFacture::fournisseur)
            decaisser(factureId, montant, p);
        else
            encaisser(factureId, montant, p);
    }
    void encaisser(const std::string& factureId, double montant, const PaiementDeFacture& p) {
        ouvrir(p);
        tresor_->enregistrerEncaissement(p.compte.id, agent_.id, agent_.nom, factureId, p.mode, montant, p.reference,
                                         p.id);
    }
    void decaisser(const std::string& factureId, double montant, const PaiementDeFacture& p) {
        ouvrir(p);
        tresor_->enregistrerDecaissement(p.compte.id, agent_.id, agent_.nom, factureId, p.reference, montant, p.id);
    }

    // The stored draft validated, then paid montant when there is any.
    facturation::Facture validerEtPayer(const std::string& factureId, double montant) {
        valider(factureId);
        if (montant > 0) payer(factureId, montant);
        return *fs_.getFactureById(factureId);
    }

private:
    void ouvrir(const PaiementDeFacture& p) {
        if (p.compte.nom.empty() || db_.getCompteTresorerieById(p.compte.id)) return;
        ouvrirCompteTresorerie(db_, compta_, p.compte);
    }

    IsarDatabaseService& db_;
    comptabilite::ComptabiliteService& compta_;
    facturation::FacturationService& fs_;
    std::unique_ptr<tresorerie::TresorerieService> propre_;
    tresorerie::TresorerieService* tresor_ = nullptr;
    PaiementDeFacture paiement_;
    AgentDesFactures agent_;
};

}  // namespace tavrin::testing
