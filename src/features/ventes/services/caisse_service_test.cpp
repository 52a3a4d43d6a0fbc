#include "features/ventes/services/caisse_service.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

#include "compte_tresorerie_ouvert.h"
#include "comptabilite_fixture.h"
#include "core/database/isar_models/comptabilite/ecriture_isar.h"
#include "core/database/isar_models/tresorerie/operation_tresorerie_isar.h"
#include "lan_lossy_proxy.h"
#include "platform/sqlite.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_core.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operations.h"
#include "features/tresorerie/services/tresorerie_lan_operations.h"
#include "features/ventes/services/ventes_lan_operations.h"
#include "features/catalogue/models/article.h"
#include "features/clients/models/client.h"
#include "features/facturation/services/facturation_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/services/stock_reservation_service.h"
#include "features/ventes/services/ventes_service.h"
#include "features/messagerie/services/messaging_service.h"
#include "features/ventes/services/caisse_notices.h"
#include "platform/plugins/secure_key_store.h"
#include "temp_dir.h"
#include "lan_site_machines.h"

namespace tavrin::testing {
namespace {

using namespace std::chrono_literals;
using tresorerie::OperationTresorerie;
using tresorerie::TypeOperation;
using ventes::CaisseService;
using ventes::Paiement;
using ventes::SessionCaisse;
using ventes::StatutCaisse;
using ventes::TypePaiement;
using ventes::Vente;

Paiement paiement(TypePaiement type, double montant, std::optional<std::string> nomMode = std::nullopt) {
    static int n = 0;
    return Paiement{.id = "p" + std::to_string(++n), .type = type, .nomMode = std::move(nomMode), .montant = montant};
}

// The cash desk over a real database file with the default chart, a cash
// account, a fixed local clock and an unreachable gateway (no administrator
// has a phone, so no notice is sent).
class CaisseServiceTest : public ComptaTest {
protected:
    void SetUp() override {
        ComptaTest::SetUp();
        seed();
        caisseCompte = treso->creerCompteDefaut();
        acteur.id = "admin";
        acteur.isAdmin = true;
        acteurConnecte = acteur;
        notices = std::make_unique<ventes::CaisseNotices>(*service, messaging);
        caisse = nouveauService();
    }
    void TearDown() override {
        autres.clear();
        caisse.reset();
        notices.reset();
        ComptaTest::TearDown();
    }
    std::unique_ptr<CaisseService> nouveauService() {
        return std::make_unique<CaisseService>(*service, *treso, *compta, *notices, [this] { return acteurConnecte; });
    }

    SessionCaisse ouvrir(double fond, const std::string& caissier = "caissier-1") {
        return caisse->ouvrirCaisse(caissier, "Awa Diallo", fond);
    }
    SessionCaisse fermer(double compte, std::optional<double> verse = std::nullopt,
                         std::optional<std::string> versementId = std::nullopt,
                         const std::string& caissier = "caissier-1") {
        const double reste = compte - verse.value_or(0);
        const auto report = reste > 0 ? std::optional(reste) : std::nullopt;
        return caisse->fermerCaisse(caissier, versementId, "admin", "Chef", report, compte, verse);
    }
    // A validated sale of that net total, dated now, by the cashier.
    Vente vente(const std::string& id, double net, std::vector<Paiement> paiements,
                const std::string& caissier = "caissier-1") {
        Vente v;
        v.id = id;
        v.reference = "TKT-" + id;
        v.date = DateTime::now();
        ventes::LigneVente l;
        l.id = "l-" + id;
        l.articleId = "a1";
        l.quantite = 1;
        l.prixUnitaireHT = net;
        v.lignes.push_back(l);
        v.paiements = std::move(paiements);
        v.createdBy = caissier;
        v.validatedBy = caissier;
        v.statut = ventes::StatutVente::payee;
        // Recording reads the sale as stored, as a validation left it.
        service->addVente(v);
        return v;
    }
    // Counts a stored sale in the cashier's open session as its validation
    // does: the sale's entry and its takings in one transaction.
    void compter(const Vente& v, const std::string& caissier = "caissier-1") {
        service->runInWriteTransaction([&] {
            compta->genererEcritureVente(*service->getVenteById(v.id));
            caisse->enregistrerVente(v, caissier);
        });
    }
    // Cancels a sale as its cancellation does: the takings leave the
    // sessions and the sale's entries are reversed in one transaction
    // (through that desk, the test's own by default).
    void annuler(const Vente& v, CaisseService* par = nullptr) {
        service->runInWriteTransaction([&] {
            (par ? *par : *caisse).annulerVente(v);
            for (const auto& e : ecritures())
                if (e.venteId == std::optional(v.id) && e.journalCode == "VT" && !e.id.ends_with("_annulation"))
                    compta->genererEcritureAnnulation(e.id, DateTime::now(), "Annulation de la vente " + v.reference);
        });
    }
    // The lines of the sale's entries, reversals left out.
    std::vector<std::string> ecrituresDeLaVente(const std::string& venteId) {
        std::vector<std::string> out;
        for (const auto& e : ecritures())
            if (e.venteId == std::optional(venteId) && !e.id.ends_with("_annulation"))
                for (const auto& l : lignes(e)) out.push_back(l);
        return out;
    }
    SessionCaisse stockee(const std::string& id) {
        for (const auto& s : service->getSessionsCaisse())
            if (s.id == id) return s;
        ADD_FAILURE() << "session " << id << " absente";
        return {};
    }
    // "type:montant:libelle" of the operations of an account, oldest first.
    std::vector<std::string> operations(const std::string& compteId) {
        auto ops = treso->getOperationsByCompte(compteId);
        std::stable_sort(ops.begin(), ops.end(),
                         [](const auto& a, const auto& b) { return a.createdAt.isBefore(b.createdAt); });
        std::vector<std::string> out;
        for (const auto& o : ops)
            out.push_back(std::string(o.type == TypeOperation::entree ? "+" : "-") + fmt(o.montant) + ":" + o.libelle);
        return out;
    }
    double solde(const std::string& compteId) { return treso->getCompteById(compteId)->soldeCourant; }
    void plusTard() { clock->advance(10min); }
    // The closings' entries: a float brought into a drawer posts its own
    // operation's entry, and a sale its own, which these leave out.
    std::vector<comptabilite::Ecriture> ecrituresDesClotures() {
        auto e = ecritures();
        std::erase_if(e, [](const comptabilite::Ecriture& x) {
            return x.operationTresorerieId.has_value() || x.venteId.has_value();
        });
        return e;
    }

    MessagingService messaging{MessagingService::Options{"http://127.0.0.1:1", "X", std::chrono::seconds(1)}};
    std::unique_ptr<ventes::CaisseNotices> notices;
    tresorerie::CompteTresorerie caisseCompte;
    users::User acteur;
    std::optional<users::User> acteurConnecte;
    std::unique_ptr<CaisseService> caisse;
    std::vector<std::unique_ptr<CaisseService>> autres;
};

TEST(CaisseTotauxPaiements, EachPaymentGoesToItsModeAndThePayerShareToNone) {
    struct Case {
        Paiement p;
        double ventesTotaux[5];  // especes, cb, cheques, virements, avoirs
    };
    const Case cases[] = {
        {paiement(TypePaiement::especes, 3000), {3000, 0, 0, 0, 0}},
        {paiement(TypePaiement::cb, 1500), {0, 1500, 0, 0, 0}},
        {paiement(TypePaiement::mobileMoney, 2000), {0, 2000, 0, 0, 0}},
        {paiement(TypePaiement::cheque, 700), {0, 0, 700, 0, 0}},
        {paiement(TypePaiement::virement, 900), {0, 0, 0, 900, 0}},
        {paiement(TypePaiement::avoir, 400), {0, 0, 0, 0, 400}},
        {paiement(TypePaiement::credit, 5000), {0, 0, 0, 0, 0}},
        {paiement(TypePaiement::avoir, 4000, "Tiers payant"), {0, 0, 0, 0, 0}},
        // Only the exact name marks the payer's share.
        {paiement(TypePaiement::avoir, 4000, "tiers payant"), {0, 0, 0, 0, 4000}},
        {paiement(TypePaiement::especes, 100, "Tiers payant"), {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Vente v;
        v.paiements = {c.p};
        const auto t = CaisseService::calculerTotauxPaiements(v);
        EXPECT_EQ((std::vector<double>{t.especes, t.cb, t.cheques, t.virements, t.avoirs}),
                  std::vector<double>(std::begin(c.ventesTotaux), std::end(c.ventesTotaux)))
            << c.p.montant << " " << c.p.nomMode.value_or("-");
    }
}

TEST_F(CaisseServiceTest, RecordedSalesAddTheirNetTotalAndTheirTakingsByMode) {
    const auto s = ouvrir(0);
    EXPECT_EQ(s.reference, "POS-15032026-AD-001");
    EXPECT_TRUE(operations(caisseCompte.id).empty());  // a float of 0 moves nothing
    plusTard();
    compter(vente("v1", 5000, {paiement(TypePaiement::especes, 3000), paiement(TypePaiement::mobileMoney, 2000)}));
    // Stored with its entry, as its validation does: the payer's share is
    // owed from the moment the sale stands.
    service->runInWriteTransaction([&] {
        compter(vente("v2", 10000, {paiement(TypePaiement::especes, 2000),
                                    paiement(TypePaiement::avoir, 8000, "Tiers payant")}));
    });
    const auto lu = stockee(s.id);
    EXPECT_EQ(lu.totalVentesTTC, 15000);  // the payer's share counts in the turnover
    EXPECT_EQ(lu.nombreVentes, 2);
    EXPECT_EQ(lu.totalEspeces, 5000);
    EXPECT_EQ(lu.totalCB, 2000);
    EXPECT_EQ(lu.totalAvoirs, 0);
    EXPECT_EQ(caisse->getSessionActuelle("caissier-1"), lu);

    EXPECT_EQ(refus([&] { caisse->enregistrerVente(vente("v3", 10, {}), "caissier-2"); }), "Aucune caisse ouverte");
}

// The desk under the sales service that validates at the counter, with the
// invoicing that books the settlements of a sale on a client's account.
class CaisseVentesTest : public CaisseServiceTest {
protected:
    void SetUp() override {
        CaisseServiceTest::SetUp();
        utilisateurs = std::make_unique<users::UserService>(users::UserService::Options{.database = service.get()});
        utilisateurs->setCurrentUser(acteur);
        fs = std::make_unique<facturation::FacturationService>(facturation::FacturationService::Options{
            .database = service.get(), .compta = compta.get(), .users = utilisateurs.get()});
        fs->initialize();
        emplacements = std::make_unique<EmplacementSessionService>(*service);
        reservation = std::make_unique<ventes::StockReservationService>(*service, ventes::parametresStockes(*service));
        ventesService = std::make_unique<ventes::VentesService>(*service, ventes::parametresStockes(*service),
                                                                *emplacements, *reservation);
        ventesService->setServicesAval({fs.get(), compta.get(), caisse.get()});
        ventesService->setActingUser([this] { return acteurConnecte; });
        service->addArticle(catalogue::Article{.id = "a1", .code = "A1", .nom = "Article", .tva = 0, .stockActuel = 10});
        service->updateStockForEmplacement("a1", "E1", 10);
        clients::Client c;
        c.id = "cli-1";
        c.code = "CLI_0001";
        c.nom = "Binta";
        service->addClientModel(c);
    }
    void TearDown() override {
        ventesService.reset();
        reservation.reset();
        emplacements.reset();
        fs.reset();
        utilisateurs.reset();
        CaisseServiceTest::TearDown();
    }
    // Validated at the counter by the cashier: a new sale, or the rest of one.
    Vente valider(Vente v) { return ventesService->validerVente(v, std::nullopt, "caissier-1", "Awa Diallo"); }

    std::unique_ptr<users::UserService> utilisateurs;
    std::unique_ptr<facturation::FacturationService> fs;
    std::unique_ptr<EmplacementSessionService> emplacements;
    std::unique_ptr<ventes::StockReservationService> reservation;
    std::unique_ptr<ventes::VentesService> ventesService;
};

TEST_F(CaisseVentesTest, TheRestOfASaleCountedBeforeAddsOnlyItsNewTakings) {
    const auto s = ouvrir(0);
    plusTard();
    // Sold on the client's account, 4 000 paid down in cash, the rest by card later.
    Vente v = ventesService->creerNouvelleVente("caissier-1", "Awa Diallo");
    v.lignes = {ventes::LigneVente{.id = "l1", .articleId = "a1", .articleNom = "Article", .quantite = 1,
                                   .prixUnitaireHT = 10000, .emplacementId = "E1"}};
    v.clientId = "cli-1";
    v.paiements = {paiement(TypePaiement::especes, 4000)};
    v = valider(v);
    plusTard();
    const auto reste = paiement(TypePaiement::cb, 6000);
    v.paiements.push_back(reste);
    v = valider(v);
    // A till's recording of the rest again, then with nothing new.
    caisse->enregistrerPaiementsAjoutes(v, {reste}, "caissier-1");
    caisse->enregistrerPaiementsAjoutes(v, {}, "caissier-1");
    const auto lu = stockee(s.id);
    EXPECT_EQ(lu.nombreVentes, 1);
    EXPECT_EQ(lu.totalVentesTTC, 10000);
    EXPECT_EQ(lu.totalEspeces, 4000);
    EXPECT_EQ(lu.totalCB, 6000);
    EXPECT_EQ(caisse->getSessionActuelle("caissier-1"), lu);
    EXPECT_EQ(refus([&] { caisse->enregistrerPaiementsAjoutes(v, {reste}, "caissier-2"); }), "Aucune caisse ouverte");
}

// The session's totals move only with what is stored: the figures a till
// sends are never read, and recording a sale again counts nothing.
TEST_F(CaisseServiceTest, RecordingCountsOnlyAStoredValidatedSaleOfTheSessionOnce) {
    const auto s = ouvrir(1000);
    plusTard();
    const Vente reelle = vente("v1", 5000, {paiement(TypePaiement::especes, 5000)});
    Vente envoyee = reelle;  // what a till claims: another amount, another payment
    envoyee.lignes[0].prixUnitaireHT = 1;
    envoyee.paiements = {paiement(TypePaiement::especes, -50000)};
    compter(envoyee);
    caisse->enregistrerVente(reelle, "caissier-1");  // recorded again
    auto lu = stockee(s.id);
    EXPECT_EQ(lu.nombreVentes, 1);
    EXPECT_DOUBLE_EQ(lu.totalVentesTTC, 5000);
    EXPECT_DOUBLE_EQ(lu.totalEspeces, 5000);
    EXPECT_EQ(service->getVenteById("v1")->sessionCaisseId, s.id);

    Vente inconnue = reelle;
    inconnue.id = "jamais-stockee";
    Vente brouillon = vente("v2", 800, {paiement(TypePaiement::especes, 800)});
    brouillon.statut = ventes::StatutVente::brouillon;
    service->updateVente(brouillon);
    Vente autreSession = vente("v3", 700, {paiement(TypePaiement::especes, 700)});
    autreSession.sessionCaisseId = "POS-autre";
    service->updateVente(autreSession);
    const Vente autreVendeur = vente("v4", 600, {paiement(TypePaiement::especes, 600)}, "caissier-2");
    Vente avantOuverture = vente("v6", 400, {paiement(TypePaiement::especes, 400)});
    avantOuverture.date = s.dateOuverture.subtract(std::chrono::seconds(1));
    service->updateVente(avantOuverture);
    Vente negatif = vente("v5", 100, {paiement(TypePaiement::especes, -100)});
    const struct {
        const char* nom;
        std::function<void()> f;
        std::string refus;
    } cas[] = {
        {"vente inconnue", [&] { caisse->enregistrerVente(inconnue, "caissier-1"); },
         "Vente introuvable : jamais-stockee"},
        {"brouillon", [&] { caisse->enregistrerVente(brouillon, "caissier-1"); }, "Cette vente n'est pas validée."},
        {"vente d'une autre session", [&] { caisse->enregistrerVente(autreSession, "caissier-1"); },
         "La vente TKT-v3 n'appartient pas à cette session de caisse."},
        {"vente d'un autre caissier", [&] { caisse->enregistrerVente(autreVendeur, "caissier-1"); },
         "La vente TKT-v4 n'appartient pas à cette session de caisse."},
        {"vente d'avant l'ouverture", [&] { caisse->enregistrerVente(avantOuverture, "caissier-1"); },
         "La vente TKT-v6 n'appartient pas à cette session de caisse."},
        {"montant négatif", [&] { caisse->enregistrerVente(negatif, "caissier-1"); }, "Montant de paiement invalide"},
        {"paiement inconnu",
         [&] { caisse->enregistrerPaiementsAjoutes(reelle, {paiement(TypePaiement::especes, 900)}, "caissier-1"); },
         "Paiement inconnu de la vente TKT-v1"},
        {"paiement négatif envoyé",
         [&] { caisse->enregistrerPaiementsAjoutes(reelle, {paiement(TypePaiement::especes, -900)}, "caissier-1"); },
         "Montant de paiement invalide"},
    };
    for (const auto& k : cas) {
        EXPECT_EQ(refus(k.f), k.refus) << k.nom;
        EXPECT_EQ(stockee(s.id), lu) << k.nom << ": the session is left as stored";
    }
}

TEST_F(CaisseServiceTest, ClosingShortBooksTheVarianceAndTheDepositInOneEntryAndTheFloatBroughtInItsOwn) {
    const auto banque = tresorerie::CompteTresorerie{.id = "bq-1", .numero = "BQ-001", .nom = "Banque",
                                                     .type = tresorerie::TypeCompte::banque};
    tavrin::testing::ouvrirCompteTresorerie(*service, *compta, banque);
    const auto s = ouvrir(50000);
    plusTard();
    compter(vente("v1", 100000, {paiement(TypePaiement::especes, 100000)}));
    plusTard();
    const auto f = fermer(149000, 100000, "bq-1");

    EXPECT_EQ(f.statut, StatutCaisse::fermee);
    EXPECT_EQ(f.ecartCaisse, -1000);
    EXPECT_EQ(f.montantReportANouveau, 49000);
    EXPECT_EQ(stockee(s.id), f);
    EXPECT_EQ(caisse->getSessionActuelle("caissier-1"), std::nullopt);
    const std::string ref = s.reference;
    EXPECT_EQ(operations(caisseCompte.id),
              (std::vector<std::string>{"+50000:Ouverture caisse POS — " + ref, "+99000:Clôture caisse POS — " + ref,
                                        "-100000:Versement caisse POS — " + ref}));
    EXPECT_EQ(operations("bq-1"), (std::vector<std::string>{"+100000:Versement caisse POS — " + ref}));
    EXPECT_EQ(solde(caisseCompte.id), 49000);
    EXPECT_EQ(solde("bq-1"), 100000);

    // Beside the sale's: the float brought into the drawer, and the
    // closing's in the OD journal; the closing's operations add none.
    auto e = ecritures();
    std::erase_if(e, [](const comptabilite::Ecriture& x) { return x.venteId.has_value(); });
    ASSERT_EQ(e.size(), 2u);
    const auto od = e[0].journalCode == "OD" ? e[0] : e[1];
    const auto fond = e[0].journalCode == "OD" ? e[1] : e[0];
    // The float is the owner's money put in the drawer, never income.
    EXPECT_EQ(lignes(fond), (std::vector<std::string>{"530000:50000:0", "108000:0:50000"}));
    EXPECT_EQ(lignes(od), (std::vector<std::string>{"658000:1000:0", "530000:0:1000", "512000:100000:0",
                                                      "530000:0:100000"}));
}

// A data folder as the previous release left it: a session opened in the
// morning whose float's operation was stored without an entry, and a cash
// sale in it. The start-up step books that float once, with the counterpart a
// new opening's float gets; the afternoon's closing books it no more.
TEST_F(CaisseServiceTest, TheStartUpStepBooksAnEarlierVersionsFloatOnceAndNoClosingBooksItAgain) {
    const auto soldeCompta = [&](const std::string& numero) {
        double solde = 0;
        for (const auto& e : ecritures())
            for (const auto& l : e.lignes)
                if (l.compteNumero == numero) solde += l.debit - l.credit;
        return solde;
    };
    // The entries beside the sale's own, which its validation made.
    const auto horsVente = [&] {
        auto e = ecritures();
        std::erase_if(e, [](const comptabilite::Ecriture& x) { return x.venteId.has_value(); });
        return e;
    };
    SessionCaisse matin;
    matin.id = "session-matin";
    matin.reference = "POS-MATIN";
    matin.caissierId = "caissier-1";
    matin.caissierNom = "Awa Diallo";
    matin.dateOuverture = DateTime::now();
    matin.fondCaisseInitial = 25000;
    matin.statut = StatutCaisse::ouverte;
    service->addSessionCaisse(matin);
    OperationTresorerie fond;
    fond.id = "opt-matin";
    fond.numero = "OPT-2026-000001";
    fond.type = TypeOperation::entree;
    fond.categorie = tresorerie::CategorieOperation::autreEntree;
    fond.compteId = caisseCompte.id;
    fond.compteNom = caisseCompte.nom;
    fond.dateOperation = matin.dateOuverture;
    fond.montant = 25000;
    fond.libelle = "Ouverture caisse POS — POS-MATIN";
    fond.reference = "POS-MATIN";
    fond.statut = tresorerie::StatutOperation::validee;
    fond.createdBy = "caissier-1";
    fond.createdByName = "Awa Diallo";
    fond.createdAt = matin.dateOuverture;
    fond.updatedAt = matin.dateOuverture;
    treso->addOperation(fond, {.sansEcriture = true});
    plusTard();
    compter(vente("v1", 100000, {paiement(TypePaiement::especes, 100000)}));

    // Opened by this version: every figure as it was.
    EXPECT_EQ(solde(caisseCompte.id), 25000);
    EXPECT_TRUE(horsVente().empty());
    EXPECT_EQ(stockee("session-matin").totalEspeces, 100000);

    EXPECT_EQ(caisse->mettreLesLivresANiveau().ecritures, 1);
    EXPECT_EQ(soldeCompta("530000"), 125000) << "the cash account's chart account follows the drawer";
    EXPECT_EQ(solde(caisseCompte.id), 25000) << "the balance had it already";
    ASSERT_EQ(horsVente().size(), 1u);
    const auto ancien = horsVente()[0];
    EXPECT_EQ(ancien.operationTresorerieId, std::optional<std::string>("opt-matin"));

    // A float opened now by another cashier: the same counterpart.
    plusTard();
    ouvrir(10000, "caissier-2");
    std::optional<comptabilite::Ecriture> nouveau;
    for (const auto& e : horsVente())
        if (e.id != ancien.id) nouveau = e;
    ASSERT_TRUE(nouveau);
    const auto contrepartie = [](const comptabilite::Ecriture& e) {
        for (const auto& l : e.lignes)
            if (l.compteNumero != "530000") return l.compteNumero;
        return std::string();
    };
    EXPECT_EQ(contrepartie(ancien), contrepartie(*nouveau));
    EXPECT_FALSE(contrepartie(ancien).empty());

    // Once per data folder, and the closing books no float again.
    EXPECT_EQ(nouveauService()->mettreLesLivresANiveau().ecritures, 0);
    plusTard();
    fermer(125000);
    EXPECT_EQ(ecrituresDesClotures().size(), 0u) << "counted as expected: no variance to book";
    EXPECT_EQ(horsVente().size(), 2u);
    EXPECT_EQ(solde(caisseCompte.id), 135000) << "25 000 + 100 000 of takings + the second float of 10 000";
    // The books hold the takings and both floats, each once.
    EXPECT_EQ(soldeCompta("530000"), 135000);
}

TEST_F(CaisseServiceTest, CountedCashEqualToTheFloatMovesNothingAtClosing) {
    ouvrir(50000);
    caisse->enregistrerVente(vente("v1", 20000, {paiement(TypePaiement::cb, 20000)}), "caissier-1");
    plusTard();
    const auto f = fermer(50000);
    EXPECT_EQ(f.ecartCaisse, 0);
    EXPECT_EQ(operations(caisseCompte.id).size(), 1u);  // the opening's only
    EXPECT_TRUE(ecrituresDesClotures().empty());
}

TEST_F(CaisseServiceTest, TheCashAccountHoldsWhatTheDrawerHoldsAcrossSessions) {
    ouvrir(50000);
    EXPECT_EQ(solde(caisseCompte.id), 50000);
    plusTard();
    compter(vente("v1", 100000, {paiement(TypePaiement::especes, 100000)}));
    plusTard();
    fermer(150000);
    EXPECT_EQ(solde(caisseCompte.id), 150000);
    plusTard();

    // The next float comes from what the drawer kept: it is not counted again.
    ouvrir(150000);
    EXPECT_EQ(solde(caisseCompte.id), 150000);
    plusTard();
    compter(vente("v2", 10000, {paiement(TypePaiement::especes, 10000)}));
    plusTard();
    fermer(160000);
    EXPECT_EQ(solde(caisseCompte.id), 160000);
    plusTard();

    // A smaller float: the rest left the drawer; a larger one: the extra came in.
    ouvrir(100000);
    EXPECT_EQ(solde(caisseCompte.id), 100000);
    plusTard();
    fermer(100000);
    plusTard();
    ouvrir(120000, "caissier-2");
    EXPECT_EQ(solde(caisseCompte.id), 120000);
}

TEST_F(CaisseServiceTest, ASecondOpeningOfTheSameCashierIsRefusedAndOthersMayOpen) {
    const auto first = ouvrir(1000);
    EXPECT_EQ(refus([&] { ouvrir(2000); }),
              "Vous avez déjà une session de caisse ouverte (" + first.reference + ")");
    EXPECT_EQ(service->getSessionsCaisse().size(), 1u);
    const auto other = ouvrir(0, "caissier-2");
    EXPECT_EQ(other.reference, "POS-15032026-AD-002");  // the refusal gave its number back
    EXPECT_EQ(service->getSessionsCaisse().size(), 2u);
}

TEST_F(CaisseServiceTest, ACancellationLowersTheSessionItWasSoldInFlooredAtZero) {
    const auto s = ouvrir(50000);
    plusTard();
    const Vente v1 = vente("v1", 10000, {paiement(TypePaiement::especes, 10000)});
    caisse->enregistrerVente(v1, "caissier-1");
    plusTard();
    fermer(60000);
    ASSERT_EQ(stockee(s.id).ecartCaisse, 0);
    plusTard();
    const auto suivante = ouvrir(60000);

    // The closed session's count was right: the cash handed back now leaves
    // the drawer open now, not that session's variance.
    annuler(v1);
    auto lu = stockee(s.id);
    EXPECT_EQ(lu.totalEspeces, 0);
    EXPECT_EQ(lu.totalVentesTTC, 0);
    EXPECT_EQ(lu.nombreVentes, 0);
    EXPECT_EQ(lu.ecartCaisse, 0);
    EXPECT_EQ(stockee(suivante.id).totalEspeces, -10000);

    // More than the session holds: every total stops at 0, and no more cash leaves.
    annuler(v1.copyWith({.paiements = std::vector<Paiement>{paiement(TypePaiement::especes, 20000)}}));
    lu = stockee(s.id);
    EXPECT_EQ(lu.totalEspeces, 0);
    EXPECT_EQ(lu.totalVentesTTC, 0);
    EXPECT_EQ(lu.nombreVentes, 0);
    EXPECT_EQ(lu.ecartCaisse, 0);
    const auto courante = caisse->getSessionActuelle("caissier-1");
    ASSERT_TRUE(courante);
    EXPECT_EQ(courante->totalVentesTTC, 0);
    EXPECT_EQ(courante->totalEspeces, -10000);
    EXPECT_EQ(courante->id, suivante.id);

    // A sale of nobody's session changes nothing.
    annuler(vente("v9", 500, {paiement(TypePaiement::especes, 500)}, "inconnu"));
}

TEST_F(CaisseServiceTest, RecordingStartsFromTheStoredRowNotTheCachedCopy) {
    const auto s = ouvrir(0);
    const Vente v1 = vente("v1", 4000, {paiement(TypePaiement::especes, 4000)});
    caisse->enregistrerVente(v1, "caissier-1");
    // The cash state screen of another service cancels v1 meanwhile.
    autres.push_back(nouveauService());
    annuler(v1, autres.back().get());
    caisse->enregistrerVente(vente("v2", 1000, {paiement(TypePaiement::cb, 1000)}), "caissier-1");
    const auto lu = stockee(s.id);
    EXPECT_EQ(lu.totalVentesTTC, 1000);
    EXPECT_EQ(lu.totalEspeces, 0);
    EXPECT_EQ(lu.totalCB, 1000);
    EXPECT_EQ(lu.nombreVentes, 1);

    // Closed elsewhere: the cached open copy records nothing.
    autres.back()->fermerCaisse("caissier-1", std::nullopt, "admin", "Chef", std::nullopt, 0);
    EXPECT_EQ(refus([&] { caisse->enregistrerVente(vente("v3", 10, {}), "caissier-1"); }), "Aucune caisse ouverte");
    EXPECT_EQ(stockee(s.id).nombreVentes, 1);
    // Reopened elsewhere: the sale goes to the session open now.
    plusTard();
    const auto suivante = autres.back()->ouvrirCaisse("caissier-1", "Awa Diallo", 0);
    caisse->enregistrerVente(vente("v4", 300, {paiement(TypePaiement::cheque, 300)}), "caissier-1");
    EXPECT_EQ(stockee(s.id).nombreVentes, 1);
    EXPECT_EQ(stockee(suivante.id).totalCheques, 300);
    EXPECT_EQ(caisse->getSessionActuelle("caissier-1")->id, suivante.id);
}

// A sale stored validated without its entry enters the drawer with the
// entry that books it, in one transaction: once, however often it is
// recorded; a sale already booked is not booked again.
TEST_F(CaisseServiceTest, RecordingASaleStoredWithoutItsEntryBooksItOnceWithItsTakings) {
    const auto s = ouvrir(0);
    plusTard();
    const Vente v1 = vente("v1", 5000, {paiement(TypePaiement::especes, 3000), paiement(TypePaiement::cb, 2000)});
    caisse->enregistrerVente(v1, "caissier-1");
    caisse->enregistrerVente(v1, "caissier-1");
    EXPECT_EQ(ecrituresDeLaVente("v1"), (std::vector<std::string>{"530000:3000:0", "512000:2000:0", "707000:0:5000"}));
    compter(vente("v2", 700, {paiement(TypePaiement::especes, 700)}));
    EXPECT_EQ(ecrituresDeLaVente("v2"), (std::vector<std::string>{"530000:700:0", "707000:0:700"}));
    EXPECT_EQ(stockee(s.id).totalEspeces, 3700);
}

TEST_F(CaisseServiceTest, ADepositToAnUnknownAccountIsRefusedBeforeAnythingIsStored) {
    const auto s = ouvrir(50000);
    plusTard();
    EXPECT_EQ(refus([&] { fermer(60000, 10000, "compte-absent"); }), "Compte de versement introuvable");
    EXPECT_EQ(stockee(s.id).statut, StatutCaisse::ouverte);
    EXPECT_EQ(operations(caisseCompte.id).size(), 1u);
    EXPECT_TRUE(ecrituresDesClotures().empty());
    EXPECT_EQ(fermer(60000).statut, StatutCaisse::fermee);
}

// A float, a count, a deposit and what is carried over are money in a
// drawer: none is stored unless finite, of 0 or more, and within the count.
TEST_F(CaisseServiceTest, FloatsCountsAndDepositsAreRefusedUnlessAmountsWithinTheCount) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const auto fermerAvec = [&](double compte, std::optional<double> verse, std::optional<double> report) {
        return [=, this] {
            caisse->fermerCaisse("caissier-1", std::string(caisseCompte.id), "admin", "Chef", report, compte, verse);
        };
    };
    const std::vector<std::tuple<const char*, std::function<void()>, const char*>> ouvertures = {
        {"fond négatif", [&] { ouvrir(-50000); }, "Montant invalide"},
        {"fond NaN", [&] { ouvrir(nan); }, "Montant invalide"},
        {"fond infini", [&] { ouvrir(inf); }, "Montant invalide"},
    };
    for (const auto& [nom, f, raison] : ouvertures) {
        SCOPED_TRACE(nom);
        EXPECT_EQ(refus(f), raison);
    }
    EXPECT_TRUE(service->getSessionsCaisse().empty());
    EXPECT_TRUE(operations(caisseCompte.id).empty());

    const auto s = ouvrir(10000);
    const std::vector<std::tuple<const char*, std::function<void()>, const char*>> fermetures = {
        {"compté négatif", fermerAvec(-80000, std::nullopt, std::nullopt), "Montant invalide"},
        {"compté NaN", fermerAvec(nan, std::nullopt, std::nullopt), "Montant invalide"},
        {"compté infini", fermerAvec(inf, std::nullopt, std::nullopt), "Montant invalide"},
        {"versement négatif", fermerAvec(5000, -1, std::nullopt), "Montant invalide"},
        {"versement au-delà du compté", fermerAvec(5000, 1e9, std::nullopt), "Ne peut pas dépasser le montant compté"},
        {"report au-delà du compté", fermerAvec(5000, std::nullopt, 1e9), "Ne peut pas dépasser le montant compté"},
        {"versement et report au-delà du compté", fermerAvec(5000, 3000, 3000),
         "Ne peut pas dépasser le montant compté"},
    };
    for (const auto& [nom, f, raison] : fermetures) {
        SCOPED_TRACE(nom);
        EXPECT_EQ(refus(f), raison);
        EXPECT_EQ(stockee(s.id).statut, StatutCaisse::ouverte);
        EXPECT_EQ(operations(caisseCompte.id).size(), 1u);
        EXPECT_TRUE(ecrituresDesClotures().empty());
    }
    EXPECT_EQ(fermer(10000).statut, StatutCaisse::fermee);
}

TEST_F(CaisseServiceTest, OpeningAndClosingNeedTheirRightsAndAClosingNamesItsCashier) {
    users::User caissier;
    caissier.id = "caissier-1";
    const auto refuse = "Vous n'avez pas la permission d'effectuer cette action";

    acteurConnecte = std::nullopt;  // nobody logged in
    EXPECT_EQ(refus([&] { ouvrir(0); }), refuse);
    acteurConnecte = caissier;
    EXPECT_EQ(refus([&] { ouvrir(0); }), refuse);
    EXPECT_TRUE(service->getSessionsCaisse().empty());

    caissier.directPermissions.set("pos", {"caisse_ouvrir"});
    acteurConnecte = caissier;
    ouvrir(0);
    EXPECT_EQ(refus([&] { fermer(0); }), refuse);
    acteurConnecte = std::nullopt;
    EXPECT_EQ(refus([&] { fermer(0); }), refuse);

    caissier.directPermissions.set("pos", {"caisse_fermer"});
    acteurConnecte = caissier;
    // Never "any open session": the cashier must be named.
    EXPECT_EQ(refus([&] { fermer(0, std::nullopt, std::nullopt, ""); }), "Aucune caisse ouverte à fermer");
    EXPECT_EQ(refus([&] { fermer(0, std::nullopt, std::nullopt, "caissier-2"); }), "Aucune caisse ouverte à fermer");
    EXPECT_EQ(fermer(0).statut, StatutCaisse::fermee);
}

TEST_F(CaisseServiceTest, HistoryListsTheNewestFirstWithOrWithoutARange) {
    const auto a = ouvrir(0);
    fermer(0);
    clock->advance(24h);
    const auto b = ouvrir(0);
    const auto ids = [](const std::vector<SessionCaisse>& v) {
        std::vector<std::string> out;
        for (const auto& s : v) out.push_back(s.id);
        return out;
    };
    EXPECT_EQ(ids(caisse->getHistorique()), (std::vector<std::string>{b.id, a.id}));
    EXPECT_EQ(ids(caisse->getHistorique(DateTime::now().add(-1h))), (std::vector<std::string>{b.id}));
    EXPECT_EQ(ids(caisse->getHistorique(a.dateOuverture, a.dateOuverture.add(1h))), (std::vector<std::string>{a.id}));
}


// A till in client mode: no database of its own, the real data repository
// over the LAN client connection to the server machine's real LAN server.
struct PosteCaisseClient : tavrin::testing::LanClientMachineInTempDir<> {
    PosteCaisseClient(const std::string& url, const std::pair<std::string, std::string>& credential,
                      std::function<std::optional<users::User>()> acteur)
        : LanClientMachineInTempDir(url, credential) {
        caisse = std::make_unique<CaisseService>(db, treso, compta, notices, std::move(acteur));
    }
    comptabilite::ComptabiliteService compta{db};
    tresorerie::TresorerieService treso{db, compta};
    MessagingService messaging{MessagingService::Options{"http://127.0.0.1:1", "X", std::chrono::seconds(1)}};
    ventes::CaisseNotices notices{db, messaging};
    std::unique_ptr<CaisseService> caisse;
};

class CaisseLanTest : public CaisseServiceTest {
protected:
    void SetUp() override {
        CaisseServiceTest::SetUp();
        ventes::registerVentesLanOperations(LanOperationRegistry::instance());
        // The till's opening and closing record their cash moves through the treasury's operations.
        tresorerie::registerTresorerieLanOperations(LanOperationRegistry::instance());
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        ASSERT_TRUE(server->start(false));
        till = std::make_unique<PosteCaisseClient>("http://127.0.0.1:" + std::to_string(server->port()),
                                             server->localCredential(), [this] { return acteurConnecte; });
        ASSERT_TRUE(till->connected);
    }
    void TearDown() override {
        till.reset();
        server.reset();
        CaisseServiceTest::TearDown();
    }
    std::unique_ptr<EmbeddedCouchServer> server;
    std::unique_ptr<PosteCaisseClient> till;
};

TEST_F(CaisseLanTest, AClientTillOpensRecordsAndClosesOnTheServer) {
    EXPECT_EQ(service->generateSessionCaisseReference("Jean Kaba"), "POS-15032026-JK-001");
    const auto s = till->caisse->ouvrirCaisse("caissier-1", "Awa Diallo", 50000);
    EXPECT_EQ(s.reference, "POS-15032026-AD-002");  // the server's counter
    EXPECT_EQ(stockee(s.id).statut, StatutCaisse::ouverte);
    EXPECT_EQ(refus([&] { till->caisse->ouvrirCaisse("caissier-1", "Awa Diallo", 0); }),
              "Vous avez déjà une session de caisse ouverte (" + s.reference + ")");
    plusTard();
    till->caisse->enregistrerVente(vente("v1", 100000, {paiement(TypePaiement::especes, 100000)}), "caissier-1");
    plusTard();
    const auto f = till->caisse->fermerCaisse("caissier-1", std::nullopt, "admin", "Chef", 149000, 149000);
    EXPECT_EQ(f.ecartCaisse, -1000);
    const auto lu = stockee(s.id);
    EXPECT_EQ(lu.statut, StatutCaisse::fermee);
    EXPECT_EQ(lu.totalEspeces, 100000);
    EXPECT_EQ(operations(caisseCompte.id),
              (std::vector<std::string>{"+50000:Ouverture caisse POS — " + s.reference,
                                        "+99000:Clôture caisse POS — " + s.reference}));
    EXPECT_EQ(solde(caisseCompte.id), 149000);
    const auto e = ecrituresDesClotures();
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(lignes(e[0]), (std::vector<std::string>{"658000:1000:0", "530000:0:1000"}));
    // The sale stored without its entry was booked by the server with its takings.
    EXPECT_EQ(ecrituresDeLaVente("v1"), (std::vector<std::string>{"530000:100000:0", "707000:0:100000"}));
}

// The closing screen of a client till closes the session it shows, by its
// id: closed and opened again elsewhere meanwhile, the new session is not
// closed with the count made for the old one.
TEST_F(CaisseLanTest, AClientTillClosesTheSessionItShowsNeverOneOpenedSince) {
    const auto montree = till->caisse->ouvrirCaisse("caissier-1", "Awa Diallo", 0);
    plusTard();
    fermer(0);
    plusTard();
    const auto suivante = ouvrir(0);
    EXPECT_EQ(refus([&] {
                  till->caisse->fermerCaisse("caissier-1", std::nullopt, "admin", "Chef", std::nullopt, 5000,
                                             std::nullopt, std::nullopt, montree.id);
              }),
              "Cette caisse est déjà clôturée");
    EXPECT_EQ(stockee(suivante.id).statut, StatutCaisse::ouverte);
    EXPECT_EQ(stockee(montree.id).fondCaisseFinal, 0);
    // A till that names no session closes its cashier's open one.
    EXPECT_EQ(till->caisse->fermerCaisse("caissier-1", std::nullopt, "admin", "Chef", std::nullopt, 0).id, suivante.id);
    EXPECT_EQ(stockee(suivante.id).statut, StatutCaisse::fermee);
}

// On the server machine a closing's entry, closing operation and deposit
// each stand or wait alone: a store refusing one leaves the others and the
// closed session whole, the deposit never leaves the drawer without reaching
// its account, and a step that waits is made again once the store takes it.
// A store that refuses every entry, the kept ones too, refuses the closing
// whole: nothing of it would say what the books lack.
TEST_F(CaisseServiceTest, AClosingsStepsFailAloneAndTheDepositsTwoLegsTogether) {
    tavrin::testing::ouvrirCompteTresorerie(
        *service, *compta, tresorerie::CompteTresorerie{.id = "bq-1", .numero = "BQ-001", .nom = "Banque",
        .type = tresorerie::TypeCompte::banque});
    struct Cas {
        const char* refus;  // the table and the rows it refuses
        std::vector<std::string> caisse, banque;
        std::size_t ecritures;
    };
    const std::string ops = quoteIdentifier(OperationTresorerieIsar::schema().name());
    const std::string ecr = quoteIdentifier(EcritureIsar::schema().name());
    const Cas cas[] = {
        {"banque", {"+50000:Ouverture", "+99000:Clôture"}, {}, 1},
        // Opened with the 49 000 the first closing left in the drawer: only the rest moves.
        {"ecriture", {}, {}, 0},
    };
    int tour = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.refus);
        const std::string caissier = "caissier-" + std::to_string(++tour);
        const auto avant = ecrituresDesClotures().size();
        const auto s = ouvrir(50000, caissier);
        plusTard();
        compter(vente("v" + caissier, 100000, {paiement(TypePaiement::especes, 100000)}, caissier), caissier);
        service->isar().withWriteConnection([&](SqliteConnection& sql) {
            sql.exec(std::string(c.refus) == "banque"
                         ? "CREATE TRIGGER refusEtape BEFORE INSERT ON " + ops +
                               " WHEN NEW.\"compteId\" = 'bq-1' BEGIN SELECT RAISE(ABORT, 'disque plein'); END;"
                         : "CREATE TRIGGER refusEtape BEFORE INSERT ON " + ecr +
                               " BEGIN SELECT RAISE(ABORT, 'disque plein'); END;");
        });
        const double soldeBanque = solde("bq-1");
        if (std::string(c.refus) == "ecriture") {
            EXPECT_THROW(fermer(149000, 100000, "bq-1", caissier), std::runtime_error);
            service->isar().withWriteConnection([&](SqliteConnection& sql) { sql.exec("DROP TRIGGER refusEtape"); });
            EXPECT_EQ(stockee(s.id).statut, StatutCaisse::ouverte);
            for (const auto& compte : {caisseCompte.id, std::string("bq-1")})
                for (const auto& o : operations(compte))
                    EXPECT_FALSE(o.ends_with(s.reference) && o.find("Ouverture") == std::string::npos) << o;
            EXPECT_EQ(solde("bq-1"), soldeBanque);
            continue;
        }
        const auto f = fermer(149000, 100000, "bq-1", caissier);
        service->isar().withWriteConnection([&](SqliteConnection& sql) { sql.exec("DROP TRIGGER refusEtape"); });
        EXPECT_EQ(stockee(s.id).statut, StatutCaisse::fermee);
        EXPECT_EQ(f.montantVerse, 100000);
        std::vector<std::string> duCaissier, enBanque;
        for (const auto& o : operations(caisseCompte.id))
            if (o.ends_with(s.reference)) duCaissier.push_back(o.substr(0, o.find(" caisse POS")));
        for (const auto& o : operations("bq-1"))
            if (o.ends_with(s.reference)) enBanque.push_back(o.substr(0, o.find(" caisse POS")));
        EXPECT_EQ(duCaissier, c.caisse);
        EXPECT_EQ(enBanque, c.banque);
        EXPECT_EQ(solde("bq-1") - soldeBanque, c.banque.empty() ? 0 : 100000);
        auto postees = ecrituresDesClotures();
        std::erase_if(postees, [](const comptabilite::Ecriture& e) { return e.id.starts_with("ecr_attente_"); });
        EXPECT_EQ(postees.size() - avant, c.ecritures);
        if (std::string(c.refus) == "banque") {
            // The deposit waits, named, and is made once the bank takes it.
            EXPECT_TRUE(service->getEcritureById(comptabilite::ComptabiliteService::idEnAttente(
                CaisseService::kNatureVersementCaisse, s.id)));
            EXPECT_EQ(compta->posterEcrituresEnAttente(), 1);
            EXPECT_EQ(solde("bq-1") - soldeBanque, 100000);
            EXPECT_EQ(compta->posterEcrituresEnAttente(), 0);
        }
    }
}

// The messaging gateway on loopback: records the text of every send.
class CaisseGatewayStandIn {
public:
    CaisseGatewayStandIn() {
        server_.Post(R"(/.*)", [this](const httplib::Request& req, httplib::Response& res) {
            const Json body = Json::parse(req.body);
            std::lock_guard lock(mutex_);
            textes_.push_back(req.path + " " + body.value("sms", body.value("contenu", std::string())));
            res.status = req.path == MessagingService::kNotificationPath ? 201 : 200;
            res.set_content("{}", "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~CaisseGatewayStandIn() {
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<std::string> textes() {
        std::lock_guard lock(mutex_);
        return textes_;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::string> textes_;
};

TEST_F(CaisseServiceTest, OpeningAndClosingNotifyTheAdministratorsInTheBackground) {
    CaisseGatewayStandIn gateway;
    MessagingService enLigne{MessagingService::Options{gateway.url(), "Boutique", std::chrono::seconds(10)}};
    ventes::CaisseNotices envois(*service, enLigne);
    CaisseService avecEnvois(*service, *treso, *compta, envois, [this] { return acteurConnecte; });
    users::User admin;
    admin.id = "admin-1";
    admin.username = "admin-1";
    admin.isAdmin = true;
    admin.phone = "061234567";
    service->addUser(admin);

    const auto s = avecEnvois.ouvrirCaisse("caissier-1", "Awa Diallo", 50000);
    envois.attendre();
    auto textes = gateway.textes();
    ASSERT_EQ(textes.size(), 3u);  // WhatsApp, SMS and phone notification
    for (const auto& t : textes) EXPECT_NE(t.find("*CAISSE - OUVERTURE*"), std::string::npos) << t;
    for (const auto& t : textes) EXPECT_NE(t.find(s.reference), std::string::npos) << t;

    avecEnvois.fermerCaisse("caissier-1", std::nullopt, "admin", "Chef", std::nullopt, 50000);
    envois.attendre();
    textes = gateway.textes();
    ASSERT_EQ(textes.size(), 6u);
    for (std::size_t i = 3; i < 6; ++i)
        EXPECT_NE(textes[i].find("*CAISSE - FERMETURE*"), std::string::npos) << textes[i];
}

}  // namespace
}  // namespace tavrin::testing

namespace tavrin::testing {
namespace {

// A till's closing whose every answer is lost at the first press: the
// cashier's second press, with the note corrected, meets the closing the
// server made under the same key. It is told the correction was not applied;
// one closing operation, one entry, one notice, the first note kept.
TEST_F(CaisseLanTest, APressAfterLostAnswersClosesOnceAndNotifiesOnce) {
    CaisseGatewayStandIn gateway;
    MessagingService enLigne{MessagingService::Options{gateway.url(), "Boutique", std::chrono::seconds(10)}};
    users::User admin;
    admin.id = "admin-1";
    admin.username = "admin-1";
    admin.isAdmin = true;
    admin.phone = "061234567";
    service->addUser(admin);
    LanLossyProxy proxy(server->port());
    PosteCaisseClient poste(proxy.url(), server->localCredential(), [this] { return acteurConnecte; });
    ASSERT_TRUE(poste.connected);
    ventes::CaisseNotices envois(poste.db, enLigne);
    CaisseService caisseDuPoste(poste.db, poste.treso, poste.compta, envois, [this] { return acteurConnecte; });

    LanActionEnAttente ouverture;
    proxy.loseAnswers({1, 2, 3, 4, 5, 6, 7, 8}, "/_operation/caisse.ouvrir");
    const auto ouvrir = [&] {
        ouverture.executer({"caissier-1", "50000"}, [&] { caisseDuPoste.ouvrirCaisse("caissier-1", "Awa Diallo", 50000); });
    };
    EXPECT_ANY_THROW(ouvrir());
    proxy.loseAnswers({});
    ouvrir();
    envois.attendre();
    EXPECT_EQ(gateway.textes().size(), 3u) << "one opening notice";
    EXPECT_EQ(service->getSessionsCaisse().size(), 1u);

    plusTard();
    LanActionEnAttente cloture;
    proxy.loseAnswers({1, 2, 3, 4, 5, 6, 7, 8}, "/_operation/caisse.fermer");
    // The retry comes after the cashier corrected the closing's note: the
    // same closing, which the server already made.
    const auto fermer = [&](const std::string& note) {
        cloture.executer({"caissier-1", "149000", note}, [&] {
            caisseDuPoste.fermerCaisse("caissier-1", std::nullopt, "admin", "Chef", 149000, 149000, std::nullopt,
                                       note);
        });
    };
    EXPECT_ANY_THROW(fermer("Ecart"));
    EXPECT_GE(proxy.lostSoFar(), 1);
    proxy.loseAnswers({});
    EXPECT_THROW(fermer("Ecart de 500 rendu"), LanOperationAppliedOtherwise);
    envois.attendre();
    EXPECT_EQ(service->getSessionsCaisse().at(0).noteFermeture, std::optional<std::string>("Ecart"));
    // The action is over: a press after it is a new closing, of a session
    // that is closed now.
    EXPECT_THROW(fermer("Ecart de 500 rendu"), ventes::VenteRefusee);
    envois.attendre();
    const auto textes = gateway.textes();
    ASSERT_EQ(textes.size(), 6u) << "one closing notice";
    for (std::size_t i = 3; i < 6; ++i) EXPECT_NE(textes[i].find("*CAISSE - FERMETURE*"), std::string::npos);
    const auto s = service->getSessionsCaisse().at(0);
    EXPECT_EQ(s.statut, StatutCaisse::fermee);
    EXPECT_EQ(operations(caisseCompte.id),
              (std::vector<std::string>{"+50000:Ouverture caisse POS — " + s.reference,
                                        "+99000:Clôture caisse POS — " + s.reference}));
    EXPECT_EQ(ecrituresDesClotures().size(), 1u);
}

}  // namespace
}  // namespace tavrin::testing
