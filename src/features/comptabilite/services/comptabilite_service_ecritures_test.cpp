// The automatic entries: sales, cash closings, invoices, settlements,
// treasury operations and stock movements, on the default chart of a fresh
// installation unless a case changes it.
#include <functional>
#include <map>
#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

#include "comptabilite_fixture.h"
#include "features/comptabilite/services/controle_des_livres.h"
#include "core/currency/app_constants.h"
#include "core/currency/montant.h"
#include "features/facturation/models/facture.h"
#include "features/facturation/models/reglement.h"
#include "features/stocks/models/mouvement_stock.h"
#include "features/stocks/services/stock_ecriture.h"
#include "features/ventes/models/session_caisse.h"
#include "features/ventes/models/vente.h"
#include "stock_entered.h"

namespace tavrin::comptabilite {
namespace {

using testing::ComptaTest;
using Lignes = std::vector<std::string>;

class EcrituresAutoTest : public ComptaTest {
protected:
    void SetUp() override {
        ComptaTest::SetUp();
        seed();
    }
    void TearDown() override {
        ComptaTest::TearDown();
        AppConstants::resetToDefaults();
    }
    // The one entry posted by post, or a failure when none or several were.
    Ecriture seule(const std::function<void()>& post) {
        std::set<std::string> ids;
        for (const auto& e : ecritures()) ids.insert(e.id);
        post();
        const auto after = ecritures();
        const auto before = ids.size();
        EXPECT_EQ(after.size(), before + 1);
        for (const auto& e : after)
            if (!ids.contains(e.id)) return e;
        return Ecriture{};
    }
    void article(const std::string& id, const std::string& compte) {
        service->addArticle(catalogue::Article{.id = id, .code = id, .nom = id, .compteVenteId = compte});
    }
    // Each document is stored with its entry in one write, as the road that
    // makes it stores it: what it says a party owes is booked at its commit.
    void posterVente(const ventes::Vente& v) {
        service->runInWriteTransaction([&] {
            service->addVente(v);
            // What a client's sale leaves to pay is owed on the client's account.
            if (v.clientId && v.resteAPayer() > 0.005)
                service->enregistrerMouvement(clients::MouvementCompteClient::nouveau(
                    {.clientId = *v.clientId, .type = clients::TypeMouvementCompte::debit, .montant = v.resteAPayer(),
                     .origine = clients::OrigineM::vente, .referenceId = v.id}));
            compta->genererEcritureVente(v);
        });
    }
    void posterFacture(const facturation::Facture& f) {
        service->runInWriteTransaction([&] {
            service->addFacture(f);
            compta->genererEcritureFacture(f);
        });
    }
    void posterReglement(const facturation::Reglement& r) {
        service->runInWriteTransaction([&] {
            service->addReglement(r);
            compta->genererEcritureReglement(r);
        });
    }
    void posterOperation(const tresorerie::OperationTresorerie& o) {
        service->runInWriteTransaction([&] {
            service->addOperationTresorerie(o);
            compta->genererEcritureOperation(o);
        });
    }
};

ventes::LigneVente ligne(const std::string& article, double montant, double tva) {
    return ventes::LigneVente{.id = article, .articleId = article, .quantite = 1, .prixUnitaireHT = montant, .tva = tva};
}

ventes::Vente vente(std::vector<ventes::LigneVente> lignes) {
    return ventes::Vente{.id = "v-1", .reference = "T-001", .date = DateTime::local(2026, 3, 10, 9, 30),
                         .lignes = std::move(lignes), .statut = ventes::StatutVente::payee,
                         .createdBy = "u1", .createdByName = "Awa"};
}

// --- sales ----------------------------------------------------------------------------------

TEST_F(EcrituresAutoTest, SalesBalanceWithVatIncludedPricesDiscountsAndPayers) {
    struct Case {
        const char* name;
        std::function<void()> prepare;
        ventes::Vente vente;
        Lignes attendu;
    };
    auto pourClient = vente({ligne("a-18", 11800, 18), ligne("a-706", 5000, 0)});
    pourClient.remiseGlobale = 10;
    pourClient.clientId = "cl-1";
    pourClient.clientNom = "Dupont";
    auto couverte = vente({ligne("x", 10000, 0)});
    couverte.tiersPayantId = "tp-1";
    couverte.paiements = {{.id = "p1", .type = ventes::TypePaiement::avoir, .nomMode = "Tiers payant", .montant = 8000},
                          {.id = "p2", .type = ventes::TypePaiement::especes, .montant = 2000}};
    auto clientSur411 = vente({ligne("x", 700, 0)});
    clientSur411.clientId = "cl-2";
    const Case cases[] = {
        {"two lines without VAT, no client", [] {}, vente({ligne("a", 1000, 0), ligne("b", 500, 0)}),
         {"530000:1500:0", "707000:0:1500"}},
        {"18 % and 0 %, 10 % off, for a client",
         [&] { article("a-706", "706000"); },
         pourClient,
         {"411000:15120:0", "707000:0:9000", "706000:0:4500", "445710:0:1620"}},
        {"a payer organisation's share is owed by it, not cash", [] {}, couverte,
         {"530000:2000:0", "411000:8000:0", "707000:0:10000"}},
        {"571000 serves as cash before 530000", [&] { avecCompte("571000", "Caisse"); },
         vente({ligne("a", 300, 0)}), {"571000:300:0", "707000:0:300"}},
        {"a client on a chart with only 411", [&] {
             sansCompte("411000");
             avecCompte("411", "Clients");
         },
         clientSur411, {"411:700:0", "707000:0:700"}},
    };
    for (const char* id : {"cl-1", "cl-2"}) service->addClientModel(clients::Client{.id = id, .nom = id});
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& x : service->getComptes()) service->deleteCompte(x.id);
        seed();
        compta->clearCompteCache();
        c.prepare();
        // A sale of its own each time: a sale's entry is posted once.
        auto v = c.vente;
        v.id = "v-" + std::to_string(++n);
        const Ecriture e = seule([&] { posterVente(v); });
        EXPECT_EQ(lignes(e), c.attendu);
        EXPECT_EQ(e.journalCode, "VT");
        EXPECT_EQ(e.venteId, std::optional<std::string>(v.id));
        EXPECT_EQ(e.date, c.vente.date);
        EXPECT_EQ(e.statut, StatutEcriture::validee);
    }
}

TEST_F(EcrituresAutoTest, ASaleLabelsItsLinesAndNamesItsPayer) {
    auto v = vente({ligne("a", 10000, 0)});
    v.tiersPayantId = "tp-1";
    v.clientNom = "Dupont";
    v.paiements = {{.id = "p1", .type = ventes::TypePaiement::avoir, .nomMode = "Tiers payant", .montant = 10000}};
    const Ecriture e = seule([&] { posterVente(v); });
    ASSERT_EQ(e.lignes.size(), 2u) << "nothing left for the cash";
    EXPECT_EQ(e.lignes[0].libelle, "Tiers payant T-001");
    EXPECT_EQ(e.lignes[1].libelle, "Vente T-001");
    EXPECT_EQ(e.libelle, "Vente T-001 - Dupont");
    EXPECT_TRUE(e.numero.starts_with("VT-2026-"));
}

TEST_F(EcrituresAutoTest, AnArticleThatCannotBeReadSendsTheWholeSaleToTheDefaultAccount) {
    // A client machine whose server refuses the article read.
    repo.comptes = service->getComptes();
    repo.journaux = service->getJournaux();
    becomeClient();
    compta->clearCompteCache();
    repo.failGetArticles = true;
    auto v = vente({ligne("a-706", 5000, 0), ligne("b", 11800, 18)});
    // Lines that kept no cost need the read for it: its failure refuses the
    // posting, never a sale booked at no cost.
    EXPECT_THROW(compta->genererEcritureVente(v), std::exception);
    // Lines that kept theirs post, on the default sale account.
    for (auto& l : v.lignes) l.prixAchat = 0;
    compta->genererEcritureVente(v);
    ASSERT_TRUE(repo.last());
    ASSERT_EQ(repo.last()->operation, "addEcriture");
    const Ecriture e = Ecriture::fromJson(repo.last()->arguments.at(0));
    EXPECT_EQ(lignes(e), (Lignes{"530000:16800:0", "707000:0:15000", "445710:0:1800"}));
    EXPECT_EQ(e.numero, "VT-2026-00001") << "drawn from the server";
}

TEST_F(EcrituresAutoTest, SalesNotValidatedGetNoEntry) {
    for (auto statut : {ventes::StatutVente::brouillon, ventes::StatutVente::annulee,
                        ventes::StatutVente::enAttenteDestockage}) {
        auto v = vente({ligne("a", 100, 0)});
        v.statut = statut;
        compta->genererEcritureVente(v);
    }
    EXPECT_TRUE(ecritures().empty());
    EXPECT_EQ(service->getSequenceCompta("VT_2026"), 0);
}

// --- cash closings ----------------------------------------------------------------------------

TEST_F(EcrituresAutoTest, ClosingsPostTheirVarianceAndTheirDeposit) {
    service->addCompteTresorerie({.id = "tr-banque", .numero = "BQ-001", .nom = "SGBC", .type = tresorerie::TypeCompte::banque});
    service->addCompteTresorerie({.id = "tr-caisse", .numero = "CA-001", .nom = "Caisse", .type = tresorerie::TypeCompte::caisse});
    struct Case {
        const char* name;
        std::optional<double> ecart;
        std::optional<double> verse;
        std::optional<std::string> compte;
        Lignes attendu;  // empty: no entry
    };
    const Case cases[] = {
        {"a variance under a cent", 0.005, std::nullopt, std::nullopt, {}},
        {"a shortage", -1000, std::nullopt, std::nullopt, {"658000:1000:0", "530000:0:1000"}},
        {"an excess", 300, std::nullopt, std::nullopt, {"530000:300:0", "758000:0:300"}},
        {"a deposit to a bank", std::nullopt, 100000, "tr-banque", {"512000:100000:0", "530000:0:100000"}},
        {"a deposit to the cash account itself", std::nullopt, 100000, "tr-caisse", {}},
        {"a deposit to an unknown account", std::nullopt, 100000, "tr-x", {}},
    };
    // The closing's entry posted alone, without the closing that moves the
    // drawer and the accounts: the books are broken on purpose here.
    const comptabilite::LivresRompusAttendus entreeSeule;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = ecritures().size();
        const auto counter = service->getSequenceCompta("OD_2026");
        ventes::SessionCaisse s{.reference = "SES-1", .dateFermeture = DateTime::local(2026, 3, 10, 20, 0),
                                .ecartCaisse = c.ecart, .compteVersementId = c.compte, .montantVerse = c.verse};
        compta->genererEcritureFermetureCaisse(s);
        if (c.attendu.empty()) {
            EXPECT_EQ(ecritures().size(), before);
            EXPECT_EQ(service->getSequenceCompta("OD_2026"), counter) << "no number drawn";
            continue;
        }
        ASSERT_EQ(ecritures().size(), before + 1);
        const Ecriture e = ecritures().front();
        EXPECT_EQ(lignes(e), c.attendu);
        EXPECT_EQ(e.libelle, "Fermeture caisse - SES-1");
        EXPECT_EQ(e.createdBy, "system");
        EXPECT_EQ(e.createdByName, "Système");
        for (const auto& e2 : ecritures()) service->deleteEcriture(e2.id);
    }
}

TEST_F(EcrituresAutoTest, AShortageWithoutCounterpartMakesItAndPostsOncePerSession) {
    sansCompte("658000");
    ventes::SessionCaisse s{.id = "ses-2", .reference = "SES-2",
                            .dateFermeture = DateTime::local(2026, 3, 10, 20, 0), .ecartCaisse = -2500};
    EXPECT_EQ(lignes(seule([&] { compta->genererEcritureFermetureCaisse(s); })),
              (Lignes{"658000:2500:0", "530000:0:2500"}));
    EXPECT_EQ(compta->getCompteByNumero("658000")->classe, ClasseCompte::classe6_charges);
    compta->genererEcritureFermetureCaisse(s);
    EXPECT_EQ(ecritures().size(), 1u);
}

// --- invoices and settlements -------------------------------------------------------------------

facturation::Facture facture(facturation::CategorieFacture categorie) {
    return facturation::Facture{
        .id = "f-1", .numero = "FAC-2026-00001", .categorie = categorie, .clientNom = "Dupont",
        .dateFacture = DateTime::local(2026, 3, 2),
        .lignes = {{.id = "l", .description = "Service", .quantite = 1, .prixUnitaireHT = 100000, .tauxTva = 18}},
        .statut = facturation::StatutFacture::validee};
}

TEST_F(EcrituresAutoTest, InvoicesPostTheirReceivableOrTheirDebt) {
    const Ecriture client = seule([&] { posterFacture(facture(facturation::CategorieFacture::client)); });
    EXPECT_EQ(client.journalCode, "VT");
    EXPECT_EQ(lignes(client), (Lignes{"411000:118000:0", "707000:0:100000", "445710:0:18000"}));
    for (const auto& l : client.lignes) EXPECT_NE(l.libelle.find("FAC-2026-00001"), std::string::npos);
    EXPECT_EQ(client.factureId, std::optional<std::string>("f-1"));

    auto fournisseur = facture(facturation::CategorieFacture::fournisseur);
    fournisseur.id = "f-achat";  // another invoice than the client's
    const Ecriture achat = seule([&] { posterFacture(fournisseur); });
    EXPECT_EQ(achat.journalCode, "AC");
    EXPECT_EQ(lignes(achat), (Lignes{"607000:100000:0", "445660:18000:0", "401000:0:118000"}));

    // With hundredths, half a cent of VAT is made a cent once, on the line:
    // the entry balances to the cent.
    AppConstants::showDecimals = true;
    auto minime = facture(facturation::CategorieFacture::client);
    minime.id = "f-2";  // an invoice's sales entry is posted once: another invoice
    minime.lignes[0].prixUnitaireHT = 0.05;
    minime.lignes[0].tauxTva = 10;
    const Ecriture petite = seule([&] { posterFacture(minime); });
    EXPECT_EQ(lignes(petite), (Lignes{"411000:0.06:0", "707000:0:0.05", "445710:0:0.01"}));
    AppConstants::resetToDefaults();

    sansCompte("445660");
    auto sansTva = facture(facturation::CategorieFacture::fournisseur);
    sansTva.id = "f-3";
    EXPECT_EQ(refus([&] { posterFacture(sansTva); }), "Écriture non équilibrée: Débit=100000.0, Crédit=118000.0");
    auto brouillon = facture(facturation::CategorieFacture::client);
    brouillon.statut = facturation::StatutFacture::brouillon;
    EXPECT_EQ(refus([&] { posterFacture(brouillon); }),
              "La facture doit être validée pour générer une écriture");
}

facturation::LigneFacture ligneFacture(const std::string& id, double q, double prix, double taux, double remise = 0,
                                      const std::string& type = "pourcentage") {
    return {.id = id, .description = id, .quantite = q, .prixUnitaireHT = prix, .remise = remise, .remiseType = type,
            .tauxTva = taux};
}

// Invoices entered by hand, their figures worked by hand: every amount is
// made once on the grid (a line's gross, its discount, the global discount
// spread over the lines so that its parts add up to it, each line's VAT on
// what is left of it), the totals are the sums of the lines' parts, and the
// entry, built from them, balances and posts at once.
TEST_F(EcrituresAutoTest, HandEnteredInvoicesAreMadeOnTheGridAndTheirEntriesBalance) {
    using facturation::CategorieFacture;
    struct Case {
        const char* name;
        bool centimes;
        CategorieFacture categorie;
        std::vector<facturation::LigneFacture> lignes;
        double remiseGlobale;
        std::string remiseGlobaleType;
        double ht, tva;
        Lignes attendu;
    };
    const Case cases[] = {
        // 3 x 1333 less 7 % = 3999 - 280 = 3719; 5 % of 6219 is 311, spread
        // 186 and 125; VAT on 3533 at 19.25 % is 680.
        {"a line and a cart discount, whole francs", false, CategorieFacture::client,
         {ligneFacture("a", 3, 1333, 19.25, 7), ligneFacture("b", 1, 2500, 0)}, 5, "pourcentage", 5908, 680,
         {"411000:6588:0", "707000:0:5908", "445710:0:680"}},
        // 10 off three equal lines: 4, 3, 3; VAT 18 + 19 + 19 (not 55.825).
        {"a discount amount over equal lines", false, CategorieFacture::client,
         {ligneFacture("a", 1, 100, 19.25), ligneFacture("b", 1, 100, 19.25), ligneFacture("c", 1, 100, 19.25)}, 10,
         "montant", 290, 56, {"411000:346:0", "707000:0:290", "445710:0:56"}},
        // 2001 less 10 % = 1800.90, less 100.33 = 1700.57; VAT 327.36.
        {"hundredths on, both discounts", true, CategorieFacture::client,
         {ligneFacture("a", 2, 1000.5, 19.25, 10)}, 100.33, "montant", 1700.57, 327.36,
         {"411000:2027.93:0", "707000:0:1700.57", "445710:0:327.36"}},
        // 1.5 kg at 11225 is 16837.5, made 16838 once; its VAT 3241.
        {"weighed goods bought, whole francs", false, CategorieFacture::fournisseur,
         {ligneFacture("riz", 1.5, 11225, 19.25)}, 0, "pourcentage", 16838, 3241,
         {"607000:16838:0", "445660:3241:0", "401000:0:20079"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppConstants::showDecimals = c.centimes;
        auto f = facture(c.categorie);
        f.id = "f-t" + std::to_string(++n);
        f.lignes = c.lignes;
        f.remiseGlobale = c.remiseGlobale;
        f.remiseGlobaleType = c.remiseGlobaleType;
        EXPECT_DOUBLE_EQ(f.totalHT(), c.ht);
        EXPECT_DOUBLE_EQ(f.totalTVA(), c.tva);
        EXPECT_DOUBLE_EQ(f.totalTTC(), c.ht + c.tva);
        // The lines' amounts add up to the subtotal, the breakdown to the totals.
        Montant lignesHT, baseHT, tvaDetail;
        for (const auto& l : f.lignes) {
            lignesHT += Montant::lu(l.montantHT());
            EXPECT_EQ(Montant::lu(l.montantHT()) + Montant::lu(l.montantTVA()), Montant::lu(l.montantTTC()));
        }
        for (const auto& d : f.detailTva()) {
            baseHT += Montant::lu(d.baseHT);
            tvaDetail += Montant::lu(d.montantTva);
        }
        EXPECT_EQ(lignesHT, Montant::lu(f.sousTotalHT()));
        EXPECT_EQ(baseHT, Montant::lu(f.totalHT()));
        EXPECT_EQ(tvaDetail, Montant::lu(f.totalTVA()));
        const Ecriture e = seule([&] { posterFacture(f); });
        EXPECT_EQ(lignes(e), c.attendu);

        // Its cancellation mirrors it to the cent.
        auto annulation = f;
        for (auto& l : annulation.lignes) l = l.copyWith("ann-" + l.id, -l.quantite);
        EXPECT_DOUBLE_EQ(annulation.totalHT(), -c.ht);
        EXPECT_DOUBLE_EQ(annulation.totalTVA(), -c.tva);
    }
    // The month's books hold the invoices' figures worked by hand, to the cent.
    std::map<std::string, Montant> soldes;
    for (const auto& e : ecritures())
        for (const auto& l : e.lignes) soldes[l.compteNumero] += Montant::lu(l.debit) - Montant::lu(l.credit);
    EXPECT_EQ(soldes["411000"], Montant::lu(6588 + 346 + 2027.93));
    EXPECT_EQ(soldes["707000"], -Montant::lu(5908 + 290 + 1700.57));
    EXPECT_EQ(soldes["445710"], -Montant::lu(680 + 56 + 327.36));
    EXPECT_EQ(soldes["401000"], -Montant::lu(20079));
}

// An invoice the previous release stored with its amounts in reals (192.5
// and 7.132125 of VAT) and paid to the hundredth, left without its entry:
// posted now, the entry is made of the invoice's amounts on the grid and
// balances, and the stored invoice is left as it was.
TEST_F(EcrituresAutoTest, AnInvoiceStoredInHundredthsPostsABalancedEntryAndIsNotRewritten) {
    const Json stockee = Json::parse(R"({
      "id": "f-old", "numero": "FAC-2024-00007", "categorie": "client", "origine": "manuelle",
      "clientId": "c1", "clientNom": "Client", "dateFacture": "2026-03-02T10:00:00.000",
      "dateEcheance": "2026-04-02T10:00:00.000", "validatedAt": "2026-03-02T10:05:00.000",
      "lignes": [
        {"id": "l1", "description": "Service", "quantite": 1, "prixUnitaireHT": 1000, "tauxTva": 19.25,
         "montantHT": 1000, "montantTVA": 192.5, "montantTTC": 1192.5},
        {"id": "l2", "description": "Pièces", "quantite": 3, "prixUnitaireHT": 12.35, "tauxTva": 19.25,
         "montantHT": 37.05, "montantTVA": 7.132125, "montantTTC": 44.182125}],
      "totalHT": 1037.05, "totalTVA": 199.632125, "totalTTC": 1236.682125, "montantRegle": 1236.68,
      "statut": "payee"})");
    {
        // The previous release's row, and its entry made up later: the check,
        // which follows what each write moves, reads the posting that closes
        // the gap that row left as a move of its own.
        const SoldesDesTiersRompusAttendus ecritureEnRetard;
        service->addFacture(facturation::Facture::fromJson(stockee));
        EXPECT_EQ(compta->posterFacturesSansEcriture(), 1);
    }
    ASSERT_EQ(ecritures().size(), 1u);
    EXPECT_EQ(lignes(ecritures()[0]), (Lignes{"411000:1237:0", "707000:0:1037", "445710:0:200"}));
    const auto relue = service->getFactureById("f-old");
    ASSERT_TRUE(relue);
    EXPECT_EQ(relue->montantRegle, 1236.68);
    EXPECT_EQ(relue->statut, facturation::StatutFacture::payee);
    EXPECT_EQ(relue->lignes[1].prixUnitaireHT, 12.35);

    // The same file shown in hundredths posts the invoice it was, to the cent.
    AppConstants::showDecimals = true;
    auto enCentimes = facturation::Facture::fromJson(stockee);
    enCentimes.id = "f-old-2";
    enCentimes.statut = facturation::StatutFacture::validee;
    const Ecriture e = seule([&] { posterFacture(enCentimes); });
    EXPECT_EQ(lignes(e), (Lignes{"411000:1236.68:0", "707000:0:1037.05", "445710:0:199.63"}));
}

TEST_F(EcrituresAutoTest, SettlementsGoToTheirJournalAndCounterpart) {
    using facturation::ModeReglement;
    using facturation::TypeReglement;
    struct Case {
        const char* name;
        TypeReglement type;
        ModeReglement mode;
        double montant;
        std::string journal;
        Lignes attendu;
    };
    const Case cases[] = {
        {"a cheque is banked", TypeReglement::encaissement, ModeReglement::cheque, 5000, "BQ",
         {"512000:5000:0", "411000:0:5000"}},
        {"mobile money has its own account", TypeReglement::encaissement, ModeReglement::mobileMoney, 5000, "BQ",
         {"552000:5000:0", "411000:0:5000"}},
        {"a payment to a supplier", TypeReglement::remboursement, ModeReglement::virement, 7000, "BQ",
         {"401000:7000:0", "512000:0:7000"}},
        {"a client refund in cash", TypeReglement::remboursement, ModeReglement::especes, -10000, "CA",
         {"411000:10000:0", "530000:0:10000"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A settlement of its own each time: a settlement's entry is posted once.
        const std::string id = "r-" + std::to_string(++n);
        facturation::Reglement r{.id = id, .numero = "REG-2026-0000" + std::to_string(n), .type = c.type,
                                 .clientNom = "Dupont", .dateReglement = DateTime::local(2026, 3, 3),
                                 .montant = c.montant, .modeReglement = c.mode,
                                 .statut = facturation::StatutReglement::valide};
        const Ecriture e = seule([&] { posterReglement(r); });
        EXPECT_EQ(e.journalCode, c.journal);
        EXPECT_EQ(lignes(e), c.attendu);
        EXPECT_EQ(e.reglementId, std::optional<std::string>(id));
    }
    facturation::Reglement brouillon{.id = "r-brouillon", .numero = "REG-9", .montant = 10};
    EXPECT_EQ(refus([&] { posterReglement(brouillon); }),
              "Le règlement doit être validé pour générer une écriture");
}

// --- treasury operations and stock ----------------------------------------------------------------

TEST_F(EcrituresAutoTest, TreasuryOperationsOfTheirCategoriesAreBanked) {
    using tresorerie::CategorieOperation;
    tresorerie::OperationTresorerie salaire{.id = "op-1", .numero = "OPT-2026-00001",
                                            .type = tresorerie::TypeOperation::sortie,
                                            .categorie = CategorieOperation::salaires, .compteNom = "Caisse principale",
                                            .montant = 900, .libelle = "Salaire mars",
                                            .statut = tresorerie::StatutOperation::validee};
    const Ecriture e = seule([&] { posterOperation(salaire); });
    EXPECT_EQ(e.journalCode, "BQ");
    EXPECT_EQ(lignes(e), (Lignes{"641000:900:0", "530000:0:900"}));
    EXPECT_EQ(e.libelle, "OPT-2026-00001 - Salaire mars");

    auto recette = salaire;
    recette.id = "op-2";
    recette.numero = "OPT-2026-00002";
    recette.type = tresorerie::TypeOperation::entree;
    recette.categorie = CategorieOperation::autreEntree;
    recette.compteNom = "BANQUE Atlantique";
    EXPECT_EQ(lignes(seule([&] { posterOperation(recette); })),
              (Lignes{"512000:900:0", "760000:0:900"}));

    // A transfer's leg crosses the transfer account (made in the chart at its first use).
    auto virement = recette;
    virement.id = "op-3";
    virement.numero = "OPT-2026-00003";
    virement.type = tresorerie::TypeOperation::sortie;
    virement.categorie = CategorieOperation::virement;
    EXPECT_EQ(lignes(seule([&] { posterOperation(virement); })),
              (Lignes{"585000:900:0", "512000:0:900"}));
    EXPECT_EQ(compta->getCompteByNumero("585000")->libelle, "Virements de fonds");

    // Entered by hand, a supplier's payment and a client's settlement post on
    // their third-party account.
    auto fournisseur = salaire;
    fournisseur.id = "op-4";
    fournisseur.numero = "OPT-2026-00004";
    fournisseur.categorie = CategorieOperation::paiementFournisseur;
    EXPECT_EQ(lignes(seule([&] { posterOperation(fournisseur); })),
              (Lignes{"401000:900:0", "530000:0:900"}));
    auto client = recette;
    client.id = "op-5";
    client.numero = "OPT-2026-00005";
    client.categorie = CategorieOperation::reglementClient;
    EXPECT_EQ(lignes(seule([&] { posterOperation(client); })),
              (Lignes{"512000:900:0", "411000:0:900"}));

    // Made by a settlement, whose own entry holds the money: none.
    const auto counter = service->getSequenceCompta("BQ_2026");
    for (auto cat : {CategorieOperation::paiementFournisseur, CategorieOperation::reglementClient}) {
        auto reglee = salaire;
        reglee.categorie = cat;
        reglee.reglementId = "reg-1";
        compta->genererEcritureOperation(reglee);
    }
    auto brouillon = salaire;
    brouillon.statut = tresorerie::StatutOperation::brouillon;
    compta->genererEcritureOperation(brouillon);
    EXPECT_EQ(ecritures().size(), 5u);
    EXPECT_EQ(service->getSequenceCompta("BQ_2026"), counter);
}

stocks::MouvementStock mouvement(stocks::TypeMouvement type, stocks::StatutDemande statut,
                                 std::vector<stocks::LigneMouvement> lignes, double ttc = 0) {
    return stocks::MouvementStock{.type = type, .reference = "MVT-1", .date = DateTime::local(2026, 3, 4),
                                  .lignes = std::move(lignes), .montantTTC = ttc, .statut = statut};
}

TEST_F(EcrituresAutoTest, StockMovementsPostTheirValue) {
    using stocks::StatutDemande;
    using stocks::TypeMouvement;
    // Riz held, 6 at 500: each exit takes 3 out through the stock's road,
    // which posts the movement's entry with the goods leaving.
    service->addArticle(catalogue::Article{.id = "riz", .code = "riz", .nom = "Riz", .prixAchat = 500});
    testing::entrerAuStock(*service, "riz", std::nullopt, 6);
    const auto sortir = [&](const stocks::MouvementStock& m) {
        stocks::changerStock(*service, compta.get(), {{.articleId = "riz", .quantite = -3}},
                             stocks::PosteStock::mouvement, &m);
    };
    auto sortie = mouvement(TypeMouvement::sortie, StatutDemande::livree,
                            {{.articleId = "riz", .articleNom = "Riz", .quantite = 3, .prixUnitaire = 500},
                             {.articleNom = "Sel", .quantite = 0, .prixUnitaire = 800}});
    sortie.id = "mvt-1";
    const Ecriture e = seule([&] { sortir(sortie); });
    EXPECT_EQ(e.journalCode, "OD");
    EXPECT_EQ(lignes(e), (Lignes{"603700:1500:0", "370000:0:1500"}));
    EXPECT_EQ(e.libelle, "Mouvement stock MVT-1 - Sortie de stock");
    EXPECT_EQ(e.createdByName, "Système");

    const auto entree = mouvement(TypeMouvement::entree, StatutDemande::livree,
                                  {{.articleNom = "Riz", .quantite = 18, .prixUnitaire = 500}}, 10000);
    EXPECT_EQ(refus([&] { compta->genererEcritureMouvementStock(entree); }),
              "Écriture non équilibrée: Débit=9000.0, Crédit=10000.0");

    // A draft posts nothing: the opening stock's entry and the exit's stay alone.
    auto brouillon = sortie;
    brouillon.id = "mvt-brouillon";
    brouillon.statut = StatutDemande::brouillon;
    compta->genererEcritureMouvementStock(brouillon);
    EXPECT_EQ(ecritures().size(), 2u);

    // An account the chart lacks is made, never a line left out.
    sansCompte("370000");
    auto autre = sortie;
    autre.id = "mvt-2";
    EXPECT_EQ(lignes(seule([&] { sortir(autre); })), (Lignes{"603700:1500:0", "370000:0:1500"}));
    EXPECT_EQ(compta->getCompteByNumero("370000")->classe, ClasseCompte::classe3_stocks);
}

TEST_F(EcrituresAutoTest, AMissingJournalIsNamed) {
    // One journal missing among the others: the set-up adds nothing, the entry is refused.
    const auto sans = [&](const std::string& code) {
        for (const auto& j : service->getJournaux())
            if (j.code == code) service->deleteJournal(j.id);
    };
    sans("VT");
    EXPECT_EQ(refus([&] { compta->genererEcritureVente(vente({ligne("a", 1, 0)})); }), "Journal VT introuvable");
    sans("OD");
    EXPECT_EQ(refus([&] { compta->genererEcritureFermetureCaisse({.reference = "S", .ecartCaisse = 5}); }),
              "Journal OD introuvable");
    sans("AC");
    EXPECT_EQ(refus([&] { compta->genererEcritureFacture(facture(facturation::CategorieFacture::fournisseur)); }),
              "Journal AC non trouvé");
}

// A store without journals (a fresh install whose accounting screen was never
// opened) sets its books up at its first invoice entry instead of losing it.
TEST_F(EcrituresAutoTest, TheFirstInvoiceEntryOfAFreshStoreSetsTheBooksUp) {
    for (const auto& j : service->getJournaux()) service->deleteJournal(j.id);
    ASSERT_TRUE(service->getJournaux().empty());
    posterFacture(facture(facturation::CategorieFacture::fournisseur));
    EXPECT_EQ(ecritures().size(), 1u);
    EXPECT_EQ(service->getJournaux().size(), 6u);
}

}  // namespace
}  // namespace tavrin::comptabilite
