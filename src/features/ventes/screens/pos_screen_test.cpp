/*
 * Drives a real counter window over the fixture's services, with synthetic keys, clicks and direct
 * state calls, then checks the cart, the dialogs and what is painted. Background work runs inline
 * and its results wait in a queue, so a test sees them only after main->drain(). Dialogs block
 * their caller, so the steps to play inside one are armed with posDansLeDialogue before the action
 * that opens it. Widgets are found by object name, which makes those names part of what the tests
 * rely on.
 */
#include "features/ventes/screens/pos_screen.h"
#include "features/ventes/screens/pos_client_bar.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProxyStyle>
#include <QPushButton>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>
#include <QScrollBar>

#include <filesystem>
#include <tuple>

#include "core/services/image_sync_service.h"
#include "core/widgets/synced_image_widget.h"
#include "core/theme/app_theme.h"
#include "core/theme/lumo.h"
#include "features/catalogue/screens/catalogue_views.h"
#include "core/currency/app_constants.h"
#include "features/ventes/screens/pos_article_zone.h"
#include "features/ventes/screens/pos_articles_model.h"
#include "core/widgets/message_bar.h"
#include "features/ventes/screens/pos_panier_panel.h"
#include "features/ventes/screens/pos_test_fixture.h"
#include "features/ventes/widgets/client_selector.h"

namespace tavrin::testing {
namespace {

using ventes::pos::PosDialogsQt;
using ventes::pos::PosScreen;

// Sends a press and a release straight to the widget, without the window system. sendEvent is
// synchronous: when the press opens a modal dialog, the release goes out only after that dialog
// has closed.
void posPresser(QWidget* w, int key, const QString& text = {}) {
    QKeyEvent p(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &p);
    QKeyEvent r(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &r);
}
// Characters travel as text with key code 0, as only the text counts for a scan or a field.
void posTaper(QWidget* w, const QString& t) {
    for (QChar c : t) posPresser(w, 0, QString(c));
}
// Read again before each key, because a closed dialog or a redraw can move the focus. With no
// focus at all the window itself gets the key.
QWidget* posCible(QWidget* fenetre) {
    QWidget* f = QApplication::focusWidget();
    return f ? f : fenetre;
}
// Runs f inside the next modal dialog's loop.
void posDansLeDialogue(std::function<void(QDialog*)> f) {
    // Must be armed just before the action that opens the dialog: the timer fires at the next turn
    // of any event loop, and with no dialog open by then the assertion fails. The assertion leaves
    // only this callback, not the test.
    QTimer::singleShot(0, [f] {
        auto* d = PosDialogsQt::dialogueOuvert();
        ASSERT_NE(d, nullptr);
        f(d);
    });
}

// Opens counters on the fixture's database and services. Tests keep the returned screen for as
// long as they use its state, since the state belongs to the screen.
class PosScreenTest : public PosTest {
protected:
    // Builds the counter without an orders panel or page opener, shows it and drains once, so that
    // the first load is already applied on return. The worker runs its job at once on the calling
    // thread, which makes the order of reads and results the same on each run. The signed-in user
    // is read through the fixture at each call, so a test may change it.
    std::unique_ptr<PosScreen> ouvrir(ImageSyncService* images = nullptr, ventes::pos::PosPanierGarde* garde = nullptr) {
        auto screen = std::make_unique<PosScreen>(PosScreen::Services{
            .state = {.db = *service, .ventes = *ventesService, .caisse = *caisse, .emplacementSession = *session,
                      .parametres = *parametres, .promotions = *promotions, .articleEntrepot = *prixEntrepot,
                      .entrepots = *entrepots, .emplacements = *emplacements, .preferences = prefs,
                      .currentUser = [this] { return user; },
                      .worker = [](std::function<void()> f) { f(); }, .main = main, .garde = garde},
            .clients = {.clients = [this] { return service->getClientsModel(); },
                        .tiersPayants = [this] { return service->getTiersPayants(); }},
            .images = images});
        // Points into the screen's state, so it has to be set again for each counter opened and is
        // valid only while that screen lives.
        courant = &screen->state();
        screen->resize(1280, 800);
        screen->show();
        QApplication::setActiveWindow(screen.get());
        main->drain();
        return screen;
    }
    // An absent label yields a marker text, so that a renamed or removed label shows up as a
    // failed comparison and not as a null dereference.
    static QString texte(QWidget* w, const char* nom) {
        auto* l = w->findChild<QLabel*>(nom);
        return l ? l->text() : QString("<absent>");
    }
    // Three articles that take three different ways into the cart: a1 lies in two locations (4 + 3
    // = 7 units) and asks for one, a2 lies only in e1 and goes straight in, and libre has a price
    // of 0 and asks for its price.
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

// Sells one article of each kind by keys alone, to show that the window's filter collects scans
// outside text fields and leaves a dialog's keys to the dialog.
TEST_F(PosScreenTest, UneVenteAuClavierSeul) {
    catalogue();
    ouvrirCaisse();
    auto screen = ouvrir();
    auto& s = screen->state();
    ASSERT_EQ(s.articles().size(), 3u);
    // The focus on the article view, not in a text field: the scanner types, then Enter.
    auto* vue = screen->articleZone()->articleView();
    // The view takes the focus first: keys typed in the search field would be text, not a scan.
    vue->setFocus();
    posTaper(posCible(screen.get()), "EANa2");
    posPresser(posCible(screen.get()), Qt::Key_Return, "\r");
    // A line reads as article, quantity, unit price and location: one a2 at 2500 from e1.
    ASSERT_EQ(lignes(), (std::vector<std::string>{"a2x1@2500/e1"}));
    // a1 lies in two locations: the dialog takes the keys, Enter chooses.
    posDansLeDialogue([](QDialog* d) {
        // Tab moves the focus to an entry, whichever it is, and Return then chooses the focused
        // one.
        posPresser(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Tab, "\t");
        auto* f = d->focusWidget();
        ASSERT_NE(f, nullptr);
        posPresser(f, Qt::Key_Return, "\r");
    });
    posTaper(posCible(screen.get()), "EANa1");
    posPresser(posCible(screen.get()), Qt::Key_Enter, "\r");  // the keypad's Enter
    ASSERT_EQ(lignes().size(), 2u);
    // Only the first seven characters are compared: article, quantity and the start of the price
    // 1000. The location is left out, as the test does not settle which entry Tab reaches.
    EXPECT_EQ(lignes()[1].substr(0, 7), "a1x1@10");
    // The price prompt keeps its keys: "750" goes to its field, not to the scan buffer.
    posDansLeDialogue([](QDialog* d) {
        auto* champ = d->findChild<QLineEdit*>("prixDeVente");
        ASSERT_NE(champ, nullptr);
        // The focus is set by hand so that the typed characters meet the same conditions as a
        // cashier's in this field.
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
    // The comma is read as the decimal mark: "750,5" becomes 750.5 on the third line.
    EXPECT_DOUBLE_EQ(s.venteEnCours()->lignes[2].prixUnitaireHT, 750.5);
    // One more Return would submit anything the scan buffer had caught. Had the prompt's
    // characters leaked into it, this key would look up an article called "750,5" and report it as
    // not found.
    posPresser(posCible(screen.get()), Qt::Key_Return, "\r");
    EXPECT_NE(dialogs.dernierMessage(), "Article non trouvé: 750,5");
    // Totals of the panel.
    EXPECT_EQ(texte(screen->panierPanel(), "totalTTC"), QString::fromStdString(AppConstants::formatCurrency(
                                                           s.venteEnCours()->sousTotal())));
    // Labels replaced by a redraw stay children of the panel until their deferred deletion runs,
    // so it is forced before the texts are collected.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList textes;
    for (auto* l : screen->panierPanel()->findChildren<QLabel*>()) textes << l->text();
    for (const char* t : {"Sous-total HT", "TVA 19,25%", "Total TTC"}) EXPECT_TRUE(textes.contains(t)) << t;
}

// A tap on an article that no counted location holds adds nothing and says why.
TEST_F(PosScreenTest, UnArticleEnRuptureTapeDitPourquoi) {
    catalogue();
    article("vide", 500);
    stock("vide", "e1", 0);
    ouvrirCaisse();
    auto screen = ouvrir();
    auto* vue = screen->articleZone()->articleView();
    const auto& s = screen->state();
    // articlesFiltres holds indexes into articles, and its position is the row in the view because
    // no set menu comes before the articles here. The start value -1 makes the check below fail if
    // the article is not listed at all.
    int rang = -1;
    for (std::size_t r = 0; r < s.articlesFiltres().size(); ++r)
        if (s.articles()[s.articlesFiltres()[r]].id == "vide") rang = static_cast<int>(r);
    ASSERT_GE(rang, 0);
    // Makes sure that the tap meets the refusal: an article that could be added would prove
    // nothing about the message.
    ASSERT_FALSE(s.canAddArticle(*s.articleById("vide")));
    emit vue->activated(vue->model()->index(rang, 0));  // a tap, or Enter on the tile
    main->drain();
    EXPECT_TRUE(lignes().empty());
    EXPECT_EQ(MessageBar::of(screen.get())->text(), "Article en rupture totale");
}

// At 1280 x 800 the closed-till warning floats clear of the cart's pay row:
// the buttons stay in sight and a click at their centre reaches them. The
// counter sits beside the shell's 62-pixel rail, as in the application.
TEST_F(PosScreenTest, LAvisDeCaisseFermeeLaisseLesBoutonsDuPanierAccessibles) {
    // The till is left closed on purpose, so that the first tap on an article brings up the
    // warning whose place is checked.
    catalogue();
    QWidget hote;
    auto* rangee = new QHBoxLayout(&hote);
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(0);
    auto* rail = new QWidget(&hote);
    rail->setFixedWidth(62);
    rangee->addWidget(rail);
    // The counter is first shown as its own window, then moved into the host by the layout. It is
    // declared after the host and so destroyed before it, which takes it out of the host's
    // children before the host deletes them.
    auto screen = ouvrir();
    rangee->addWidget(screen.get());
    // With no margins or spacing, the 62-pixel rail leaves 1280 - 62 = 1218 pixels to the counter,
    // a tighter fit than the window's full width.
    hote.resize(1280, 800);
    hote.show();
    QApplication::processEvents();
    auto* vue = screen->articleZone()->articleView();
    emit vue->activated(vue->model()->index(0, 0));
    main->drain();
    MessageBar* bar = MessageBar::of(screen.get());
    ASSERT_TRUE(bar->isShowing());
    ASSERT_EQ(bar->text(), "Veuillez ouvrir la caisse");
    // Taken after the move into the host, so this is the host window and no longer the counter
    // itself.
    QWidget* fenetre = screen->window();
    for (const char* nom : {"encaisser", "nouvelleCommande"}) {
        SCOPED_TRACE(nom);
        auto* bouton = screen->panierPanel()->findChild<QPushButton*>(nom);
        ASSERT_TRUE(bouton && bouton->isVisible());
        // The button's rectangle is brought into the window's coordinates, the ones childAt works
        // in.
        const QRect zone(bouton->mapTo(fenetre, QPoint(0, 0)), bouton->size());
        EXPECT_FALSE(bar->geometry().intersects(zone));
        // childAt returns the topmost visible widget at that point, so getting the button back
        // shows that nothing covers its centre.
        EXPECT_EQ(fenetre->childAt(zone.center()), bouton);
    }
    auto* commande = screen->panierPanel()->findChild<QPushButton*>("nouvelleCommande");
    ASSERT_TRUE(commande->isEnabled());
    const QPoint centre = commande->mapTo(fenetre, commande->rect().center());
    // The click goes to whatever lies at that point, not to the button by name. A widget laid over
    // the button would take it and the count would stay at 0.
    QWidget* touche = fenetre->childAt(centre);
    int clics = 0;
    QObject::connect(commande, &QPushButton::clicked, [&] { ++clics; });
    QTest::mouseClick(touche, Qt::LeftButton, {}, touche->mapFrom(fenetre, centre));
    EXPECT_EQ(clics, 1);
}

// Forces the platform's single-click setting on a view.
class PosClicUnique : public QProxyStyle {
public:
    // Wraps the default style and answers one hint itself, so that both platform behaviours can be
    // tested on one machine.
    explicit PosClicUnique(bool active) : active_(active) {}
    int styleHint(StyleHint h, const QStyleOption* o, const QWidget* w, QStyleHintReturn* r) const override {
        // Only this hint is forced. The others go to the base style, so that layout and drawing
        // stay as usual.
        if (h == QStyle::SH_ItemView_ActivateItemOnSingleClick) return active_ ? 1 : 0;
        return QProxyStyle::styleHint(h, o, w, r);
    }

private:
    bool active_;
};

// The mouse on a card or a row, grid and list, whatever the platform's
// single-click setting: one click adds one unit; the "i" button opens the
// article's sheet and leaves the cart as it was.
TEST_F(PosScreenTest, UnClicAjouteUneUniteEtLeBoutonInfoOuvreSeulementLaFiche) {
    // Two views times two click settings make four passes on the same cart, each adding one unit
    // of a2. Its stock of 6 covers the four units, so no pass runs into a stock refusal.
    catalogue();
    ouvrirCaisse();
    auto screen = ouvrir();
    auto& s = screen->state();
    auto* zone = screen->articleZone();
    for (const char* mode : {"vue_0", "vue_1"}) {
        QTest::mouseClick(zone->findChild<QPushButton*>(mode), Qt::LeftButton);
        for (bool clicUnique : {false, true}) {
            SCOPED_TRACE(std::string(mode) + (clicUnique ? " clic unique" : " double clic"));
            // setStyle does not take ownership, and this object ends with the pass: the view is
            // given its default style back at the bottom of the loop.
            PosClicUnique style(clicUnique);
            // Asked for again in each pass, since grid and list are separate views and the button
            // above has just switched between them.
            auto* vue = zone->articleView();
            vue->setStyle(&style);
            QApplication::processEvents();
            // The row is searched by article id, so the test does not depend on how the articles
            // are sorted.
            int rang = -1;
            for (int r = 0; r < vue->model()->rowCount(); ++r)
                if (zone->model()->articleAt(r) && zone->model()->articleAt(r)->id == "a2") rang = r;
            ASSERT_GE(rang, 0);
            const QModelIndex i = vue->model()->index(rang, 0);
            const QRect cellule = vue->visualRect(i);
            // A click outside the visible part of the view would hit no cell, so the cell's centre
            // has to lie in the viewport first.
            ASSERT_TRUE(vue->viewport()->rect().contains(cellule.center()));
            // The quantity before the click: 0 on the empty cart of the first pass, then 1, 2 and
            // 3 on the passes that follow.
            const double avant = s.venteEnCours()->lignes.empty() ? 0 : s.venteEnCours()->lignes[0].quantite;
            QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, cellule.center());
            main->drain();
            ASSERT_EQ(lignes().size(), 1u);
            EXPECT_EQ(s.venteEnCours()->lignes[0].quantite, avant + 1);

            // The card's inner box, 4 pixels inside the cell on each side. The click below lands
            // 18 pixels in from its bottom right corner, where the info button is drawn; the
            // button is painted by the view and is no widget that could be clicked by name.
            const QRect box = cellule.adjusted(4, 4, -4, -4);
            QString ouverte;
            posDansLeDialogue([&](QDialog* d) {
                ouverte = d->objectName();
                d->reject();
            });
            // Armed first, then clicked: the callback above notes the dialog's name and rejects
            // it, whether it opens during the click or during the drain.
            QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, QPoint(box.right() - 18, box.bottom() - 18));
            main->drain();
            EXPECT_EQ(ouverte, "articleSheet");
            ASSERT_EQ(lignes().size(), 1u);
            EXPECT_EQ(s.venteEnCours()->lignes[0].quantite, avant + 1) << "the sheet only";
            vue->setStyle(nullptr);
        }
    }
}

// Leaving the counter for another screen and coming back: the cart, its
// client and its table are as they were left; an emptied cart is not brought back.
TEST_F(PosScreenTest, LeComptoirQuitteEtRouvertGardeLePanierLeClientEtLaTable) {
    catalogue();
    service->addTableSalle(clients::TableSalle{.id = "t3", .nom = "Table 3", .salleNom = "Salle"});
    clients::Client awa;
    awa.id = "cli-1";
    awa.code = "CLI_0001";
    awa.nom = "Awa";
    service->addClientModel(awa);
    ouvrirCaisse();
    // Plays the part of the store that outlives the screens. It is declared before them, so it is
    // still there when the last counter is destroyed.
    ventes::pos::PosPanierGarde garde;
    auto screen = ouvrir(nullptr, &garde);
    {
        // The block ends this reference before the screen is reset, because the state dies with
        // its screen.
        auto& s = screen->state();
        // The same article twice makes one line of quantity 2, not two lines.
        s.ajouterArticle(*s.articleById("a2"));
        s.ajouterArticle(*s.articleById("a2"));
        s.appliquerClientSelection(awa);
        main->drain();
        // Chooses the first table from inside the dialog; selectTable below returns only once that
        // dialog is closed.
        posDansLeDialogue([](QDialog* d) { d->findChild<QPushButton*>("table_0")->click(); });
        s.selectTable();
        ASSERT_EQ(s.tableNom(), "Table 3");
        ASSERT_EQ(lignes(), (std::vector<std::string>{"a2x2@2500/e1"}));
    }
    // The first counter is destroyed before the second is built, so the cart can only come back
    // through the shared garde. The drain then runs what was still queued.
    screen.reset();
    main->drain();
    screen = ouvrir(nullptr, &garde);
    auto& s = screen->state();
    EXPECT_EQ(lignes(), (std::vector<std::string>{"a2x2@2500/e1"}));
    ASSERT_TRUE(s.clientSelectionne());
    EXPECT_EQ(s.clientSelectionne()->nom, "Awa");
    // The sale itself must carry the client's id, beyond the client shown on screen.
    EXPECT_EQ(s.venteEnCours()->clientId, std::optional<std::string>("cli-1"));
    EXPECT_EQ(s.tableNom(), "Table 3");
    EXPECT_EQ(s.salleNom(), "Salle");
    EXPECT_EQ(texte(screen->panierPanel(), "totalTTC"),
              QString::fromStdString(AppConstants::formatCurrency(s.venteEnCours()->sousTotal())));

    // Emptying the cart asks for a confirmation, so the answer is armed before the call.
    posDansLeDialogue([](QDialog* d) { d->findChild<QPushButton*>("confirmer")->click(); });
    s.viderPanier();
    ASSERT_TRUE(lignes().empty());
    screen.reset();
    main->drain();
    // The third counter shows that emptying also clears what was kept: neither the lines nor the
    // table return.
    screen = ouvrir(nullptr, &garde);
    EXPECT_TRUE(lignes().empty());
    EXPECT_FALSE(screen->state().tableId());
}

// Escape has three outcomes here. In the search field it leaves the cart alone, from the article
// view it asks before emptying, and inside the question it cancels. The cart is emptied only after
// the confirm button.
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
    // Takes the focus out of the text field, since the counter treats Escape as a request to empty
    // the cart only from there.
    screen->articleZone()->articleView()->setFocus();
    // Escape inside the confirmation cancels it: the dialog's own key.
    posDansLeDialogue([](QDialog* d) {
        EXPECT_EQ(d->objectName(), "confirmDialog");
        posPresser(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Escape);
    });
    posPresser(posCible(screen.get()), Qt::Key_Escape);
    EXPECT_EQ(lignes().size(), 1u);
    // Second try with the confirm button: the cancelled question before it must not stop a new one
    // from opening.
    posDansLeDialogue([](QDialog* d) { d->findChild<QPushButton*>("confirmer")->click(); });
    posPresser(posCible(screen.get()), Qt::Key_Escape);
    EXPECT_TRUE(lignes().empty());
}

// Covers the panel's number reading and formatting, then a discount typed on a line, then the
// limits of the cart's width.
TEST_F(PosScreenTest, RemiseDeLigneAvecVirguleEtBornesDuPanneau) {
    EXPECT_EQ(ventes::pos::PosPanierPanel::lireRemise("10,5"), 10.5);
    EXPECT_EQ(ventes::pos::PosPanierPanel::lireRemise("12.34"), 12.34);
    // A discount above 100 is not cut down to 100: it reads as 0, just as a text that is no number
    // does.
    EXPECT_EQ(ventes::pos::PosPanierPanel::lireRemise("150"), 0);
    EXPECT_EQ(ventes::pos::PosPanierPanel::lireRemise("abc"), 0);
    // Quantities use a decimal comma, no needless decimals and a narrow no-break space between
    // thousands. The sum 0.1 + 0.2 is slightly more than 0.3 in binary and must still print as
    // "0,3".
    for (const auto& [q, texte] : std::vector<std::pair<double, std::string>>{
             {2.5, "2,5"}, {98.5, "98,5"}, {3, "3"}, {1250, "1\u202F250"}, {0.1 + 0.2, "0,3"}})
        EXPECT_EQ(ventes::pos::PosPanierPanel::formatQty(q).toStdString(), texte) << q;
    EXPECT_EQ(ventes::pos::PosPanierPanel::libelleTva(18), "TVA 18%");
    catalogue();
    ouvrirCaisse();
    auto screen = ouvrir();
    auto& s = screen->state();
    s.ajouterArticle(*s.articleById("a2"));
    // The discount is a tag that opens its field on a tap and reads the
    // validated value once closed.
    // A redraw's tiles show once the events run, and the tiles they replaced
    // go first, so that the live tile is the one found.
    const auto tag = [&] {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return screen->panierPanel()->findChild<QPushButton*>("remiseLigneTag");
    };
    // Looked up afresh at each use, as a redraw can replace the tile and a kept pointer would then
    // dangle.
    const auto champ = [&] {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return screen->panierPanel()->findChild<QLineEdit*>("remiseLigne");
    };
    ASSERT_TRUE(tag() && champ());
    EXPECT_EQ(tag()->text(), "0%");
    EXPECT_TRUE(tag()->isVisible());
    EXPECT_FALSE(champ()->isVisible()) << "the field opens on a tap only";
    tag()->click();
    QApplication::processEvents();
    EXPECT_FALSE(tag()->isVisible());
    EXPECT_TRUE(champ()->isVisible());
    EXPECT_EQ(champ()->window()->focusWidget(), champ()) << "the field takes the focus once opened";
    // setText does not emit editingFinished, so the signal is sent by hand to stand for the end of
    // typing.
    champ()->setText("12,34");
    emit champ()->editingFinished();
    QApplication::processEvents();
    // The line keeps the exact 12.34, while its tag shows one decimal: "-12.3%". The rounding is
    // for display only and does not reach the sale.
    EXPECT_EQ(s.venteEnCours()->lignes[0].remise, 12.34);
    EXPECT_EQ(tag()->text(), "-12.3%");
    EXPECT_TRUE(tag()->isVisible());
    EXPECT_FALSE(champ()->isVisible());
    EXPECT_EQ(ventes::pos::PosPanierPanel::remiseLigneTexte(0), "0%");
    EXPECT_EQ(ventes::pos::PosPanierPanel::remiseLigneTexte(10.5), "-10.5%");
    // From the starting 360, a drag of 1000 to the left would give 1360 and stops at 600. The drag
    // back would then give -400 and stops at 260.
    screen->glisserPoignee(-1000);
    EXPECT_EQ(screen->panierWidth(), 600);
    screen->glisserPoignee(1000);
    EXPECT_EQ(screen->panierWidth(), 260);
}

// Checks the column count on plain widths first, then the cells as the real grid lays them out in
// windows of three sizes.
TEST_F(PosScreenTest, LaGrilleSuitLaLargeurDeSaVue) {
    struct Cas {
        int largeur, colonnes;
    };
    // The pairs sit on both sides of each change: 479 still gives 2 columns and 480 gives 3, 639
    // gives 3 and 640 gives 4. They agree with one column per 160 pixels and at least 2, as for
    // 300, where the division alone would give 1.
    for (const Cas& c : std::vector<Cas>{{300, 2}, {479, 2}, {480, 3}, {639, 3}, {640, 4}, {1280, 8}})
        EXPECT_EQ(ventes::pos::PosArticleZone::colonnesGrille(c.largeur), c.colonnes) << c.largeur;
    catalogue();
    // Nine more articles make twelve in all, enough for the first row to fill up at the widths
    // tried.
    for (int i = 3; i < 12; ++i) {
        article("x" + std::to_string(i), 100 * i);
        stock("x" + std::to_string(i), "e1", 1);
    }
    auto screen = ouvrir();
    auto* grille = screen->articleZone()->grille();
    ASSERT_TRUE(grille->isVisible());
    // Cards on the first row, as laid out by the view.
    auto premiereRangee = [&] {
        // Counts the cells that share the top of the first one, which gives the columns in use
        // without asking the code that computes them.
        int n = 0;
        const int haut = grille->visualRect(grille->model()->index(0, 0)).top();
        for (int r = 0; r < grille->model()->rowCount(); ++r)
            if (grille->visualRect(grille->model()->index(r, 0)).top() == haut) ++n;
        return n;
    };
    // Cards of a sensible size that fill the row: no room is left for one more.
    for (int largeur : {1024, 1280, 1800}) {
        screen->resize(largeur, 800);
        // The new size reaches the layouts and the grid through events, so the cells are measured
        // only after these have run.
        QApplication::processEvents();
        const int n = premiereRangee();
        const QSize cellule = grille->gridSize();
        SCOPED_TRACE(::testing::Message() << largeur << " vue " << grille->width() << " viewport "
                                        << grille->viewport()->width() << " cellule " << cellule.width() << " rangée " << n);
        EXPECT_GE(n, 3);
        // A cell is at least the minimum card width and less than twice it. From twice the minimum
        // on, one card could be split into two.
        EXPECT_GE(cellule.width(), ventes::pos::PosArticleZone::kLargeurCarteMin);
        EXPECT_LT(cellule.width(), 2 * ventes::pos::PosArticleZone::kLargeurCarteMin);
        // Cells are slightly wider than high. The tolerance of 0.02 absorbs the rounding of both
        // sides to whole pixels.
        EXPECT_NEAR(static_cast<double>(cellule.width()) / cellule.height(), 1.05, 0.02);
        // The n cells fit in the viewport and one more would not, so the row is full without a
        // horizontal overflow.
        EXPECT_LE(cellule.width() * n, grille->viewport()->width());
        EXPECT_GT(cellule.width() * (n + 1), grille->viewport()->width());
    }
}

// The Favoris tiles read from the grid, by where each sits: a click (the
// cart then shows a line), a reload and a return to the counter leave each
// article under the same spot.
TEST_F(PosScreenTest, LesFavorisRestentSousLeDoigt) {
    // Seventeen articles join the first three, for twenty in all, so a change of order would have
    // many places to show in.
    catalogue();
    for (int i = 3; i < 20; ++i) {
        article("x" + std::to_string(i), 100 * i);
        stock("x" + std::to_string(i), "e1", 5);
    }
    // A paid sale of today supplies the ranking: 5 units of x7 against 3 of x4, so x7 comes first
    // and x4 second.
    service->addVente(ventes::Vente{.id = "passee", .reference = "T-passee", .date = DateTime::now(),
                                    .lignes = {{.id = "l1", .articleId = "x7", .quantite = 5},
                                               {.id = "l2", .articleId = "x4", .quantite = 3}},
                                    .statut = ventes::StatutVente::payee});
    ouvrirCaisse();
    ventes::pos::PosPanierGarde garde;
    auto screen = ouvrir(nullptr, &garde);
    // Lists each cell as top, left and article id, sorted in reading order. Comparing two such
    // lists catches a moved cell as well as an article that changed places with another.
    const auto places = [&] {
        QApplication::processEvents();
        auto* grille = screen->articleZone()->grille();
        // Forces the layout now, because a view may put it off and would then return old
        // rectangles.
        grille->doItemsLayout();
        std::vector<std::tuple<int, int, std::string>> out;
        for (int r = 0; r < grille->model()->rowCount(); ++r) {
            const QRect c = grille->visualRect(grille->model()->index(r, 0));
            const auto* a = screen->articleZone()->model()->articleAt(r);
            out.emplace_back(c.top(), c.left(), a ? a->id : std::string());
        }
        std::sort(out.begin(), out.end());
        return out;
    };
    const auto premier = places();
    ASSERT_GE(premier.size(), 10u);
    EXPECT_EQ(std::get<2>(premier[0]), "x7");
    EXPECT_EQ(std::get<2>(premier[1]), "x4");
    EXPECT_NE(std::get<1>(premier[0]), std::get<1>(premier[1])) << "laid out side by side";
    // Adds the second favourite, the very article whose place might change if the cart counted in
    // the ranking at once.
    screen->state().ajouterArticle(*screen->state().articleById("x4"));
    main->drain();
    EXPECT_EQ(places(), premier) << "after a click";
    // A full reload reads the sales and articles again, and must come to the same order.
    screen->state().loadData(true);
    main->drain();
    EXPECT_EQ(places(), premier) << "after a reload";
    // The new counter starts from the database and the garde alone, with nothing left of the first
    // screen's layout.
    screen.reset();
    screen = ouvrir(nullptr, &garde);
    EXPECT_EQ(places(), premier) << "after coming back";
}

// What each card shows of its stock and price, from the counter's figures.
TEST_F(PosScreenTest, LesCartesDisentStockEtPrix) {
    // Builds one article for each way a card can look, then compares the computed appearance,
    // without painting, under two stock settings.
    const QColor orange(0xF9, 0x73, 0x16), rouge(0xDC, 0x26, 0x26), sombre(0x0F, 0x17, 0x2A, 170);
    const QColor prixPromo(0xD8, 0x3B, 0x01), accent(Lumo::accent);
    pointDeVente({"e1"});
    // 4 and 5 sit on both sides of the low stock limit: the first badge is orange and the second
    // dark. q0 has an empty stock row.
    for (auto [id, q] : std::vector<std::pair<std::string, double>>{{"q4", 4}, {"q5", 5}, {"q0", 0}}) {
        article(id, 1000);
        stock(id, "e1", q);
    }
    article("serv", 3000, 0, catalogue::TypeArticle::service);
    auto var = article("var", 2000);
    const catalogue::ArticleVariante variante{.id = "v1", .articleId = "var", .varianteId = "R", .varianteNom = "Rouge",
                                           .prixVente = 2000};
    service->addArticleVariante(variante);
    // article() has already stored var without its variants, so the changed copy has to be written
    // back.
    var.variantes = {variante};
    service->updateArticle(var);
    stock("var", "e1", 1);  // the product-level row that keeps it at the counter
    article("promo", 1000);
    stock("promo", "e1", 9);
    article("egal", 800);
    stock("egal", "e1", 9);
    // The promotions run from a day before to a day after now, so they stay active however long
    // the test takes.
    const auto maintenant = DateTime::now();
    // Three different effects: 20 percent off 1000 gives 800 with 1000 struck through, 0 percent
    // marks egal as promoted but strikes nothing, as its price stays 800, and var shows no figure
    // because its price depends on the variant.
    for (auto [id, taux] : std::vector<std::pair<std::string, double>>{{"promo", 20}, {"egal", 0}, {"var", 20}})
        service->savePromotion(catalogue::Promotion{.id = "p" + id, .nom = "Promo " + id,
                                                       .dateDebut = maintenant.subtract(std::chrono::hours(24)),
                                                       .dateFin = maintenant.add(std::chrono::hours(24)),
                                                       .valeurRemise = taux, .articleIds = {id}});
    struct Cas {
        const char* id;
        QString badge;
        QColor fond;
        QString prix, barre;
        QColor couleurPrix;
        bool promo;
    };
    const QString mille = QString::fromStdString(AppConstants::formatCurrency(1000));
    const std::vector<Cas> sansControle = {
        {"q4", "Stock: 4", orange, mille, "", accent, false},
        {"q5", "Stock: 5", sombre, mille, "", accent, false},
        {"q0", "Stock: 0", orange, mille, "", accent, false},  // negative stock allowed: no greying
        {"serv", "", {}, QString::fromStdString(AppConstants::formatCurrency(3000)), "", accent, false},
        {"var", "Variantes dispo", sombre, "...", "", QColor(0x94, 0xA3, 0xB8), true},
        {"promo", "Stock: 9", sombre, QString::fromStdString(AppConstants::formatCurrency(800)), mille, prixPromo, true},
        {"egal", "Stock: 9", sombre, QString::fromStdString(AppConstants::formatCurrency(800)), "", accent, true},
    };
    // Negative stock is allowed in this first part, so the empty q0 keeps the orange badge "Stock:
    // 0" and full opacity.
    settings(true);
    {
        auto screen = ouvrir();
        for (const Cas& c : sansControle) {
            const auto ap = ventes::pos::posApparence(screen->state(), art(c.id));
            EXPECT_EQ(ap.badge, c.badge) << c.id;
            // The colour is compared only where there is a badge; a service has none and its
            // colour means nothing.
            if (!c.badge.isEmpty()) EXPECT_EQ(ap.fondBadge, c.fond) << c.id;
            EXPECT_EQ(ap.prix, c.prix) << c.id;
            EXPECT_EQ(ap.prixBarre, c.barre) << c.id;
            EXPECT_EQ(ap.couleurPrix, c.couleurPrix) << c.id;
            EXPECT_EQ(ap.promo, c.promo) << c.id;
            EXPECT_EQ(ap.opacite, 1) << c.id;
        }
    }
    // Stock control on and greying: the empty good reads out of stock, drawn faded, its detail still opens.
    settings(false);
    // Changes a copy of the settings just saved by settings(false), so that the stock control set
    // there is kept. The new values count only once saved and loaded again by the service.
    auto g = *service->getParametres();
    g.ventes.griserArticlesRupture = true;
    service->saveParametres(g);
    parametres->chargerParametres();
    auto screen = ouvrir();
    // Greying concerns the empty article alone: q4 keeps its plain stock badge under the same
    // settings.
    for (auto [id, badge] : std::vector<std::pair<std::string, QString>>{{"q0", "Rupture totale"}, {"q4", "Stock: 4"}}) {
        const auto ap = ventes::pos::posApparence(screen->state(), art(id));
        EXPECT_EQ(ap.badge, badge) << id;
    }
    const auto vide = ventes::pos::posApparence(screen->state(), art("q0"));
    EXPECT_TRUE(vide.rupture);
    EXPECT_EQ(vide.fondBadge, rouge);
    EXPECT_EQ(vide.opacite, 0.45);
    // The faded card is also refused as an addition, so its look and its behaviour agree.
    EXPECT_FALSE(vide.ajoutable);
    EXPECT_EQ(ventes::pos::posApparence(screen->state(), art("serv")).badge, "");
}

// Cards and rows paint the article's and the set menu's pictures from the
// image store once read off the main thread, and their icons otherwise.
TEST_F(PosScreenTest, LesCartesEtLesLignesMontrentLesImages) {
    // Set menus show at the counter only with this module setting on. It is saved and then
    // reloaded, because the service works from the settings it has loaded.
    auto modules = parametres::ParametresModules::defaut();
    for (auto& m : modules.modules)
        if (m.id == "catalogue") m.parametresSpecifiques["gestionFormulesActive"] = true;
    service->saveParametresModules(modules);
    parametres->chargerParametres();
    // The order of these declarations matters: the screen goes first, then the image store it
    // points to, then the folder the store reads from.
    QTemporaryDir dir;
    ImageSyncService images({.preferences = &prefs, .connection = &connection, .documentsDirectory = dir.path().toStdString()});
    // Writes a plain picture in the folder the store uses for the category, so it is found on
    // disk.
    auto peindre = [&](const char* categorie, const char* nom, QColor couleur) {
        QImage img(60, 40, QImage::Format_RGB32);
        img.fill(couleur);
        ASSERT_TRUE(img.save(QString::fromStdString((images.localDir(categorie) / nom).string()), "JPG", 100));
    };
    // Two clearly different colours under one file name: a cache keyed by name alone, without the
    // category, would show the wrong one.
    const QColor rouge(220, 0, 0), vert(0, 160, 0);
    peindre("articles", "img_jus.jpg", rouge);
    peindre("formules", "img_jus.jpg", vert);  // the same name in the set menus' folder
    pointDeVente({"e1"});
    auto jus = article("jus", 1000);
    jus.image = "img_jus.jpg";
    service->updateArticle(jus);
    auto eau = article("eau", 500);
    eau.image = "img_absente.jpg";  // found nowhere: the grey placeholder
    service->updateArticle(eau);
    stock("jus", "e1", 9);
    stock("eau", "e1", 3);
    service->addFormule(catalogue::Formule{.id = "f1", .code = "MENU1", .nom = "Menu midi",
                                           .image = "img_jus.jpg", .prixVente = 3000});
    ouvrirCaisse();
    auto screen = ouvrir(&images);
    auto* zone = screen->articleZone();
    auto* cache = zone->images();
    // Asking for a picture starts its read, and the files are read off the main thread. The wait
    // turns the event loop until both pictures are ready and the third is known to be unavailable,
    // for at most 5 seconds.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            catalogue::CatalogueImageCache::State a{}, f{}, e{};
            cache->image("img_jus.jpg", &a, "articles");
            cache->image("img_jus.jpg", &f, "formules");
            cache->image("img_absente.jpg", &e, "articles");
            using S = catalogue::CatalogueImageCache::State;
            return a == S::ready && f == S::ready && e == S::unavailable;
        },
        5000));
    // JPEG changes colours a little, so each channel may differ by up to 23 from the expected
    // value.
    auto proche = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) < 24 && std::abs(a.green() - b.green()) < 24 && std::abs(a.blue() - b.blue()) < 24;
    };
    for (bool grille : {true, false}) {
        screen->state().setViewMode(grille ? ventes::pos::ViewMode::grid : ventes::pos::ViewMode::list);
        // All bits set: each part of the zone is refreshed, whatever change it listens to.
        zone->actualiser(~0u);
        QListView* vue = grille ? zone->grille() : zone->liste();
        ASSERT_TRUE(vue->isVisible());
        QApplication::processEvents();
        // Grabs the viewport and not the whole view, so the positions from visualRect can be used
        // on the picture as they are.
        const QImage shot = vue->viewport()->grab().toImage();
        auto* m = zone->model();
        // Maps ids to rows, as set menus and articles share one model and their order is not what
        // is tested here.
        std::map<std::string, int> rang;
        for (int r = 0; r < m->rowCount(); ++r) {
            if (m->formuleAt(r)) rang["f1"] = r;
            if (const auto* a = m->articleAt(r)) rang[a->id] = r;
        }
        auto zoneDe = [&](const std::string& id) {
            return ventes::pos::posZoneImage(vue->visualRect(m->index(rang.at(id), 0)), grille);
        };
        // The grab is in device pixels while the cells are in logical ones. At a ratio of 2, the
        // point (10, 10) is read at pixel (20, 20).
        auto pixel = [&](QPointF p) { return shot.pixelColor((p * shot.devicePixelRatio()).toPoint()); };
        EXPECT_TRUE(proche(pixel(zoneDe("jus").center()), rouge)) << grille << " " << pixel(zoneDe("jus").center()).name().toStdString();
        EXPECT_TRUE(proche(pixel(zoneDe("f1").center()), vert)) << grille << " " << pixel(zoneDe("f1").center()).name().toStdString();
        // The picture found nowhere: its placeholder on the light background.
        const QRectF z = zoneDe("eau");
        // Read 6 pixels from the bottom left corner, away from the icon in the middle. Grid and
        // list have different background colours.
        EXPECT_TRUE(proche(pixel(QPointF(z.left() + 6, z.bottom() - 6)), grille ? QColor(0xF1, 0xF5, 0xF9) : QColor(0xF0, 0xF9, 0xFF)))
            << grille << " " << pixel(QPointF(z.left() + 6, z.bottom() - 6)).name().toStdString();
        if (grille) {
            // Three in stock: the orange badge at the top right over the picture zone.
            const QRectF marge = z.adjusted(6, 6, -6, -6);
            // 10 pixels in from the zone's right edge and 16 below its top (6 + 4 and 6 + 10):
            // inside the badge, near its corner and clear of its text.
            EXPECT_TRUE(proche(pixel(QPointF(marge.right() - 4, marge.top() + 10)), QColor(0xF9, 0x73, 0x16)));
        }
    }
}

// The variant and provider choosers show each entry's picture, the variant's
// own else its article's, and look as the entry can be chosen.
TEST_F(PosScreenTest, LesChoixDeVarianteEtDePrestataireMontrentLeursImages) {
    // Plays both choosers directly, without a counter: a PosDialogsQt on a plain window is enough.
    QTemporaryDir dir;
    ImageSyncService images({.preferences = &prefs, .connection = &connection, .documentsDirectory = dir.path().toStdString()});
    QImage rouge(30, 30, QImage::Format_RGB32);
    rouge.fill(QColor(220, 0, 0));
    ASSERT_TRUE(rouge.save(QString::fromStdString((images.localDir("articles") / "img_t.jpg").string()), "JPG", 100));
    QWidget fenetre;
    fenetre.show();
    PosDialogsQt dialogues(&fenetre, {});
    dialogues.setImages(&images);
    catalogue::Article t;
    t.id = "t";
    t.nom = "T-shirt";
    t.image = "img_t.jpg";
    // A picture named by a path that holds nothing: found nowhere, nothing fetched.
    const std::string absente = (std::filesystem::path(dir.path().toStdString()) / "absente.jpg").string();
    using ventes::pos::VarianteOffre;
    // One entry for each state: available with a picture of its own, without stock but still to be
    // chosen, and neither. The last has no name either, which brings out the default label
    // "Variante".
    std::vector<VarianteOffre> offres = {
        {.variante = {.id = "v1", .varianteNom = "S", .image = absente}, .stock = 3, .disponible = true, .choisissable = true},
        {.variante = {.id = "v2", .varianteNom = "M"}, .stock = 0, .disponible = false, .choisissable = true},
        {.variante = {.id = "v3"}, .stock = 0, .disponible = false, .choisissable = false},
    };
    posDansLeDialogue([this, absente](QDialog* d) {
        // An assertion that fails returns from the function it is in. This inner function, called
        // on the spot, confines that return, so the lines that close the dialog still run and the
        // test cannot hang.
        [this, d, absente] {
            struct Cas {
                QString image, fond, texte;
            };
            // Expected picture, background and text of each entry, in order. The second and third
            // have no picture of their own and fall back on the article's.
            const std::vector<Cas> cas = {{QString::fromStdString(absente), "white", "Disponible"}, {"img_t.jpg", "#F1F5F9", "Stock: 0"},
                                          {"img_t.jpg", "#FEE2E2", "Rupture"}};
            for (std::size_t i = 0; i < cas.size(); ++i) {
                auto* b = d->findChild<QPushButton*>(QString("choix_%1").arg(i));
                ASSERT_NE(b, nullptr) << i;
                auto* img = b->findChild<SyncedImageWidget*>("choixImage");
                ASSERT_NE(img, nullptr) << i;
                EXPECT_EQ(QString::fromStdString(img->image().value_or("")), cas[i].image) << i;
                EXPECT_TRUE(b->styleSheet().contains("background: " + cas[i].fond)) << i;
                EXPECT_TRUE(b->findChild<QLabel*>("choixTextes")->text().contains(cas[i].texte)) << i;
                // Only the third entry is disabled: being without stock does not by itself prevent
                // a choice.
                EXPECT_EQ(b->isEnabled(), i < 2) << i;
            }
            EXPECT_TRUE(d->findChild<QPushButton*>("choix_2")->findChild<QLabel*>("choixTextes")->text().contains("Variante"));
            // The article's picture, read from the store, shows on the second entry; the first's is found nowhere.
            auto* m = d->findChild<QPushButton*>("choix_1")->findChild<SyncedImageWidget*>("choixImage");
            // The read's result comes back through the queue, so it is drained at each turn of the
            // wait.
            ASSERT_TRUE(QTest::qWaitFor([&] { main->drain();
                return !m->loading(); }, 5000));
            EXPECT_FALSE(m->showsPlaceholder());
            auto* s = d->findChild<QPushButton*>("choix_0")->findChild<SyncedImageWidget*>("choixImage");
            ASSERT_TRUE(QTest::qWaitFor([&] { main->drain();
                return !s->loading(); }, 5000));
            EXPECT_TRUE(s->showsPlaceholder());
            // No picture read still running once the store goes.
            auto* r = d->findChild<QPushButton*>("choix_2")->findChild<SyncedImageWidget*>("choixImage");
            EXPECT_TRUE(QTest::qWaitFor([&] { main->drain();
                return !r->loading(); }, 5000));
        }();
        // Whatever failed above, the dialog ends.
        if (auto* b = d->findChild<QPushButton*>("choix_1")) b->click();
        // Ends the dialog if the click did not, for selectVariante would otherwise never return.
        if (d->isVisible()) d->reject();
    });
    const auto choisie = dialogues.selectVariante(t, offres);
    ASSERT_TRUE(choisie);
    // The click was on the second entry, which is v2, although it has no stock.
    EXPECT_EQ(choisie->id, "v2");

    // One person has a first and a last name and the other a last name only, which gives the
    // initials "AD" and "K" where no photo is set.
    personnel::Personnel awa;
    awa.id = 1;
    awa.prenom = "Awa";
    awa.nom = "Diallo";
    awa.poste = "Coiffeuse";
    personnel::Personnel sansNom;
    sansNom.id = 2;
    sansNom.nom = "Kone";
    posDansLeDialogue([](QDialog* d) {
        // Same arrangement as for the variants: a failed assertion leaves the inner function only,
        // and the dialog is still closed below.
        [d] {
            const QString attendues[] = {"AD", "K"};
            for (int i = 0; i < 2; ++i) {
                auto* img = d->findChild<QPushButton*>(QString("choix_%1").arg(i))->findChild<SyncedImageWidget*>("choixImage");
                ASSERT_NE(img, nullptr);
                auto* initiales = img->findChild<QLabel*>("placeholder");
                ASSERT_NE(initiales, nullptr);
                EXPECT_EQ(initiales->text(), attendues[i]);
            }
        }();
        if (auto* b = d->findChild<QPushButton*>("choix_0")) b->click();
        if (d->isVisible()) d->reject();
    });
    const auto prestataire = dialogues.selectPrestataire("Coupe", {awa, sansNom});
    ASSERT_TRUE(prestataire);
    EXPECT_EQ(prestataire->id, 1);
}

// Three articles and two set menus make five rows: the menus take rows 0 and 1, and the articles
// start at row 2.
TEST_F(PosScreenTest, LesFormulesVisiblesPrecedentLesArticlesEtSAjoutent) {
    auto modules = parametres::ParametresModules::defaut();
    for (auto& m : modules.modules)
        if (m.id == "catalogue") m.parametresSpecifiques["gestionFormulesActive"] = true;
    service->saveParametresModules(modules);
    parametres->chargerParametres();
    catalogue();
    service->addFormule(catalogue::Formule{.id = "f1", .code = "MENU1", .nom = "Menu midi", .prixVente = 3000});
    service->addFormule(catalogue::Formule{.id = "f2", .code = "MENU2", .nom = "Menu soir", .prixVente = 4000});
    ouvrirCaisse();
    auto screen = ouvrir();
    auto& s = screen->state();
    auto* m = screen->articleZone()->model();
    ASSERT_EQ(m->rowCount(), 5);
    ASSERT_NE(m->formuleAt(0), nullptr);
    EXPECT_EQ(m->formuleAt(0)->nom, "Menu midi");
    EXPECT_EQ(m->articleAt(0), nullptr);
    ASSERT_NE(m->articleAt(2), nullptr);
    // The search narrows the set menus too.
    screen->articleZone()->searchField()->setText("soir");
    // After the search for "soir" only the second menu is left, so row 0 now stands for f2. The
    // activation that follows must go by the filtered rows.
    ASSERT_EQ(m->rowCount(), 1);
    auto* grille = screen->articleZone()->grille();
    emit grille->activated(m->index(0));
    ASSERT_EQ(s.venteEnCours()->lignes.size(), 1u);
    // The cart line carries the set menu's id, which shows that the menu was added and not an
    // article.
    EXPECT_EQ(s.venteEnCours()->lignes[0].formuleId, std::optional<std::string>("f2"));
}

// The client bar heads the article zone: avatar (the client's photo, else
// a person icon), the name and the visit's rank, and its arrow.
TEST_F(PosScreenTest, LaBarreClientDitLeRangDuPassage) {
    // The client has a photo name but no file behind it: the test looks at the name handed to the
    // avatar, not at a painted picture.
    clients::Client c{.id = "c1", .code = "C1", .nom = "Kofi", .photo = std::string("kofi.png")};
    service->addClientModel(c);
    ouvrirCaisse();
    auto screen = ouvrir();
    EXPECT_EQ(screen->panierPanel()->findChild<QWidget*>("clientSelectorBar"), nullptr) << "no longer in the cart";
    auto* barre = screen->articleZone()->findChild<ventes::pos::PosClientBar*>("clientSelectorBar");
    ASSERT_NE(barre, nullptr);
    EXPECT_EQ(barre->height(), ventes::pos::PosClientBar::kHeight);
    EXPECT_EQ(barre->avatar()->size(), QSize(ventes::pos::PosClientBar::kAvatar, ventes::pos::PosClientBar::kAvatar));
    EXPECT_NE(barre->findChild<QLabel*>("clientFleche"), nullptr);
    EXPECT_EQ(barre->nom(), "Client de passage");
    // With no client chosen there is no picture name at all, and the avatar shows its placeholder.
    EXPECT_EQ(barre->avatar()->image(), std::nullopt);
    EXPECT_TRUE(barre->avatar()->showsPlaceholder());
    EXPECT_TRUE(barre->actif());
    screen->state().appliquerClientSelection(c);
    // The bar is read after the drain, once the results that follow the choice of a client have
    // come back.
    main->drain();
    EXPECT_EQ(barre->nom(), "Kofi");
    EXPECT_EQ(barre->passage(), "1e passage");  // no sale recorded yet: the first visit
    EXPECT_EQ(barre->avatar()->image(), std::optional<std::string>("kofi.png"));
    EXPECT_LT(barre->y(), screen->articleZone()->searchField()->y()) << "the bar heads the zone, above the search";
}

// A hidden counter drops refreshes and catches up with one full load when it is shown again.
TEST_F(PosScreenTest, CacheLesLecturesSontIgnoreesPuisRelitAuRetour) {
    catalogue();
    auto screen = ouvrir();
    auto& s = screen->state();
    // Taken as a starting point, so the test does not depend on how many loads the opening needed.
    const int chargements = s.loadsApplied();
    screen->hide();
    // Adds 4 to the 6 units of a2 in the database, while the state still holds the 6 it read
    // before.
    stock("a2", "e1", 4);
    s.refreshArticles();
    main->drain();
    // The refresh was asked for and the queue drained, yet nothing was applied and the old figure
    // 6 stands.
    EXPECT_EQ(s.refreshesApplied(), 0);
    EXPECT_EQ(s.getStock("a2"), 6);
    screen->show();
    main->drain();
    // Exactly one load more than at the start: the return does not replay the refresh that was
    // dropped. The stock is now 6 + 4 = 10.
    EXPECT_EQ(s.loadsApplied(), chargements + 1);
    EXPECT_EQ(s.getStock("a2"), 10);
}

TEST_F(PosScreenTest, LaFicheArticleMontreLeStockLuApresLeChargement) {
    catalogue();
    auto screen = ouvrir();
    auto& s = screen->state();
    stock("a2", "e1", 4.5);  // 6 + 4,5, after the load: the sheet reads the stock afresh, with its decimals
    QString e1;
    // The callback copies the text before it closes the sheet, because the label goes away with
    // the dialog.
    posDansLeDialogue([&](QDialog* d) {
        e1 = texte(d, "stock_a2_e1");
        d->reject();
    });
    screen->showArticleDetail(*s.articleById("a2"));
    main->drain();  // the sheet opens once its read is back
    // The label ends with the quantity on a line of its own, with a decimal comma.
    EXPECT_TRUE(e1.endsWith("\n10,5")) << e1.toStdString();
    // A read that comes back while the counter is hidden opens nothing.
    screen->showArticleDetail(*s.articleById("a2"));
    // The read has been asked for but its result is still queued, so hiding now places the return
    // of the read after the counter has gone out of sight.
    screen->hide();
    main->drain();
    EXPECT_EQ(PosDialogsQt::dialogueOuvert(), nullptr);
}

// Four tables, two of them in one room and one without a room, show what the room chips filter and
// what only "Toutes" can show.
TEST_F(PosScreenTest, LeDialogueDesTablesFiltreParSalleAuClavier) {
    for (const auto& [id, nom, salle] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"t1", "T1", "Terrasse"}, {"t2", "T2", "Salle"}, {"t3", "Comptoir", ""}, {"t4", "T4", "Terrasse"}}) {
        clients::TableSalle t{.id = id, .nom = nom};
        if (!salle.empty()) t.salleNom = salle;
        service->addTableSalle(t);
    }
    ouvrirCaisse();
    auto screen = ouvrir();
    auto& s = screen->state();
    ASSERT_EQ(s.tablesSalle().size(), 4u);
    // Lists the tables the dialog shows at that moment. Filtered rows may stay as hidden children,
    // hence the visibility check, and only the first line of a button's text is the table's name.
    auto tables = [](QDialog* d) {
        QStringList out;
        for (auto* b : d->findChild<QWidget*>("tablesListe")->findChildren<QPushButton*>())
            if (b->isVisibleTo(d)) out << b->text().section('\n', 0, 0);
        return out;
    };
    posDansLeDialogue([&](QDialog* d) {
        auto chips = d->findChildren<ventes::pos::PosSalleChip*>("salleChip");
        // One chip for all tables and one for each room in use, sorted by name. The table without
        // a room adds no chip of its own.
        ASSERT_EQ(chips.size(), 3);
        EXPECT_EQ(chips[0]->text(), "Toutes");
        EXPECT_EQ(chips[1]->text(), "Salle");
        EXPECT_EQ(chips[2]->text(), "Terrasse");
        EXPECT_TRUE(chips[0]->isChecked());
        EXPECT_EQ(tables(d), (QStringList{"T1", "T2", "Comptoir", "T4"}));
        // Tab goes from chip to chip; Space selects the room.
        ASSERT_EQ(d->focusWidget(), chips[0]);
        // Two Tabs lead from the first chip past "Salle" to "Terrasse". The focus is read again
        // between them, as the second key must go to the chip just reached.
        posPresser(chips[0], Qt::Key_Tab, "\t");
        posPresser(d->focusWidget(), Qt::Key_Tab, "\t");
        ASSERT_EQ(d->focusWidget(), chips[2]);
        posPresser(chips[2], Qt::Key_Space, " ");
        EXPECT_TRUE(chips[2]->isChecked());
        EXPECT_FALSE(chips[0]->isChecked());
        EXPECT_EQ(tables(d), (QStringList{"T1", "T4"}));
        // Enter on "Toutes" shows every table again, the one without a room included.
        chips[0]->setFocus();
        posPresser(chips[0], Qt::Key_Return, "\r");
        EXPECT_TRUE(chips[0]->isChecked());
        EXPECT_EQ(tables(d), (QStringList{"T1", "T2", "Comptoir", "T4"}));
        // Buttons are numbered by their place in the list: T1, T2, Comptoir, T4 give index 3 to
        // T4.
        auto* t4 = d->findChild<QPushButton*>("table_3");
        ASSERT_NE(t4, nullptr);
        t4->click();
    });
    s.selectTable();
    EXPECT_EQ(s.tableNom(), "T4");
    EXPECT_EQ(s.salleNom(), "Terrasse");
    // A tap on the bar while a table is chosen clears it without a dialog.
    s.selectTable();
    EXPECT_FALSE(s.tableId());
}

// Choosing a table at the counter moves nothing under the cashier's pointer:
// the bar keeps its size while it turns to the table's name over its room,
// and the grid keeps its place, cells and scroll. The dialog's rows show
// their names (dark text drawn on the white rows).
TEST_F(PosScreenTest, ChoisirUneTableNeDeplacePasLaGrille) {
    // Sets the application's style sheet for this test and removes it in the destructor, so it is
    // also cleared when an assertion ends the test early. It is declared before the screen and so
    // outlives it.
    struct StyleDuTest {
        StyleDuTest() { qApp->setStyleSheet(AppTheme::styleSheet()); }
        ~StyleDuTest() { qApp->setStyleSheet({}); }
    } style;
    catalogue();
    // Twenty-seven more articles make thirty, enough for the grid to scroll; the scroll position
    // could not be compared otherwise.
    for (int i = 3; i < 30; ++i) {
        article("x" + std::to_string(i), 500 * i);
        stock("x" + std::to_string(i), "e1", i);
    }
    service->addTableSalle(clients::TableSalle{.id = "t1", .nom = "Table 12 de la grande salle", .salleNom = "Terrasse"});
    service->addTableSalle(clients::TableSalle{.id = "t2", .nom = "Comptoir"});
    auto g = parametres::ParametresGeneraux::defaut();
    g.clients.gestionTables = true;
    service->saveParametres(g);
    parametres->chargerParametres();
    ouvrirCaisse();
    auto screen = ouvrir();
    auto* barre = screen->findChild<ventes::pos::PosTableBar*>("tableSelectorBar");
    ASSERT_NE(barre, nullptr);
    ASSERT_TRUE(barre->isVisible());
    auto* vue = screen->articleZone()->articleView();
    // Scrolls away from the top, since a grid sent back to its start would go unnoticed at 0.
    vue->verticalScrollBar()->setValue(120);
    // Holds all that could shift under the pointer. The compiler's comparison covers each field,
    // so a field added here is compared as well.
    struct Place {
        QRect grille, barre, recherche;
        QSize cellule;
        int defilement, sousLePointeur;
        bool operator==(const Place&) const = default;
    };
    // Pending layout work runs first, so that a late move is seen. Positions are mapped to the
    // screen, which makes them comparable whatever widget contains them.
    auto place = [&] {
        QApplication::processEvents();
        auto* recherche = screen->findChild<QLineEdit*>("searchController");
        return Place{QRect(vue->mapTo(screen.get(), QPoint()), vue->size()),
                     QRect(barre->mapTo(screen.get(), QPoint()), barre->size()),
                     QRect(recherche->mapTo(screen.get(), QPoint()), recherche->size()), vue->gridSize(),
                     vue->verticalScrollBar()->value(), vue->indexAt(QPoint(120, 260)).row()};
    };
    const Place avant = place();
    // The bar's size is the same with and without a table, which is what keeps its neighbours in
    // place.
    EXPECT_EQ(barre->size(), QSize(160, 46));
    EXPECT_EQ(texte(barre, "tableNom"), "Table");
    EXPECT_FALSE(barre->findChild<QLabel*>("tableSalle")->isVisible());

    // Starts at -1 so that a dialog that never opened fails the check below, just as a row without
    // drawn text does.
    int sombres = -1;
    posDansLeDialogue([&](QDialog* d) {
        auto* ligne = d->findChild<QPushButton*>("table_0");
        ASSERT_NE(ligne, nullptr);
        const QImage image = ligne->grab().toImage();
        // Counts the pixels darker than grey level 100. On a white row these come from the text,
        // and more than 20 of them mean that the name is really drawn.
        sombres = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 100) ++sombres;
        ligne->click();
    });
    // The click returns only after the dialog has closed, with the table already chosen.
    QTest::mouseClick(barre, Qt::LeftButton);
    EXPECT_GT(sombres, 20) << "the table's name is drawn";
    ASSERT_EQ(screen->state().tableNom(), "Table 12 de la grande salle");
    EXPECT_TRUE(place() == avant) << "the first choice of a table moves the zone";
    // The full name stays available from the bar, while its label shows the shortened one ending
    // in an ellipsis.
    EXPECT_EQ(barre->nom(), "Table 12 de la grande salle");
    EXPECT_TRUE(texte(barre, "tableNom").endsWith(QChar(0x2026))) << "a long name is cut, the bar keeps its width";
    EXPECT_EQ(texte(barre, "tableSalle"), "Terrasse");
    EXPECT_TRUE(barre->findChild<QLabel*>("tableSalle")->isVisible());
    // A tap clears it at once, and the zone stays put again.
    QTest::mouseClick(barre, Qt::LeftButton);
    EXPECT_FALSE(screen->state().tableId());
    EXPECT_EQ(texte(barre, "tableNom"), "Table");
    EXPECT_TRUE(place() == avant);
}

// The session opens first and the clock then moves on by a day, so the counter finds a session
// from the day before. The user has one cart right and no right to close the till.
TEST_F(PosScreenTest, SessionDHierSansDroitDeFermer) {
    ouvrirCaisse();
    clock->advance(std::chrono::hours(24));
    user->isAdmin = false;
    user->directPermissions.set("pos", {"panier_ajouter_article"});
    auto screen = ouvrir();
    auto* page = screen->findChild<QWidget*>("pageSessionExpiree");
    ASSERT_TRUE(page && page->isVisible());
    // Without the right, the closing button is hidden and a sentence says who can act, so the page
    // does not offer a step that would be refused.
    EXPECT_FALSE(screen->findChild<QPushButton*>("fermerCaisseExpiree")->isVisible());
    EXPECT_EQ(texte(screen.get(), "expireeRefus"), "Un utilisateur autorisé doit clôturer cette caisse.");
    EXPECT_EQ(texte(screen.get(), "expireeResume"), "0 vente · " + QString::fromStdString(AppConstants::formatCurrency(0)));
    // Only the start is compared, up to the opening bracket: it names the day the session was
    // opened.
    EXPECT_TRUE(texte(screen.get(), "expireeTexte").startsWith("La caisse du dimanche 15 mars 2026 ("));
}

// Writes pictures of the counter and its dialogs for someone to look at. It compares no picture
// and is skipped unless the folder variable is set.
TEST_F(PosScreenTest, CapturesDuComptoir) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    qApp->setStyleSheet(AppTheme::styleSheet());
    catalogue();
    service->addFamille(catalogue::Famille{.id = "f1", .code = "F1", .nom = "Boissons"});
    service->addCategorie(catalogue::Categorie{.id = "cat1", .familleId = "f1", .code = "K1", .nom = "Jus"});
    service->addCategorie(catalogue::Categorie{.id = "cat2", .familleId = "", .code = "K2", .nom = "Épicerie"});
    for (int i = 3; i < 14; ++i) {
        auto a = article("x" + std::to_string(i), 500 * i);
        // Articles with an odd number get the second category, so the pictures show articles with
        // and without one.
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
    for (const auto& [id, nom, salle] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"t1", "Table 1", "Terrasse"}, {"t2", "Table 2", "Salle"}, {"t3", "Comptoir", ""}}) {
        clients::TableSalle t{.id = id, .nom = nom};
        if (!salle.empty()) t.salleNom = salle;
        service->addTableSalle(t);
    }
    auto modules = parametres::ParametresModules::defaut();
    for (auto& m : modules.modules)
        if (m.id == "catalogue") m.parametresSpecifiques["gestionFormulesActive"] = true;
    service->saveParametresModules(modules);
    service->addFormule(catalogue::Formule{.id = "f1", .code = "MENU1", .nom = "Menu midi", .prixVente = 3000});
    auto g = parametres::ParametresGeneraux::defaut();
    g.stocks.gestionStocks = true;
    g.stocks.gestionEntrepots = true;
    g.clients.gestionTables = true;
    service->saveParametres(g);
    parametres->chargerParametres();
    ouvrirCaisse();
    auto screen = ouvrir();
    auto& s = screen->state();
    for (const char* id : {"a2", "x3", "x5", "x7"}) s.ajouterArticle(*s.articleById(id));
    s.appliquerClientSelection(c);
    main->drain();
    // Refreshes the whole zone and lets the events run before the grab, so that each picture shows
    // the state just set. The name given becomes part of the file name.
    auto capturer = [&](const QString& nom) {
        screen->articleZone()->actualiser(~0u);
        QApplication::processEvents();
        screen->grab().save(dir + "/pos_load_" + nom + ".png");
    };
    // The grid at widths giving it 3, 4 and 5 columns, then the list and the kanban.
    for (int largeur : {1100, 1280, 1366, 1680}) {
        screen->resize(largeur, 800);
        capturer(QString("grille_%1").arg(largeur));
    }
    screen->resize(1366, 800);
    s.setViewMode(ventes::pos::ViewMode::list);
    capturer("liste");
    s.setViewMode(ventes::pos::ViewMode::kanban);
    capturer("kanban");
    s.setViewMode(ventes::pos::ViewMode::grid);
    // The sheet is captured and rejected from inside its own loop, which lets the drain below come
    // to an end.
    posDansLeDialogue([&](QDialog* d) {
        QApplication::processEvents();
        d->grab().save(dir + "/pos_load_fiche_article.png");
        d->reject();
    });
    screen->showArticleDetail(*s.articleById("a1"));
    main->drain();  // the sheet opens once its stock read is back
    // A real timer: the list's result is delivered by the dialog's loop first.
    QTimer::singleShot(20, [&] {
        auto* d = PosDialogsQt::dialogueOuvert();
        ASSERT_NE(d, nullptr);
        auto* sel = d->findChild<ventes::ClientSelector*>();
        ASSERT_NE(sel, nullptr);
        // Makes sure that the clients have arrived, so the picture does not show the selector
        // while it is still loading.
        EXPECT_FALSE(sel->chargement());
        d->grab().save(dir + "/pos_load_client_selector.png");
        d->reject();
    });
    s.selectClient();
    QTimer::singleShot(20, [&] {
        auto* d = PosDialogsQt::dialogueOuvert();
        ASSERT_NE(d, nullptr);
        d->grab().save(dir + "/pos_load_tables.png");
        // The click chooses the first table and closes the dialog, and the last picture then shows
        // the bar with that table.
        d->findChild<QPushButton*>("table_0")->click();
    });
    s.selectTable();
    screen->resize(1280, 800);
    capturer("table_choisie_1280");
}

}  // namespace
}  // namespace tavrin::testing

namespace tavrin::testing {
namespace {

// The failure is switched on before the counter opens, so its first load ends on the error page.
// It is switched off before the retry button is clicked, and the drain that follows applies the
// new load, which brings the counter back.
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
    // Both pages are checked, since hiding the error alone would not show that the counter has
    // taken its place.
    EXPECT_FALSE(page->isVisible());
    EXPECT_TRUE(screen->findChild<QWidget*>("comptoir")->isVisible());
}

}  // namespace
}  // namespace tavrin::testing
