#include "features/comptabilite/services/controle_des_livres.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/database/isar_models/catalogue/article_isar.h"
#include "core/database/isar_models/clients/client_isar.h"
#include "core/database/isar_models/facturation/facture_isar.h"
#include "core/database/isar_models/facturation/reglement_isar.h"
#include "core/database/isar_models/comptabilite/ecriture_isar.h"
#include "core/database/isar_models/fournisseurs/fournisseur_isar.h"
#include "core/database/isar_models/stocks/article_entrepot_isar.h"
#include "core/database/isar_models/stocks/emplacement_isar.h"
#include "core/database/isar_models/stocks/entrepot_isar.h"
#include "core/database/isar_models/stocks/mouvement_stock_isar.h"
#include "core/database/isar_models/stocks/stock_emplacement_isar.h"
#include "core/database/isar_models/tresorerie/compte_tresorerie_isar.h"
#include "core/database/isar_models/ventes/vente_isar.h"
#include "core/database/store/commit_check.h"
#include "database_service_fixture.h"
#include "factures_par_leurs_routes.h"
#include "features/clients/models/tiers_payant.h"
#include "features/clients/services/tiers_payant_echeances.h"
#include "features/ventes/services/ventes_factures_test_fixture.h"

namespace tavrin::comptabilite {
namespace {

// The check's breaks heard while it lives; the run then goes on as it was:
// checked with its own signaler, or unchecked.
class EcouteDesRuptures {
public:
    explicit EcouteDesRuptures(std::vector<std::string>& signales)
        : etaitActif_(store::hasCommitCheck()),
          avant_(activerControleDesLivres([&signales](const std::string& t) { signales.push_back(t); })) {}
    ~EcouteDesRuptures() {
        activerControleDesLivres(avant_);
        if (!etaitActif_) desactiverControleDesLivres();
    }
    EcouteDesRuptures(const EcouteDesRuptures&) = delete;
    EcouteDesRuptures& operator=(const EcouteDesRuptures&) = delete;

private:
    bool etaitActif_;
    std::function<void(const std::string&)> avant_;
};

class ControleDesLivresTest : public testing::DatabaseServiceTest {
protected:
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        ecoute_.emplace(signales);
    }
    void TearDown() override {
        ecoute_.reset();
        DatabaseServiceTest::TearDown();
    }

    // Runs the write as one named transaction; gives the break's text, empty when the books hold.
    template <class F>
    std::string ecrire(const std::string& nom, F&& write) {
        store::TransactionName n(nom);
        try {
            db().writeTxn(write);
        } catch (const LivresRompus& e) {
            EXPECT_FALSE(signales.empty()) << "a break is heard before it is thrown";
            return e.what();
        }
        return {};
    }

    static LigneEcritureIsar ligne(const std::string& numero, double debit, double credit) {
        return {.ligneId = numero + std::to_string(debit) + std::to_string(credit),
                .compteId = "compte_" + numero,
                .compteNumero = numero,
                .debit = debit,
                .credit = credit};
    }
    void ecriture(const std::string& id, std::vector<LigneEcritureIsar> lignes, std::string statut = "validee") {
        EcritureIsar e;
        e.businessId = id;
        e.libelle = "Écriture " + id;
        e.statut = std::move(statut);
        e.lignes = std::move(lignes);
        db().collection<EcritureIsar>().put(e);
    }
    void article(double stock, double prix = 100) {
        auto a = db().collection<ArticleIsar>().query().where(ArticleIsar::businessIdEqualTo("art_1")).findFirst();
        ArticleIsar row = a ? *a : ArticleIsar{};
        row.businessId = "art_1";
        row.nom = "Sac de riz";
        row.prixAchat = prix;
        row.stockActuel = stock;
        db().collection<ArticleIsar>().put(row);
    }
    void banque(double solde) {
        auto c = db().collection<CompteTresorerieIsar>().query().findFirst();
        CompteTresorerieIsar row = c ? *c : CompteTresorerieIsar{};
        row.businessId = "ct_banque";
        row.nom = "Banque";
        row.type = tresorerie::TypeCompte::banque;
        row.soldeCourant = solde;
        db().collection<CompteTresorerieIsar>().put(row);
    }

    // An entry that books one document (an invoice or a settlement).
    void ecriturePour(const std::string& id, std::vector<LigneEcritureIsar> lignes,
                      std::optional<std::string> factureId, std::optional<std::string> reglementId = {}) {
        EcritureIsar e;
        e.businessId = id;
        e.libelle = "Écriture " + id;
        e.statut = "validee";
        e.lignes = std::move(lignes);
        e.factureId = std::move(factureId);
        e.reglementId = std::move(reglementId);
        db().collection<EcritureIsar>().put(e);
    }
    void facture(const std::string& id, facturation::CategorieFacture categorie, const std::string& tiers,
                 double montant) {
        facturation::Facture f{.id = id,
                               .numero = id,
                               .categorie = categorie,
                               .origine = facturation::OrigineFacture::manuelle,
                               .clientId = tiers,
                               .lignes = {{.id = "l1", .quantite = 1, .prixUnitaireHT = montant, .tauxTva = 0}},
                               .statut = facturation::StatutFacture::validee};
        auto row = FactureIsar::fromDomain(f);
        if (auto old = db().collection<FactureIsar>().query().where(FactureIsar::businessIdEqualTo(id)).findFirst())
            row.id = old->id;
        db().collection<FactureIsar>().put(row);
    }
    void reglement(const std::string& id, facturation::TypeReglement type, const std::string& tiers, double montant) {
        db().collection<ReglementIsar>().put(ReglementIsar::fromDomain({.id = id,
                                                                       .type = type,
                                                                       .clientId = tiers,
                                                                       .montant = montant,
                                                                       .statut = facturation::StatutReglement::valide}));
    }
    void client(const std::string& id, double solde) {
        auto c = db().collection<ClientIsar>().query().where(ClientIsar::businessIdEqualTo(id)).findFirst();
        ClientIsar row = c ? *c : ClientIsar{};
        row.businessId = id;
        row.nom = "Client " + id;
        row.solde = solde;
        db().collection<ClientIsar>().put(row);
    }

    std::vector<std::string> signales;

private:
    std::optional<EcouteDesRuptures> ecoute_;
};

// Each rule broken by a write of its own: the write is refused, undone, and
// its text names the transaction and what broke.
TEST_F(ControleDesLivresTest, EachBrokenRuleRefusesTheWriteAndNamesItsTransaction) {
    const std::string stock = ecrire("Stock saisi à la main", [&] { article(5); });
    EXPECT_NE(stock.find("« Stock saisi à la main »"), std::string::npos) << stock;
    EXPECT_NE(stock.find("la valeur du stock passe de 0.00 à 500.00 quand le compte de stock bouge de 0.00"),
              std::string::npos)
        << stock;
    EXPECT_TRUE(db().collection<ArticleIsar>().findAll().empty()) << "the write is undone";

    ASSERT_EQ(ecrire("Ouverture du compte", [&] { banque(0); }), "");
    const std::string tresor = ecrire("Dépôt sans écriture", [&] { banque(500); });
    EXPECT_NE(tresor.find("« Dépôt sans écriture »"), std::string::npos) << tresor;
    EXPECT_NE(tresor.find("les comptes de trésorerie (banque) bougent de 500.00 (sessions ouvertes comprises) quand "
                          "leurs comptes comptables bougent de 0.00"),
              std::string::npos)
        << tresor;

    const std::string desequilibre = ecrire("Saisie", [&] {
        ecriture("ecr_1", {ligne("601000", 100, 0), ligne("401000", 0, 90)});
    });
    EXPECT_NE(desequilibre.find("l'écriture ecr_1 n'est pas équilibrée (débit 100.00, crédit 90.00)"),
              std::string::npos)
        << desequilibre;
    EXPECT_NE(desequilibre.find("ecr_1 « Écriture ecr_1 »"), std::string::npos) << desequilibre;
    EXPECT_EQ(signales.size(), 3u);
}

// The same moves with their entries hold; a draft is not yet in the books.
TEST_F(ControleDesLivresTest, MovesWithTheirEntriesHold) {
    EXPECT_EQ(ecrire("Stock initial", [&] {
                  article(5);
                  ecriture("ecr_stock", {ligne("370000", 500, 0), ligne("108000", 0, 500)});
              }),
              "");
    EXPECT_EQ(ecrire("Vente", [&] {
                  article(3);
                  ecriture("ecr_cout", {ligne("603700", 200, 0), ligne("370000", 0, 200)});
              }),
              "");
    // A new purchase price of goods held moves their value: its difference is booked with it.
    EXPECT_EQ(ecrire("Prix d'achat", [&] {
                  article(3, 120);
                  ecriture("ecr_prix", {ligne("370000", 60, 0), ligne("603700", 0, 60)});
              }),
              "");
    EXPECT_EQ(ecrire("Dépôt", [&] {
                  banque(500);
                  ecriture("ecr_depot", {ligne("512000", 500, 0), ligne("101000", 0, 500)});
              }),
              "");
    EXPECT_EQ(ecrire("Brouillon", [&] { ecriture("ecr_brouillon", {ligne("601000", 10, 0)}, "brouillon"); }), "");
    // An entry that failed is kept for later, and told: the gap is said, then closed by its posting.
    EXPECT_EQ(ecrire("Sortie dont l'écriture échoue", [&] {
                  article(2, 120);
                  ecriture("ecr_attente_mouvement_m1", {}, "brouillon");
              }),
              "");
    EXPECT_EQ(ecrire("Écriture gardée passée", [&] {
                  db().collection<EcritureIsar>().query().where(EcritureIsar::businessIdEqualTo("ecr_attente_mouvement_m1")).deleteAll();
                  ecriture("ecr_m1", {ligne("603700", 120, 0), ligne("370000", 0, 120)});
              }),
              "");
    EXPECT_TRUE(signales.empty());
}

// Goods typed into a stock row by hand break the books when its warehouse
// counts; a row going below zero breaks them unless negative stocks are allowed.
TEST_F(ControleDesLivresTest, StockRowsByHandAndBelowZero) {
    ASSERT_EQ(ecrire("Stock initial", [&] {
                  article(0);
                  EntrepotIsar e;
                  e.businessId = "ent_1";
                  e.nom = "Magasin";
                  e.actif = true;
                  db().collection<EntrepotIsar>().put(e);
                  EmplacementIsar l;
                  l.businessId = "emp_1";
                  l.entrepotId = "ent_1";
                  l.nom = "Rayon";
                  db().collection<EmplacementIsar>().put(l);
              }),
              "");
    // The row and its article's figure, as the store's own row writes move them.
    const auto ligneDeStock = [&](double q) {
        StockEmplacementIsar r;
        if (auto old = db().collection<StockEmplacementIsar>().query().findFirst()) r = *old;
        r.businessId = "se_1";
        r.articleId = "art_1";
        r.emplacementId = "emp_1";
        r.quantite = q;
        db().collection<StockEmplacementIsar>().put(r);
        article(q);
    };
    const std::string parLaMain = ecrire("Inventaire", [&] { ligneDeStock(2); });
    EXPECT_NE(parLaMain.find("la valeur du stock passe de 0.00 à 200.00"), std::string::npos) << parLaMain;

    const std::string negatif = ecrire("Sortie", [&] {
        ligneDeStock(-1);
        ecriture("ecr_sortie", {ligne("603700", 100, 0), ligne("370000", 0, 100)});
    });
    EXPECT_NE(negatif.find("des lignes de stock passent sous zéro sans que les stocks négatifs soient permis (se_1)"),
              std::string::npos)
        << negatif;
    EXPECT_EQ(negatif.find("valeur du stock"), std::string::npos) << negatif;

    auto p = service->getParametres().value_or(parametres::ParametresGeneraux{});
    p.stocks.stocksNegatifs = true;
    service->saveParametres(p);
    EXPECT_EQ(ecrire("Sortie", [&] {
                  ligneDeStock(-1);
                  ecriture("ecr_sortie", {ligne("603700", 100, 0), ligne("370000", 0, 100)});
              }),
              "");
}

// The goods count in the active warehouses, at the article's price or,
// where prices are kept per warehouse, at its first warehouse price: a move
// between active warehouses holds, goods leaving them by a move or a
// warehouse made inactive break the books, and so does a warehouse price
// that moves the goods' value without its entry.
TEST_F(ControleDesLivresTest, GoodsAreValuedInTheActiveWarehousesAtTheirOwnOrTheirWarehousesPrice) {
    const auto lieu = [&](const std::string& entrepot, const std::string& emplacement, bool actif) {
        EntrepotIsar e;
        if (auto old = db().collection<EntrepotIsar>().query().where(EntrepotIsar::businessIdEqualTo(entrepot)).findFirst())
            e = *old;
        e.businessId = entrepot;
        e.nom = entrepot;
        e.actif = actif;
        db().collection<EntrepotIsar>().put(e);
        if (emplacement.empty()) return;
        EmplacementIsar l;
        l.businessId = emplacement;
        l.entrepotId = entrepot;
        l.nom = emplacement;
        db().collection<EmplacementIsar>().put(l);
    };
    const auto ligneDeStock = [&](const std::string& id, const std::string& emplacement, double q) {
        StockEmplacementIsar r;
        if (auto old = db().collection<StockEmplacementIsar>().query().where(StockEmplacementIsar::businessIdEqualTo(id)).findFirst())
            r = *old;
        r.businessId = id;
        r.articleId = "art_1";
        r.emplacementId = emplacement;
        r.quantite = q;
        db().collection<StockEmplacementIsar>().put(r);
    };
    ASSERT_EQ(ecrire("Lieux", [&] {
                  article(0);
                  lieu("ent_1", "emp_1", true);
                  lieu("ent_2", "emp_2", true);
                  lieu("ent_3", "emp_3", false);
              }),
              "");
    // Every road moves the article's figure with its rows.
    ASSERT_EQ(ecrire("Entrée", [&] {
                  article(5);
                  ligneDeStock("se_1", "emp_1", 5);
                  ecriture("ecr_entree", {ligne("370000", 500, 0), ligne("108000", 0, 500)});
              }),
              "");
    EXPECT_EQ(ecrire("Transfert", [&] {
                  ligneDeStock("se_1", "emp_1", 2);
                  ligneDeStock("se_2", "emp_2", 3);
              }),
              "");
    EXPECT_EQ(ecrire("Ligne d'un entrepôt inactif", [&] {
                  article(9);
                  ligneDeStock("se_3", "emp_3", 4);
              }),
              "");
    const std::string desactive = ecrire("Désactivation", [&] { lieu("ent_2", "", false); });
    EXPECT_NE(desactive.find("la valeur du stock passe de 500.00 à 200.00"), std::string::npos) << desactive;
    EXPECT_NE(desactive.find("1 ligne(s) de entrepots"), std::string::npos) << desactive;
    const std::string versInactif = ecrire("Transfert vers l'inactif", [&] {
        ligneDeStock("se_2", "emp_2", 0);
        ligneDeStock("se_3", "emp_3", 7);
    });
    EXPECT_NE(versInactif.find("la valeur du stock passe de 500.00 à 200.00"), std::string::npos) << versInactif;

    auto modules = service->getParametresModules().value_or(parametres::ParametresModules::defaut());
    auto pos = std::find_if(modules.modules.begin(), modules.modules.end(), [](const auto& m) { return m.id == "pos"; });
    if (pos == modules.modules.end()) pos = modules.modules.insert(modules.modules.end(), {.id = "pos"});
    pos->parametresSpecifiques["gestionPrixEntrepot"] = true;
    service->saveParametresModules(modules);
    // Without a price of its own nor a warehouse price, the goods are worth nothing.
    EXPECT_EQ(ecrire("Prix effacé", [&] {
                  article(9, 0);
                  ecriture("ecr_prix", {ligne("603700", 500, 0), ligne("370000", 0, 500)});
              }),
              "");
    const auto prixEntrepot = [&](double prix) {
        ArticleEntrepotIsar p;
        if (auto old = db().collection<ArticleEntrepotIsar>().query().findFirst()) p = *old;
        p.businessId = "art_1_ent_1";
        p.articleId = "art_1";
        p.entrepotId = "ent_1";
        p.prixAchat = prix;
        db().collection<ArticleEntrepotIsar>().put(p);
    };
    const std::string sansEcriture = ecrire("Prix de l'entrepôt", [&] { prixEntrepot(80); });
    EXPECT_NE(sansEcriture.find("la valeur du stock passe de 0.00 à 400.00"), std::string::npos) << sansEcriture;
    EXPECT_EQ(ecrire("Prix de l'entrepôt", [&] {
                  prixEntrepot(80);
                  ecriture("ecr_entrepot", {ligne("370000", 400, 0), ligne("603700", 0, 400)});
              }),
              "");
}

// What each client and each supplier owes or is owed, by their account and
// their documents, moves with the lines their documents' entries book on
// 411 and 401: a balance or an invoice stored without its entry breaks the
// books, and so does an entry booked to another party's document.
TEST_F(ControleDesLivresTest, EachPartysBalanceMovesWithItsEntries) {
    using facturation::CategorieFacture;
    using facturation::TypeReglement;
    ASSERT_EQ(ecrire("Nouveau client", [&] { client("cli_1", 0); }), "");
    const std::string compte = ecrire("Solde saisi à la main", [&] { client("cli_1", -300); });
    EXPECT_NE(compte.find("« Solde saisi à la main » (1 ligne(s) de clients)"), std::string::npos) << compte;
    EXPECT_NE(compte.find("ce que doit le client cli_1 bouge de 300.00 selon ses pièces quand les comptes clients "
                          "(411/419) de ses écritures bougent de 0.00"),
              std::string::npos)
        << compte;

    const std::string achat = ecrire("Facture d'achat", [&] { facture("fac_f1", CategorieFacture::fournisseur, "four_1", 800); });
    EXPECT_NE(achat.find("ce qui est dû au fournisseur four_1 bouge de 800.00 selon ses pièces quand les comptes "
                         "fournisseurs (401/409) de ses écritures bougent de 0.00"),
              std::string::npos)
        << achat;
    EXPECT_TRUE(db().collection<FactureIsar>().findAll().empty()) << "the write is undone";

    // Two suppliers' invoices whose entries are swapped add up, yet each
    // supplier's figure is off.
    const std::string croisees = ecrire("Factures croisées", [&] {
        facture("fac_f1", CategorieFacture::fournisseur, "four_1", 800);
        facture("fac_f2", CategorieFacture::fournisseur, "four_2", 500);
        ecriturePour("ecr_f1", {ligne("607000", 500, 0), ligne("401000", 0, 500)}, "fac_f1");
        ecriturePour("ecr_f2", {ligne("607000", 800, 0), ligne("401000", 0, 800)}, "fac_f2");
    });
    EXPECT_NE(croisees.find("fournisseur four_1 bouge de 800.00 selon ses pièces quand les comptes fournisseurs "
                            "(401/409) de ses écritures bougent de 500.00"),
              std::string::npos)
        << croisees;
    EXPECT_NE(croisees.find("fournisseur four_2 bouge de 500.00"), std::string::npos) << croisees;

    // A client's invoice and its payment, a supplier's invoice paid in part
    // and an advance to another, each with its entry.
    EXPECT_EQ(ecrire("Facture client", [&] {
                  facture("fac_c1", CategorieFacture::client, "cli_1", 1000);
                  ecriturePour("ecr_c1", {ligne("411000", 1000, 0), ligne("707000", 0, 1000)}, "fac_c1");
              }),
              "");
    EXPECT_EQ(ecrire("Encaissement", [&] {
                  reglement("reg_c1", TypeReglement::encaissement, "cli_1", 600);
                  ecriturePour("ecr_r1", {ligne("512000", 600, 0), ligne("411000", 0, 600)}, {}, "reg_c1");
              }),
              "");
    EXPECT_EQ(ecrire("Achat et paiements", [&] {
                  facture("fac_f1", CategorieFacture::fournisseur, "four_1", 800);
                  ecriturePour("ecr_f1", {ligne("607000", 800, 0), ligne("401000", 0, 800)}, "fac_f1");
                  reglement("reg_f1", TypeReglement::remboursement, "four_1", 300);
                  ecriturePour("ecr_r2", {ligne("401000", 300, 0), ligne("571000", 0, 300)}, {}, "reg_f1");
                  reglement("reg_f2", TypeReglement::remboursement, "four_2", 200);
                  ecriturePour("ecr_r3", {ligne("409000", 200, 0), ligne("571000", 0, 200)}, {}, "reg_f2");
              }),
              "");
    // Cancelled, the invoice owes nothing and its entry's mirror takes it back.
    EXPECT_EQ(ecrire("Annulation", [&] {
                  auto row = *db().collection<FactureIsar>().query().where(FactureIsar::businessIdEqualTo("fac_c1")).findFirst();
                  row.statut = "annulee";
                  db().collection<FactureIsar>().put(row);
                  ecriturePour("ecr_c1_annulation", {ligne("411000", 0, 1000), ligne("707000", 1000, 0)}, "fac_c1");
              }),
              "");
    EXPECT_EQ(signales.size(), 3u);
}

// Goods received from a supplier are owed to it as they arrive: the
// reception's entry, named after its movement, credits the supplier's
// account by the movement's amount. A reception stored without that debt,
// or a debt booked for a reception that is not there, breaks the books; an
// order still awaited owes nothing yet.
TEST_F(ControleDesLivresTest, WhatASupplierIsOwedFollowsItsReceptions) {
    ASSERT_EQ(ecrire("Nouveau fournisseur", [&] {
                  db().collection<FournisseurIsar>().put(
                      FournisseurIsar::fromDomain({.id = "four_1", .code = "F1", .nom = "Sodeco"}));
              }),
              "");
    const auto mouvement = [&](const std::string& id, stocks::StatutDemande statut, double montant) {
        stocks::MouvementStock m{.id = id, .type = stocks::TypeMouvement::entree, .reference = id,
                                 .fournisseurCode = "F1", .fournisseurNom = "Sodeco"};
        m.montantTotal = m.montantTTC = montant;
        m.statut = statut;
        db().collection<MouvementStockIsar>().put(MouvementStockIsar::fromDomain(m));
    };
    struct Cas {
        const char* quoi;
        std::function<void()> ecrire;
        std::string rupture;  // empty: the books hold
    };
    const std::vector<Cas> cas{
        {"Réception",
         [&] {
             article(5);
             mouvement("rec_1", stocks::StatutDemande::partiellementLivree, 500);
             ecriture("ecr_mvt_rec_1", {ligne("370000", 500, 0), ligne("401000", 0, 500)});
         },
         ""},
        {"Commande attendue", [&] { mouvement("rec_2", stocks::StatutDemande::enLivraison, 300); }, ""},
        {"Réception sans sa dette", [&] { mouvement("rec_3", stocks::StatutDemande::livree, 300); },
         "ce qui est dû au fournisseur four_1 bouge de 300.00 selon ses pièces quand les comptes fournisseurs "
         "(401/409) de ses écritures bougent de 0.00"},
        {"Dette sans sa réception",
         [&] { ecriture("ecr_mvt_rec_4", {ligne("603000", 200, 0), ligne("401000", 0, 200)}); },
         "ce qui est dû à un fournisseur sans identifiant bouge de 0.00 selon ses pièces quand les comptes "
         "fournisseurs (401/409) de ses écritures bougent de 200.00"},
        {"Réception livrée à la fois",
         [&] {
             mouvement("rec_2", stocks::StatutDemande::livree, 300);
             ecriture("ecr_mvt_rec_2", {ligne("603000", 300, 0), ligne("401000", 0, 300)});
         },
         ""},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.quoi);
        const std::string texte = ecrire(c.quoi, c.ecrire);
        if (c.rupture.empty()) {
            EXPECT_EQ(texte, "");
        } else {
            EXPECT_NE(texte.find(c.rupture), std::string::npos) << texte;
            EXPECT_NE(texte.find(std::string("« ") + c.quoi + " »"), std::string::npos) << texte;
        }
    }
}

// A test that sets up broken books on purpose says so: while its guard
// lives, breaks pass unheard.
TEST_F(ControleDesLivresTest, ExpectedBreaksPassWhileTheirGuardLives) {
    {
        LivresRompusAttendus attendus;
        EXPECT_EQ(ecrire("Stock de l'ancienne version", [&] { article(5); }), "");
    }
    EXPECT_TRUE(signales.empty());
    EXPECT_NE(ecrire("Stock saisi à la main", [&] { article(6); }), "");
}

// Sales a payer organisation covers, over the sales' road with the books
// and the invoicing behind it: the client Awa is covered at 80 % by the
// payer tp-1.
class TiersPayantControleTest : public tavrin::testing::VentesFactureesTest {
protected:
    void SetUp() override {
        VentesFactureesTest::SetUp();
        settings(true, false);
        auto a1 = article("a1");
        a1.prixVente = 1000;
        service->updateArticle(a1);
        stock("a1", "E1", 10);
        service->addTiersPayant(clients::TiersPayant{.id = "tp-1", .code = "TP1", .nom = "Mutuelle"});
        clients::Client c;
        c.id = "cli-1";
        c.code = "CLI_0001";
        c.nom = "Awa";
        c.tiersPayantId = "tp-1";
        c.couvertureTiers = 80;
        service->addClientModel(c);
        ecoute_.emplace(signales);
    }
    void TearDown() override {
        ecoute_.reset();
        VentesFactureesTest::TearDown();
    }

    // A cart of one unit at 1 000, four fifths paid by the payer, the rest
    // in cash, validated at the counter.
    ventes::Vente vendre(const std::string& id) {
        ventes::Vente v = ventesService->creerNouvelleVente("caissier", "Caissier");
        v.lignes = {ligne("a1", 1, "E1")};
        v.clientId = "cli-1";
        v.tiersPayantId = "tp-1";
        v.couvertureTiers = 80;
        const double net = v.montantHT();
        v.paiements = {ventes::Paiement{.id = "tp-" + id, .type = ventes::TypePaiement::avoir,
                                        .nomMode = "Tiers payant", .montant = net * 0.8, .reference = "tp-1"},
                       ventes::Paiement{.id = "cash-" + id, .type = ventes::TypePaiement::especes, .montant = net * 0.2}};
        return ventesService->validerVente(v, std::nullopt, "caissier", "Caissier");
    }
    // A sale of 2 500 without tax the payer covers whole, stored validated
    // with the client's lines of its entry, as a road that books it would.
    void stockerVente(const std::string& ref, std::vector<LigneEcritureIsar> lignes) {
        ventes::Vente v;
        v.id = "v-" + ref;
        v.reference = ref;
        v.clientId = "cli-1";
        v.clientNom = "Awa";
        v.statut = ventes::StatutVente::validee;
        v.lignes = {ligne("a1", 2.5, std::nullopt)};
        v.lignes[0].tva = 0;
        v.tiersPayantId = "tp-1";
        v.paiements = {ventes::Paiement{.id = "tp-" + ref, .type = ventes::TypePaiement::avoir,
                                        .nomMode = "Tiers payant", .montant = 2500, .reference = "tp-1"}};
        db().collection<VenteIsar>().put(VenteIsar::fromDomain(v));
        if (lignes.empty()) return;
        lignes.push_back({.ligneId = "l-707-" + ref, .compteId = "compte_707000", .compteNumero = "707000",
                          .libelle = "Vente " + ref, .credit = 2500});
        EcritureIsar e;
        e.businessId = "ecr-" + ref;
        e.libelle = "Vente " + ref + " - Awa";
        e.statut = "validee";
        e.venteId = v.id;
        e.lignes = std::move(lignes);
        db().collection<EcritureIsar>().put(e);
    }
    static LigneEcritureIsar client(const std::string& ref, const std::string& libelle) {
        return {.ligneId = "l-411-" + ref, .compteId = "compte_411000", .compteNumero = "411000", .libelle = libelle,
                .debit = 2500};
    }

    std::vector<std::string> signales;

private:
    std::optional<EcouteDesRuptures> ecoute_;
};

// A payer's share is followed on its own: the sale's entry books it on a
// line of the clients' account that is the payer's, its settlement credits
// the payer, and the sale's other lines are its client's. A share booked as
// the client's, or never booked, names the payer (and the client it was put
// on).
TEST_F(TiersPayantControleTest, EachPartyOfACoveredSaleFollowsItsOwnLines) {
    std::optional<ventes::Vente> couverte;
    std::optional<tavrin::testing::FacturesParLeursRoutes> routes;
    struct Cas {
        const char* quoi;
        std::function<void()> ecrire;
        std::vector<std::string> ruptures;  // none: the books hold
    };
    const std::vector<Cas> cas{
        {"Vente couverte validée", [&] { couverte = vendre("1"); }, {}},
        {"Part du tiers payant réglée",
         [&] {
             routes.emplace(*service, *compta, *fs);
             const auto globale = clients::creerFactureGlobaleTiersPayant(
                 *service, *fs, {.tiersPayantId = "tp-1", .venteIds = {couverte->id}, .dateEcheance = DateTime::now()});
             ASSERT_TRUE(globale);
             routes->payer(globale->id, globale->totalTTC());
         },
         {}},
        {"Vente couverte annulée", [&] { ventesService->annulerVente(vendre("2"), "Erreur", "admin", "Admin", true); }, {}},
        {"Part portée sur sa ligne", [&] { db().writeTxn([&] { stockerVente("TKT-A", {client("TKT-A", "Tiers payant TKT-A")}); }); }, {}},
        {"Part portée au client",
         [&] { db().writeTxn([&] { stockerVente("TKT-B", {client("TKT-B", "Vente TKT-B - Awa")}); }); },
         {"ce que doit le tiers payant tp-1 bouge de 2500.00 selon ses pièces quand les comptes clients (411/419) de "
          "ses écritures bougent de 0.00",
          "ce que doit le client cli-1 bouge de 0.00 selon ses pièces quand les comptes clients (411/419) de ses "
          "écritures bougent de 2500.00"}},
        {"Part sans écriture", [&] { db().writeTxn([&] { stockerVente("TKT-C", {}); }); },
         {"ce que doit le tiers payant tp-1 bouge de 2500.00 selon ses pièces quand les comptes clients (411/419) de "
          "ses écritures bougent de 0.00"}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.quoi);
        signales.clear();
        std::string texte;
        try {
            store::TransactionName nom(c.quoi);
            c.ecrire();
        } catch (const LivresRompus& e) {
            texte = e.what();
        }
        if (c.ruptures.empty()) {
            EXPECT_TRUE(signales.empty()) << (signales.empty() ? "" : signales.front());
            continue;
        }
        ASSERT_EQ(signales.size(), 1u);
        EXPECT_EQ(texte, signales.front());
        EXPECT_NE(texte.find(std::string("« ") + c.quoi + " »"), std::string::npos) << texte;
        for (const auto& r : c.ruptures) EXPECT_NE(texte.find(r), std::string::npos) << texte;
        EXPECT_EQ(std::count(texte.begin(), texte.end(), '\n'), static_cast<long>(c.ruptures.size())) << texte;
    }
}

}  // namespace
}  // namespace tavrin::comptabilite
