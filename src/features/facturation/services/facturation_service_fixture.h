/*
 * Sets up an invoicing service over a real database for each test and gives the tests short ways
 * to store a sale, invoice it and look at what was written. The base class brings the database,
 * the accounting core and the clock; the signed-in user and the invoicing service are built on top
 * of them and taken down first. A sale goes through storage, then invoicing by its id, then
 * settlement, and is read back. Values returned by the helpers are copies, so a test that changes
 * one must write it back before the service can see the change.
 */
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comptabilite_fixture.h"
#include "core/services/mongo_sync_service.h"
#include "features/clients/models/tiers_payant.h"
#include "features/facturation/services/facturation_service.h"
#include "features/parametres/models/parametres_generaux.h"
#include "features/users/services/user_service.h"
#include "features/ventes/models/vente.h"

namespace tavrin::facturation::testing {

using namespace std::chrono_literals;

// The invoicing service on a real database file with the real posting core
// on its seeded chart, the application clock held by the test and an
// administrator signed in.
class FacturationServiceTest : public tavrin::testing::ComptaTest {
protected:
    // The base must run first, since both objects made here take pointers to its database and
    // accounting core. The user service comes before the invoicing service, which receives a
    // pointer to it.
    void SetUp() override {
        ComptaTest::SetUp();
        seed();
        users = std::make_unique<tavrin::users::UserService>(tavrin::users::UserService::Options{.database = service.get()});
        // An administrator passes the permission checks on validation and cancellation. A test
        // about rights replaces this user with one that has fewer.
        users->setCurrentUser(tavrin::users::User{.id = "u_admin", .username = "admin", .isAdmin = true});
        fs = std::make_unique<FacturationService>(
            FacturationService::Options{.database = service.get(), .compta = compta.get(), .users = users.get()});
        fs->initialize();
    }
    // Reverse order of construction: the invoicing service holds raw pointers to the user service
    // and to the base's objects, so it has to go before them.
    void TearDown() override {
        fs.reset();
        users.reset();
        ComptaTest::TearDown();
    }

    static ventes::Paiement paiement(double montant, ventes::TypePaiement type = ventes::TypePaiement::especes,
                                     std::optional<std::string> nomMode = std::nullopt,
                                     std::optional<std::string> ref = std::nullopt) {
        // The id is the same for every payment built here, so two payments of one sale cannot be
        // told apart by id. The case of two equal halves depends on this.
        return ventes::Paiement{.id = "p", .type = type, .nomMode = nomMode, .montant = montant, .reference = ref};
    }
    // A stored sale of one line of 10 000 VAT included (19.25 %).
    ventes::Vente vente(std::vector<ventes::Paiement> paiements, std::optional<std::string> clientId = std::nullopt) {
        // Id and reference are fixed. A test that needs a second sale changes the id on the
        // returned copy before validating it.
        ventes::Vente v{.id = "vente_1",
                        .reference = "TKT26000001-PC0",
                        .clientId = clientId,
                        .clientNom = clientId ? std::optional<std::string>("Awa") : std::nullopt,
                        .date = maintenant(),
                        .lignes = {ventes::LigneVente{.id = "l1",
                                                      .articleId = "art_1",
                                                      .articleCode = "A1",
                                                      .articleNom = "Riz",
                                                      .quantite = 1,
                                                      .prixUnitaireHT = 10000,
                                                      .tva = 19.25}},
                        .paiements = std::move(paiements)};
        // Stored at once because the invoicing takes the sale's id, not the sale, and refuses an
        // id it cannot find.
        service->addVente(v);
        return v;
    }
    // Runs the two steps in the order they need: the settlements require the invoice they pay. The
    // invoice is read again at the end because settling changes the stored paid amount and status,
    // which the first copy lacks.
    Facture facturer(const ventes::Vente& v) {
        Facture f = fs->creerFactureDepuisVente(v.id, "u1", "Caissier");
        fs->enregistrerReglementsDepuisVente("u1", "Caissier", f, v);
        return *fs->getFactureById(f.id);
    }
    std::vector<Echeance> echeancesDe(const std::string& factureId) {
        std::vector<Echeance> out;
        for (auto& e : fs->getEcheances())
            if (e.factureId == factureId) out.push_back(e);
        return out;
    }
    std::vector<comptabilite::Ecriture> ecrituresDuReglement() {
        std::vector<comptabilite::Ecriture> out;
        for (auto& e : ecritures())
            if (e.reglementId) out.push_back(e);
        return out;
    }
    // Starts from the default settings, so any other setting saved earlier in the test is replaced
    // as well.
    void prefixeTickets(const std::string& prefixe) {
        auto p = parametres::ParametresGeneraux::defaut();
        p.numerotation.tickets.prefixe = prefixe;
        service->saveParametres(p);
    }
    // Totals 30 000 by default: 3 x 10 000 with no tax. The number is a constant, so no counter
    // moves and several drafts share it.
    Facture brouillon(std::string id, double prix = 10000) {
        Facture f{.id = std::move(id),
                  .numero = "FAC-2026-00042",
                  .clientId = "cli_1",
                  .clientNom = "Awa",
                  .dateFacture = maintenant(),
                  .dateEcheance = maintenant(),
                  .lignes = {LigneFacture{.id = "lf1", .description = "Service", .quantite = 3,
                                          .prixUnitaireHT = prix, .tauxTva = 0}},
                  .createdAt = maintenant(),
                  .updatedAt = maintenant()};
        // Goes through the invoicing service rather than straight to the database, so the change
        // counter hears of it too.
        fs->addFacture(f);
        return f;
    }

    static DateTime maintenant() { return MongoSyncService::now(); }
    // Instants are compared as whole microseconds.
    static std::int64_t us(const DateTime& d) { return d.microsecondsSinceEpoch(); }

    // Declared before the invoicing service so that, even without TearDown, the service pointing
    // to it is destroyed first.
    std::unique_ptr<tavrin::users::UserService> users;
    std::unique_ptr<FacturationService> fs;
};

}  // namespace tavrin::facturation::testing
