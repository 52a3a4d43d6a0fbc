/*
 * Fills the server machine with varied suppliers, then walks one page stack through the
 * directory's views, the form, and the history with its detail sheet, saving a picture at each
 * stop. The stages depend on each other: the first loaded supplier is reused for the form and the
 * history, and its stock movements are stored before the history opens. Beyond the number of
 * movements listed, nothing is checked, so a bad layout does not fail the test.
 */
#include <QDir>
#include <QLineEdit>
#include <QTest>

#include "features/expression_besoin/services/expression_besoin_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/fournisseurs/screens/fournisseur_form_screen.h"
#include "features/fournisseurs/screens/fournisseurs_screen_test_fixture.h"
#include "features/fournisseurs/screens/historique_fournisseur_screen.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/stocks/services/stock_service.h"

namespace tavrin::testing::fournisseurs_lan {
namespace {

using fournisseurs::FournisseurVue;

// Pictures of the supplier screens at 1280 x 800 and at a phone's width,
// for a look by eye; TAVRIN_SCREENSHOT_DIR names a folder.
TEST_F(FournisseursEcransTest, FournisseursScreenshots) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    // Skipped before any data is written, so an ordinary run does not pay for the long waits.
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    // Saving a picture does not create missing folders.
    QDir().mkpath(dir);
    serveur->categories->addCategorie(cat("c1", "Transport", 1));
    auto bureau = cat("c2", "Fournitures de bureau", 2);
    bureau.colorValue = 0xFF7B1FA2;
    serveur->categories->addCategorie(bureau);
    auto emb = cat("c3", "Emballages", 3);
    emb.colorValue = 0xFF2E7D32;
    serveur->categories->addCategorie(emb);
    const char* noms[] = {"Congo Transports SA", "Bureau Plus", "Emballages du Pool", "Trans-Kouilou", "Papeterie Moderne",
                          "Société Équatoriale", "Logistique Océane"};
    // "supprimee" matches none of the three categories added above, so the pictures include a
    // supplier whose category is gone.
    const char* cats[] = {"c1", "c2", "c3", "c1", "c2", "supprimee", "c1"};
    for (int i = 0; i < 7; ++i) {
        // Amounts grow with the square: 1500 x 1 x 97 = 145500 for the first and 1500 x 49 x 97 =
        // 7129500 for the last, so both thousands and millions appear. Only the fourth supplier is
        // inactive.
        auto f = fourn("f" + std::to_string(i), noms[i], cats[i], i != 3, 1500.0 * (i + 1) * (i + 1) * 97);
        f.contact = "Contact " + std::to_string(i);
        f.telephone1 = "06 12" + std::to_string(i) + " 45 67";
        f.ville = i % 2 ? "Brazzaville" : "Pointe-Noire";
        f.nombreCommandes = i * 3;
        f.canauxCommunicationAcceptes = {fournisseurs::CanalCommunication::whatsapp, fournisseurs::CanalCommunication::mail};
        // Runs through the values 0 to 5; the seventh supplier starts again at 0.
        f.conditionPaiement = static_cast<fournisseurs::ConditionPaiement>(i % 6);
        serveur->fournisseurs->addFournisseur(f);
    }
    auto* s = annuaire();
    // attendre() only drains loads and pending events and does not let an animation's time pass,
    // so each picture needs this real delay as well.
    QTest::qWait(700);  // the fade-in ends
    s->grab().save(dir + "/fournisseurs_grid.png");
    s->setVue(FournisseurVue::liste);
    attendre();
    QTest::qWait(700);  // the fade-in ends
    s->grab().save(dir + "/fournisseurs_list.png");
    s->setVue(FournisseurVue::kanban);
    attendre();
    QTest::qWait(700);  // the fade-in ends
    s->grab().save(dir + "/fournisseurs_kanban.png");
    pile->resize(400, 800);
    attendre();
    for (auto v : {FournisseurVue::grille, FournisseurVue::liste, FournisseurVue::kanban}) {
        s->setVue(v);
        attendre();
        QTest::qWait(700);  // the fade-in ends
        // The file name ends in the view's enum value, so reordering the enumerators changes which
        // picture bears which number.
        s->grab().save(dir + QStringLiteral("/fournisseurs_mobile_%1.png").arg(static_cast<int>(v)));
    }
    pile->resize(1280, 800);
    auto* form = new fournisseurs::FournisseurFormScreen(s->fournisseurs()[0], services(*serveur));
    pile->push(form);
    attendre();
    QTest::qWait(700);  // the fade-in ends
    form->grab().save(dir + "/fournisseur_form.png");
    // Back to the directory, which stayed under the form and still provides the supplier for the
    // history.
    pile->pop();
    expression_besoin::ExpressionBesoinService expressions{db};
    EmplacementSessionService session{db};
    stocks::StockService stock{db, expressions, session, [] { return std::optional<users::User>(fournAdmin()); }};
    const auto f0 = s->fournisseurs()[0];
    // Received in whole, then in part, by the reception road; a request
    // awaiting its delivery and a cancelled one as they stand.
    recevoir(f0.code, "m0", {{.article = "RIZ5", .nom = "Riz parfumé 5kg", .commandee = 20, .recue = 20, .prix = 6500},
                             {.article = "HUI1", .nom = "Huile 1L", .commandee = 30.5, .recue = 30.5, .prix = 1800}});
    recevoir(f0.code, "m2", {{.article = "RIZ5", .nom = "Riz parfumé 5kg", .commandee = 20, .recue = 12, .prix = 6500},
                             {.article = "HUI1", .nom = "Huile 1L", .commandee = 30.5, .recue = 30.5, .prix = 1800}});
    // These two go straight into the database, unlike the received ones, because they must keep
    // their status. The day is 10 - i: 9 March for the submitted request and 7 March for the
    // cancelled one.
    for (const auto& [i, statut] : {std::pair{1, stocks::StatutDemande::soumise}, std::pair{3, stocks::StatutDemande::annulee}}) {
        stocks::MouvementStock m;
        m.id = "m" + std::to_string(i);
        m.type = stocks::TypeMouvement::entree;
        m.reference = "APP-2025-00" + std::to_string(i);
        m.date = m.createdAt = DateTime::local(2025, 3, 10 - i, 14, 30);
        m.fournisseurCode = f0.code;
        m.fournisseurNom = f0.nom;
        m.statut = statut;
        m.motif = "Réapprovisionnement";
        m.magasin = "Dépôt central";
        m.canalCommunication = fournisseurs::CanalCommunication::whatsapp;
        m.lignes = {{.articleNom = "Riz parfumé 5kg", .articleCode = "RIZ5", .quantite = 20, .prixUnitaire = 6500, .stockAvant = 12, .stockApres = 32},
                    {.articleNom = "Huile 1L", .articleCode = "HUI1", .quantite = 30.5, .prixUnitaire = 1800, .stockAvant = 4, .stockApres = 34}};
        m.montantTotal = m.montantTTC = 20 * 6500 + 30 * 1800;
        // Only the submitted request has a note, long enough to show how the text wraps.
        if (i == 1) m.notes = "Livraison prévue en deux fois, vérifier les cartons à la réception.";
        db.addMouvementStock(m);
    }
    facturation::FacturationService factures{{.database = &db}};
    // The supplier's account is read from this file's invoices: the process-wide
    // invoicing has no file here, and its failure would leave the history empty.
    auto* h = new fournisseurs::HistoriqueFournisseurScreen(f0, {.stock = &stock, .refreshCounter = &refresh, .facturation = &factures});
    pile->push(h);
    attendre();
    QTest::qWait(700);  // the fade-in ends
    h->grab().save(dir + "/historique_fournisseur.png");
    // Two receptions and the two requests stored directly. Checked before the first one is opened,
    // since an empty list would have no element 0.
    ASSERT_EQ(h->mouvements().size(), 4u);
    auto* sheet = h->openDetail(h->mouvements()[0]);
    attendre();
    QTest::qWait(700);  // the fade-in ends
    sheet->grab().save(dir + "/historique_detail.png");
    pile->resize(400, 800);
    QTest::qWait(300);
    h->grab().save(dir + "/historique_mobile.png");
    QTest::qWait(700);  // the fade-in ends
    // Grabs the whole top-level window rather than the history page alone.
    pile->window()->grab().save(dir + "/historique_window.png");
    // Closed and drained here, before the stack is taken down.
    sheet->close();
    attendre();
}

}  // namespace
}  // namespace tavrin::testing::fournisseurs_lan
