#include "cut_texts.h"
#include "features/stocks/screens/historique_mouvements_screen.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <QTimer>

#include <fstream>
#include <sstream>

#include "core/services/print_preferences_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/commentaire_thread.h"
#include "features/stocks/services/stock_service_test_fixture.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/card_list.h"
#include "pdf_read_back.h"
#include "recording_printing.h"
#include "temp_dir.h"

namespace tavrin::journal_screen_testing {

using namespace tavrin::stocks;
using tavrin::testing::StockServiceTest;

class HistoriqueMouvementsScreenTest : public StockServiceTest {
protected:
    // The base goes first because the user service is built on its database. The current user set
    // here is the author the comment test later expects, "Awa Diallo".
    void SetUp() override {
        StockServiceTest::SetUp();
        users = std::make_unique<users::UserService>(users::UserService::Options{.database = service.get()});
        users::User u;
        u.id = "u_awa";
        u.firstName = "Awa";
        u.lastName = "Diallo";
        users->setCurrentUser(u);
    }
    // Runs in the reverse order of SetUp: the screen holds raw pointers to the user service and to
    // the base's services, so it has to be destroyed before they are.
    void TearDown() override {
        screen.reset();
        users.reset();
        StockServiceTest::TearDown();
    }
    // Stores one movement and returns a copy, so a test that edits the result must pass it to
    // updateMouvementStock() for the journal to see the change. The reference differs from the id,
    // which makes the journal show it as it stands. With ttc and tva left at 0 both amounts are 0,
    // and the value shown comes from the lines.
    MouvementStock add(const std::string& id, TypeMouvement type, StatutDemande statut, DateTime at, double ttc = 0,
                       double tva = 0) {
        MouvementStock m;
        m.id = id;
        m.reference = (type == TypeMouvement::entree ? "ENT-" : "SOR-") + id;
        m.type = type;
        m.statut = statut;
        // Both dates are set because they serve different ends: the journal sorts, groups and
        // filters on createdAt, while the voucher carries date.
        m.createdAt = at;
        m.date = at;
        m.montantTTC = ttc;
        m.montantTotal = ttc - tva;
        m.tva = tva;
        // The quantity of 2.5 is fractional on purpose of display checks: a text that dropped the
        // decimals would read 2. The stock figures follow an exit, 10 - 2.5 = 7.5, and are the
        // same for an entry.
        m.lignes.push_back({.articleId = "a1", .articleNom = "Riz", .articleCode = "RZ-01", .quantite = 2.5,
                            .prixUnitaire = 1000, .stockAvant = 10, .stockApres = 7.5});
        service->addMouvementStock(m);
        return m;
    }
    // The print settings are passed as a function that reads the fixture's member when called, so
    // a test can change `impression` after the screen is open. Movements have to be stored before
    // this call to be part of the first load.
    void open(int width = 1280) {
        screen = std::make_unique<HistoriqueMouvementsScreen>(HistoriqueMouvementsScreen::Options{
            .stock = stockService.get(),
            .database = service.get(),
            .users = users.get(),
            .refreshCounter = nullptr,
            .impression = [this] { return impression; }});
        // Sized before it is shown, so the first layout already has the wanted width; below 600
        // the screen counts as mobile.
        screen->resize(width, 800);
        screen->show();
        settle();
    }
    // One round waits for background loads, runs what they posted to the dispatcher, then handles
    // Qt events. Handling those can start further work, hence three rounds rather than one.
    void settle() {
        for (int i = 0; i < 3; ++i) {
            ventes::LatestLoad::waitForTests();
            dispatcher->drain();
            QApplication::processEvents();
        }
    }
    // Gives the position in the filtered list, which is the index onItemTap() takes. It holds only
    // until the filter or the search changes; -1 means the movement is absent or filtered out.
    int indexOf(const std::string& id) {
        const auto items = screen->filteredItems();
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i]->id() == id) return int(i);
        return -1;
    }
    // The name must belong to an existing label of the screen, since the lookup result is used
    // directly.
    QString text(const char* name) { return screen->findChild<QLabel*>(name)->text(); }

    std::unique_ptr<users::UserService> users;
    std::unique_ptr<HistoriqueMouvementsScreen> screen;
    std::optional<parametres::ParametresImpression> impression;
};

TEST_F(HistoriqueMouvementsScreenTest, ListsCountsAndGroupsByDay) {
    const DateTime now = DateTime::now();
    add("e1", TypeMouvement::entree, StatutDemande::soumise, now, 1500);
    add("s1", TypeMouvement::sortie, StatutDemande::livree, now - std::chrono::hours(24), 2000);
    // s2 and e2 share one instant three days back, so they fall under the same day heading.
    add("s2", TypeMouvement::sortie, StatutDemande::livree, now - std::chrono::hours(72), 999.5);
    add("e2", TypeMouvement::entree, StatutDemande::validee, now - std::chrono::hours(72), 10);
    // A transfer is neither an entry nor an exit: splitMouvements() drops it, which is why five
    // stored movements give four items.
    add("t1", TypeMouvement::transfert, StatutDemande::livree, now);
    open();
    EXPECT_EQ(screen->allItems().size(), 4u);
    EXPECT_EQ(text("countLabel"), "4 mouvements");
    // "En cours" counts entries not yet delivered, here e1 (submitted) and e2 (validated). The
    // exits do not count, whatever their status.
    EXPECT_EQ(screen->findChild<QPushButton*>("chip_3")->text(), "En cours  2");
    const auto* list = screen->listView();
    // The rows run heading, e1, heading, s1, heading, then s2 and e2, so headings sit at 0, 2 and
    // 4 and the first card at 1.
    ASSERT_EQ(list->count(), 7);  // three day headings and four cards
    EXPECT_TRUE(list->cardText(0).startsWith("Aujourd'hui 1 mouvement(s)")) << list->cardText(0).toStdString();
    EXPECT_TRUE(list->cardText(2).startsWith("Hier")) << list->cardText(2).toStdString();
    EXPECT_TRUE(list->cardText(4).startsWith(stocks::journal::formatDate(now - std::chrono::hours(72))));
    EXPECT_TRUE(list->cardText(1).contains("1 article(s) - " + stocks::journal::montantDevise(1500)))
        << list->cardText(1).toStdString();

    // A search changes the list and the mobile count, never the chips.
    screen->findChild<QLineEdit*>("searchController")->setText("SOR-");
    EXPECT_EQ(text("countLabel"), "2 mouvements");
    EXPECT_EQ(screen->findChild<QPushButton*>("chip_0")->text(), "Tous  4");
    EXPECT_EQ(text("mobileCount"), "2 / 4");

    // The board: the validated entry sits in no column; the exits' total is
    // that of the filtered exits only.
    screen->setViewMode(journal::HistoriqueViewMode::kanban);
    screen->findChild<QLineEdit*>("searchController")->setText("");
    // e1 stands in column 0 and both exits in column 3, which makes three cards for four
    // movements.
    EXPECT_EQ(screen->kanbanColumn(0)->count() + screen->kanbanColumn(1)->count() + screen->kanbanColumn(2)->count() +
                  screen->kanbanColumn(3)->count(),
              3);
    // 2000 for s1 plus 999.5 for s2; once the search keeps s2 alone, the total drops to 999.5.
    EXPECT_EQ(screen->kanbanTotal(3)->text(), "Total: " + stocks::journal::montantDevise(2999.5));
    screen->findChild<QLineEdit*>("searchController")->setText("s2");
    EXPECT_EQ(screen->kanbanTotal(3)->text(), "Total: " + stocks::journal::montantDevise(999.5));
    EXPECT_EQ(text("countLabel"), "1 mouvement");
    screen->findChild<QLineEdit*>("searchController")->setText("zzz");
    EXPECT_EQ(text("emptyText"), QString::fromUtf8("Aucun mouvement trouvé"));
}

// An opening stock is stored under its bare id, valued before tax only: the
// journal names it by its reason and article and shows what it is worth.
TEST_F(HistoriqueMouvementsScreenTest, AnOpeningStockIsNamedInWordsWithItsReasonAndValue) {
    const DateTime now = DateTime::now();
    MouvementStock m;
    // A reference equal to the id counts as no reference, so the title is put together from the
    // reason and the first article.
    m.id = m.reference = "STI_1798661777270_a9_1";
    m.type = TypeMouvement::entree;
    m.statut = StatutDemande::livree;
    m.motif = "Stock initial";
    m.date = m.createdAt = now;
    m.montantTotal = 70000;  // 2 x 35 000, paid to nobody: no amount tax included
    m.lignes.push_back({.articleId = "a9", .articleNom = "Perceuse", .articleCode = "PER", .quantite = 2,
                        .prixUnitaire = 35000, .stockApres = 2, .quantiteRecue = 2});
    service->addMouvementStock(m);
    open();
    const auto* list = screen->listView();
    // One day heading and one card, so the card is row 1.
    ASSERT_EQ(list->count(), 2);
    const QString carte = list->cardText(1);
    const QString attendus[] = {QString::fromUtf8("Stock initial · Perceuse"),
                                "1 article(s) - " + stocks::journal::montantDevise(70000)};
    for (const auto& t : attendus) EXPECT_TRUE(carte.contains(t)) << carte.toStdString() << " / " << t.toStdString();
    EXPECT_FALSE(carte.contains("STI_")) << carte.toStdString();
    screen->onItemTap(indexOf(m.id));
    const QStringList rows = screen->detailTexts();
    EXPECT_TRUE(rows.contains("Motif"));
    EXPECT_TRUE(rows.contains("Stock initial"));
    EXPECT_TRUE(rows.contains(stocks::journal::montantDevise(70000))) << rows.join(",").toStdString();
    EXPECT_EQ(stocks::journal::bonFromMouvement(m).montantTotal, 70000) << "the printed voucher says it too";
}

TEST_F(HistoriqueMouvementsScreenTest, DetailPanelStaysOnTheTappedMovement) {
    const DateTime now = DateTime::now();
    // e1 is an hour older than s1, so both are listed in a known order, and the same amount on
    // both leaves the kind of movement as the difference between the two details.
    add("s1", TypeMouvement::sortie, StatutDemande::livree, now, 2500, 0);
    add("e1", TypeMouvement::entree, StatutDemande::livree, now - std::chrono::hours(1), 2500, 0);
    open();
    screen->onItemTap(indexOf("s1"));
    ASSERT_TRUE(screen->detailPanel()->isVisible());
    QStringList rows = screen->detailTexts();
    // An exit's detail has no tax row even though it shows a total before tax; the entry tapped
    // below does have one, with a tax of 0.
    EXPECT_FALSE(rows.contains("TVA"));
    EXPECT_TRUE(rows.contains("Total HT"));
    // 2,5 units, not 2: the quantity keeps its decimals beside its price.
    EXPECT_TRUE(rows.contains(QString::fromUtf8("2,5 x ") + stocks::journal::montantDevise(1000))) << rows.join(",").toStdString();
    EXPECT_TRUE(rows.contains(stocks::journal::montantDevise(2500)));
    // add() records no creator, and creatorName() answers "N/A" for such a movement.
    EXPECT_TRUE(rows.contains("N/A"));

    screen->onItemTap(indexOf("e1"));
    rows = screen->detailTexts();
    EXPECT_TRUE(rows.contains("TVA"));
    // A filter that hides the selected item leaves the panel on it.
    screen->setFilter(journal::HistoriqueFilter::sorties);
    EXPECT_TRUE(screen->detailPanel()->isVisible());
    // The screen keeps the selected item itself, not its index in the filtered list, so the
    // selection outlives a filter that removes e1 from view.
    EXPECT_EQ(screen->selectedItem()->id(), "e1");
    screen->findChild<QToolButton*>("closeDetail")->click();
    EXPECT_FALSE(screen->detailPanel()->isVisible());
}

// At 1280 x 800 the detail panel shows a long article name and reference
// whole: they wrap instead of pushing the amounts out of the panel.
TEST_F(HistoriqueMouvementsScreenTest, TheDetailPanelCutsNoTextAt1280x800) {
    // add() takes no article name, so the long texts are set on the returned copy and written back
    // before the screen loads.
    MouvementStock m = add("e1", TypeMouvement::entree, StatutDemande::livree, DateTime::now(), 2'187'500, 0);
    m.lignes[0].articleNom = "Ciment Portland CEM II 42,5 R en sacs de cinquante kilogrammes livré sur palette";
    m.lignes[0].quantite = 1250.5;
    m.lignes[0].prixUnitaire = 1750;
    m.reference = "ENT-2026-000123-RECEPTION-BC-2026-0043-PARTIELLE";
    service->updateMouvementStock(m);
    open(1280);
    screen->onItemTap(indexOf("e1"));
    // The texts are measured against the widgets' final sizes, so pending layout events have to be
    // handled first.
    settle();
    ASSERT_TRUE(screen->detailPanel()->isVisible());
    // Comparing with an empty list, rather than checking a flag, makes a failure print the texts
    // that were cut.
    EXPECT_EQ(tavrin::testing::cutTexts(screen->detailPanel()), QStringList{});
}

TEST_F(HistoriqueMouvementsScreenTest, ThreadFollowsTheSelectedItem) {
    const DateTime now = DateTime::now();
    add("s1", TypeMouvement::sortie, StatutDemande::livree, now);
    add("e1", TypeMouvement::entree, StatutDemande::livree, now - std::chrono::hours(1));
    // The comment belongs to e1 and to a user other than the current one. The double space in the
    // author's name is there for the check of the initials.
    service->addCommentaire(Commentaire{.id = "c1", .targetId = "e1", .targetType = "mouvement_stock", .userId = "x",
                                        .userName = "Jean  Paul", .content = "Carton abîmé", .createdAt = now - std::chrono::minutes(5)});
    open();
    screen->onItemTap(indexOf("s1"));
    settle();
    auto* thread = screen->commentaires();
    EXPECT_TRUE(thread->commentaires().empty());
    EXPECT_EQ(thread->findChild<QLabel*>("commentairesEmpty")->text(), "Aucun commentaire.");
    // The unsent draft is written while s1 is selected; it must be gone once another item has been
    // tapped.
    thread->field()->setPlainText("Brouillon jamais envoyé");
    // A read started for one item and ended after another was tapped is dropped.
    screen->onItemTap(indexOf("e1"));
    // There is no settle() between the two taps, so the read for e1 may still be running when s1
    // is selected again. If its late result were accepted, "Carton abîmé" would show under s1.
    screen->onItemTap(indexOf("s1"));
    EXPECT_TRUE(thread->field()->toPlainText().isEmpty());
    settle();
    EXPECT_TRUE(thread->commentaires().empty());
    screen->onItemTap(indexOf("e1"));
    settle();
    ASSERT_EQ(thread->shownTexts(), QStringList{QString::fromUtf8("Carton abîmé")});
    // The name holds two words, yet the double space between them gives a single initial.
    EXPECT_EQ(CommentaireThread::initiales("Jean  Paul"), "J");
    // Its author is "x" while u_awa is logged in, so no delete button is made for it.
    EXPECT_EQ(thread->findChild<QPushButton*>("deleteCommentaire_c1"), nullptr);

    // The outer spaces are there to be trimmed: the stored text checked below has none.
    thread->field()->setPlainText(" Reçu complet ");
    thread->findChild<QPushButton*>("sendCommentaire")->click();
    settle();
    const auto stored = service->getCommentaires("e1", "mouvement_stock");
    ASSERT_EQ(stored.size(), 2u);
    // The new comment comes before c1, which is dated five minutes earlier: the newest is first.
    EXPECT_EQ(stored.front().content, "Reçu complet");
    EXPECT_EQ(stored.front().userName, "Awa Diallo");
    EXPECT_TRUE(stored.front().id.starts_with("cmt_")) << stored.front().id;
    // The time and the suffix vary between runs, so only the length is compared: 4 + 13 + 1 + 8 =
    // 26 characters.
    EXPECT_EQ(stored.front().id.size(), std::string("cmt_1772698020000_1234abcd").size()) << stored.front().id;
}

TEST_F(HistoriqueMouvementsScreenTest, NarrowLayoutKeepsTheHiddenSearch) {
    add("s1", TypeMouvement::sortie, StatutDemande::livree, DateTime::now());
    add("e1", TypeMouvement::entree, StatutDemande::livree, DateTime::now());
    // 420 is below the limit of 600, so the wide search field is hidden and the toggle governs the
    // mobile one.
    open(420);
    EXPECT_FALSE(screen->findChild<QLineEdit*>("searchController")->isVisible());
    screen->findChild<QToolButton*>("searchToggle")->click();
    auto* mobile = screen->findChild<QLineEdit*>("mobileSearch");
    ASSERT_TRUE(mobile->isVisible());
    mobile->setText("ENT");
    // The second click hides the field without clearing its text, so "ENT" goes on filtering and
    // one item of two remains.
    screen->findChild<QToolButton*>("searchToggle")->click();
    EXPECT_FALSE(mobile->isVisible());
    EXPECT_EQ(screen->filteredItems().size(), 1u);
    EXPECT_EQ(text("mobileCount"), "1 / 2");
}

TEST_F(HistoriqueMouvementsScreenTest, PrintedVouchersReadBackWithTheirTitleAndDocumentName) {
    MouvementStock e = add("e1", TypeMouvement::entree, StatutDemande::partiellementLivree, DateTime::now(), 5000);
    // Ordered 5, received 3: the two quantities differ so that the printed text tells which one
    // was used.
    e.lignes = {{.articleId = "a1", .articleNom = "Riz parfumé", .articleCode = "RZ-01", .quantite = 5,
                 .prixUnitaire = 1000, .quantiteRecue = 3}};
    service->updateMouvementStock(e);
    MouvementStock s = add("s1", TypeMouvement::sortie, StatutDemande::livree, DateTime::now() - std::chrono::hours(1));
    s.emplacementSourceId = "emp_s";
    s.emplacementSourceNom = "Magasin A";
    service->updateMouvementStock(s);
    open();
    // Has to be in place before the first print, so that the jobs and the file dialog reach the
    // recorder.
    tavrin::testing::ScopedRecordingPrinting printing;
    tavrin::testing::TempDir out;

    // The entry, through the print settings' preview, then the system dialog to a file.
    printing->dialogPdfFile = out.file("be.pdf");
    impression = parametres::ParametresImpression{};
    QString title;
    screen->onItemTap(indexOf("e1"));
    settle();
    // The click on the print button does not return until the preview is closed. The zero timer is
    // therefore queued beforehand and fires inside the dialog's own event loop, where it reads the
    // title and presses "Imprimer". Capturing `title` by reference holds because the variable
    // outlives that loop.
    QTimer::singleShot(0, [&title] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        title = modal->findChild<QLabel*>("title")->text();
        for (auto* b : modal->findChildren<QPushButton*>())
            if (b->text() == "Imprimer") b->click();
    });
    screen->findChild<QPushButton*>("printButton")->click();
    EXPECT_EQ(title, "Bon d'entree ENT-e1");
    std::ifstream in(out.file("be.pdf"), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string entree = tavrin::testing::pdfText(bytes.str());
    EXPECT_NE(entree.find("ENT-e1"), std::string::npos) << entree;
    EXPECT_NE(entree.find("Riz parfumé RZ-01 3"), std::string::npos) << "the received 3, not the ordered 5: " << entree;

    // The exit, straight to the A4 printer of the settings.
    PrintPreferencesService::clearPrinterCache();
    printing->printers = {PrinterDescription{.name = "Bureau", .isDefault = true}};
    // With the preview off and a default A4 printer named, the click prints at once, so no timer
    // is needed to answer a dialog.
    impression = parametres::ParametresImpression{.formatTicketActif = false,
                                                  .formatA4Actif = true,
                                                  .formatImpression = "a4",
                                                  .imprimanteA4ParDefaut = "Bureau",
                                                  .apercu = false};
    screen->onItemTap(indexOf("s1"));
    settle();
    screen->findChild<QPushButton*>("printButton")->click();
    ASSERT_EQ(printing->jobs.size(), 1u);
    EXPECT_EQ(printing->jobs[0].target.jobName, "BS_SOR-s1");
    const std::string sortie = tavrin::testing::pdfText(printing->jobs[0].pdfBytes);
    EXPECT_NE(sortie.find("Magasin A"), std::string::npos) << sortie;
    // The voucher takes its source warehouse from the movement, so no placeholder is left in the
    // text.
    EXPECT_EQ(sortie.find("N/A"), std::string::npos) << sortie;
    PrintPreferencesService::clearPrinterCache();
}

// Pictures for a look by eye, written only when TAVRIN_SCREENSHOT_DIR names a folder.
TEST_F(HistoriqueMouvementsScreenTest, Screenshots) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    // The style sheet applies to the whole application, so it is set only after the skip above and
    // ordinary runs are left as they were.
    qApp->setStyleSheet(AppTheme::styleSheet());
    const DateTime now = DateTime::now();
    const StatutDemande st[] = {StatutDemande::soumise, StatutDemande::partiellementLivree, StatutDemande::livree};
    // The remainder of i by 3 gives a submitted exit, a partly delivered entry and a delivered
    // entry in turn. Steps of 7 hours reach 56 hours back, which spreads the nine movements over
    // several day headings.
    for (int i = 0; i < 9; ++i) {
        auto m = add("m" + std::to_string(i), i % 3 == 0 ? TypeMouvement::sortie : TypeMouvement::entree, st[i % 3],
                     now - std::chrono::hours(7 * i), 1500.0 * (i + 1), 0);
        (void)m;
    }
    open();
    // Index 1 is the second newest, m1, a partly delivered entry; its detail panel is open in the
    // pictures.
    screen->onItemTap(1);
    settle();
    screen->grab().save(dir + "/journal_list.png");
    screen->setViewMode(journal::HistoriqueViewMode::kanban);
    settle();
    screen->grab().save(dir + "/journal_kanban.png");
    screen->setViewMode(journal::HistoriqueViewMode::grid);
    settle();
    screen->grab().save(dir + "/journal_grid.png");
}

}  // namespace tavrin::journal_screen_testing
