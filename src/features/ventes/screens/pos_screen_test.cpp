#include "features/ventes/screens/pos_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTimer>

#include "core/currency/app_constants.h"
#include "features/ventes/screens/pos_article_zone.h"
#include "features/ventes/screens/pos_panier_panel.h"
#include "features/ventes/screens/pos_test_fixture.h"

namespace tavrin::testing {
namespace {

using ventes::pos::PosDialogsQt;
using ventes::pos::PosScreen;

void posPresser(QWidget* w, int key, const QString& text = {}) {
    QKeyEvent p(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &p);
    QKeyEvent r(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &r);
}
void posTaper(QWidget* w, const QString& t) {
    for (QChar c : t) posPresser(w, 0, QString(c));
}
QWidget* posCible(QWidget* fenetre) {
    QWidget* f = QApplication::focusWidget();
    return f ? f : fenetre;
}
// Runs f inside the next modal dialog's loop.
void posDansLeDialogue(std::function<void(QDialog*)> f) {
    QTimer::singleShot(0, [f] {
        auto* d = PosDialogsQt::dialogueOuvert();
        ASSERT_NE(d, nullptr);
        f(d);
    });
}

class PosScreenTest : public PosTest {
protected:
    std::unique_ptr<PosScreen> ouvrir() {
        auto screen = std::make_unique<PosScreen>(PosScreen::Services{
            .state = {.db = *service, .ventes = *ventesService, .caisse = *caisse, .emplacementSession = *session,
                      .parametres = *parametres, .promotions = *promotions, .articleEntrepot = *prixEntrepot,
                      .entrepots = *entrepots, .emplacements = *emplacements, .preferences = prefs,
                      .currentUser = [this] { return user; },
                      .worker = [](std::function<void()> f) { f(); }, .main = main},
            .clients = {.clients = [this] { return service->getClientsModel(); },
                        .tiersPayants = [this] { return service->getTiersPayants(); }}});
        courant = &screen->state();
        screen->resize(1280, 800);
        screen->show();
        QApplication::setActiveWindow(screen.get());
        main->drain();
        return screen;
    }
    static QString texte(QWidget* w, const char* nom) {
        auto* l = w->findChild<QLabel*>(nom);
        return l ? l->text() : QString("<absent>");
    }
    void catalogue() {
        pointDeVente({"e1", "e2"});
        article("a1", 1000);
        article("a2", 2500);
        article("libre", 0);
        stock("a1", "e1", 4);
        stock("a1", "e2", 3);
        stock("a2", "e1", 6);
        stock("libre", "e1", 2);
    }
};

TEST_F(PosScreenTest, UneVenteAuClavierSeul) {
    catalogue();
    ouvrirCaisse();
    auto screen = ouvrir();
    auto& s = screen->state();
    ASSERT_EQ(s.articles().size(), 3u);
    // The focus on the article view, not in a text field: the scanner types, then Enter.
    auto* vue = screen->articleZone()->articleView();
    vue->setFocus();
    posTaper(posCible(screen.get()), "EANa2");
    posPresser(posCible(screen.get()), Qt::Key_Return, "\r");
    ASSERT_EQ(lignes(), (std::vector<std::string>{"a2x1@2500/e1"}));
    // a1 lies in two locations: the dialog takes the keys, Enter chooses.
    posDansLeDialogue([](QDialog* d) {
        posPresser(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Tab, "\t");
        auto* f = d->focusWidget();
        ASSERT_NE(f, nullptr);
        posPresser(f, Qt::Key_Return, "\r");
    });
    posTaper(posCible(screen.get()), "EANa1");
    posPresser(posCible(screen.get()), Qt::Key_Enter, "\r");  // the keypad's Enter
    ASSERT_EQ(lignes().size(), 2u);
    EXPECT_EQ(lignes()[1].substr(0, 7), "a1x1@10");
    // The price prompt keeps its keys: "750" goes to its field, not to the scan buffer.
    posDansLeDialogue([](QDialog* d) {
        auto* champ = d->findChild<QLineEdit*>("prixDeVente");
        ASSERT_NE(champ, nullptr);
        champ->setFocus();
        posTaper(champ, "0");
        posPresser(champ, Qt::Key_Return, "\r");  // 0 is refused: still open
        EXPECT_TRUE(d->isVisible());
        champ->clear();
        posTaper(champ, "750,5");
        posPresser(champ, Qt::Key_Return, "\r");
    });
    posTaper(posCible(screen.get()), "EANlibre");
    posPresser(posCible(screen.get()), Qt::Key_Return, "\r");
    ASSERT_EQ(lignes().size(), 3u);
    EXPECT_DOUBLE_EQ(s.venteEnCours()->lignes[2].prixUnitaireHT, 750.5);
    posPresser(posCible(screen.get()), Qt::Key_Return, "\r");
    EXPECT_NE(dialogs.dernierMessage(), "Article non trouvé: 750,5");
    // Totals of the panel.
    EXPECT_EQ(texte(screen->panierPanel(), "totalTTC"), QString::fromStdString(AppConstants::formatCurrency(
                                                           s.venteEnCours()->sousTotal())));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList textes;
    for (auto* l : screen->panierPanel()->findChildren<QLabel*>()) textes << l->text();
    for (const char* t : {"Sous-total HT", "TVA 19,25%", "Total TTC"}) EXPECT_TRUE(textes.contains(t)) << t;
}

TEST_F(PosScreenTest, EchapVideApresConfirmationMaisPasDepuisLaRecherche) {
    catalogue();
    ouvrirCaisse();
    auto screen = ouvrir();
    auto& s = screen->state();
    s.ajouterArticle(*s.articleById("a2"));
    auto* recherche = screen->articleZone()->searchField();
    recherche->setFocus();
    posPresser(recherche, Qt::Key_Escape);
    EXPECT_EQ(lignes().size(), 1u);
    screen->articleZone()->articleView()->setFocus();
    // Escape inside the confirmation cancels it: the dialog's own key.
    posDansLeDialogue([](QDialog* d) {
        EXPECT_EQ(d->objectName(), "confirmDialog");
        posPresser(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Escape);
    });
    posPresser(posCible(screen.get()), Qt::Key_Escape);
    EXPECT_EQ(lignes().size(), 1u);
    posDansLeDialogue([](QDialog* d) { d->findChild<QPushButton*>("confirmer")->click(); });
    posPresser(posCible(screen.get()), Qt::Key_Escape);
    EXPECT_TRUE(lignes().empty());
}

TEST_F(PosScreenTest, RemiseDeLigneAvecVirguleEtBornesDuPanneau) {
    EXPECT_EQ(ventes::pos::PosPanierPanel::lireRemise("10,5"), 10.5);
    EXPECT_EQ(ventes::pos::PosPanierPanel::lireRemise("12.34"), 12.34);
    EXPECT_EQ(ventes::pos::PosPanierPanel::lireRemise("150"), 0);
    EXPECT_EQ(ventes::pos::PosPanierPanel::lireRemise("abc"), 0);
    EXPECT_EQ(ventes::pos::PosPanierPanel::formatQty(2.5), "2.5");
    EXPECT_EQ(ventes::pos::PosPanierPanel::libelleTva(18), "TVA 18%");
    catalogue();
    ouvrirCaisse();
    auto screen = ouvrir();
    auto& s = screen->state();
    s.ajouterArticle(*s.articleById("a2"));
    auto* remise = screen->panierPanel()->findChild<QLineEdit*>("remiseLigne");
    ASSERT_NE(remise, nullptr);
    remise->setFocus();
    remise->setText("10,5");
    emit remise->editingFinished();
    EXPECT_EQ(s.venteEnCours()->lignes[0].remise, 10.5);
    screen->glisserPoignee(-1000);
    EXPECT_EQ(screen->panierWidth(), 600);
    screen->glisserPoignee(1000);
    EXPECT_EQ(screen->panierWidth(), 260);
}

TEST_F(PosScreenTest, SessionDHierSansDroitDeFermer) {
    ouvrirCaisse();
    clock->advance(std::chrono::hours(24));
    user->isAdmin = false;
    user->directPermissions.set("pos", {"panier_ajouter_article"});
    auto screen = ouvrir();
    auto* page = screen->findChild<QWidget*>("pageSessionExpiree");
    ASSERT_TRUE(page && page->isVisible());
    EXPECT_FALSE(screen->findChild<QPushButton*>("fermerCaisseExpiree")->isVisible());
    EXPECT_EQ(texte(screen.get(), "expireeRefus"), "Un utilisateur autorisé doit clôturer cette caisse.");
    EXPECT_EQ(texte(screen.get(), "expireeResume"), "0 vente · " + QString::fromStdString(AppConstants::formatCurrency(0)));
    EXPECT_TRUE(texte(screen.get(), "expireeTexte").startsWith("La caisse du dimanche 15 mars 2026 ("));
}

TEST_F(PosScreenTest, CapturesDuComptoir) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    catalogue();
    service->addFamille(catalogue::Famille{.id = "f1", .code = "F1", .nom = "Boissons"});
    service->addCategorie(catalogue::Categorie{.id = "cat1", .familleId = "f1", .code = "K1", .nom = "Jus"});
    service->addCategorie(catalogue::Categorie{.id = "cat2", .familleId = "", .code = "K2", .nom = "Épicerie"});
    for (int i = 3; i < 14; ++i) {
        auto a = article("x" + std::to_string(i), 500 * i);
        if (i % 2) {
            a.categorieId = "cat2";
            service->updateArticle(a);
        }
        stock("x" + std::to_string(i), "e1", i);
    }
    clients::TiersPayant tp{.id = "tp1", .code = "TP", .nom = "Mutuelle Santé Plus", .couvertureDefaut = 80};
    service->addTiersPayant(tp);
    clients::Client c{.id = "c1", .code = "C1", .nom = "Kofi Mensah", .pointsFidelite = 120};
    c.tiersPayantId = "tp1";
    service->addClientModel(c);
    service->addClientModel(clients::Client{.id = "c2", .code = "C2", .nom = "Aïcha Traoré"});
    ouvrirCaisse();
    auto screen = ouvrir();
    auto& s = screen->state();
    for (const char* id : {"a2", "x3", "x5", "x7"}) s.ajouterArticle(*s.articleById(id));
    s.appliquerClientSelection(c);
    main->drain();
    for (auto mode : {ventes::pos::ViewMode::grid, ventes::pos::ViewMode::list, ventes::pos::ViewMode::kanban}) {
        s.setViewMode(mode);
        screen->articleZone()->actualiser(~0u);
        QApplication::processEvents();
        screen->grab().save(dir + QString("/pos_comptoir_%1.png").arg(static_cast<int>(mode)));
    }
    posDansLeDialogue([&](QDialog* d) {
        d->resize(480, 560);
        d->grab().save(dir + "/pos_fiche_article.png");
        d->reject();
    });
    screen->showArticleDetail(*s.articleById("a1"));
    posDansLeDialogue([&](QDialog* d) {
        d->grab().save(dir + "/pos_client_selector.png");
        d->reject();
    });
    s.selectClient();
}

}  // namespace
}  // namespace tavrin::testing

namespace tavrin::testing {
namespace {

TEST_F(PosScreenTest, ReessayerApresUnEchecDeChargement) {
    becomeClient();
    repo.failGetArticles = true;
    auto screen = ouvrir();
    auto* page = screen->findChild<QWidget*>("pageErreur");
    ASSERT_TRUE(page && page->isVisible());
    EXPECT_EQ(texte(screen.get(), "erreurTexte"), "Erreur de chargement: Erreur serveur: 500");
    repo.failGetArticles = false;
    screen->findChild<QPushButton*>("reessayer")->click();
    main->drain();
    EXPECT_FALSE(page->isVisible());
    EXPECT_TRUE(screen->findChild<QWidget*>("comptoir")->isVisible());
}

}  // namespace
}  // namespace tavrin::testing
