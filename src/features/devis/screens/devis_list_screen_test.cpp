/*
 * Runs the list screen on stored quotes and checks what reaches the user: figures, filters, cards,
 * menus and messages. Quotes are written straight to storage, a screen is opened on them, and
 * settle lets pending work finish before the result is read. Dialogs are answered by handlers
 * armed before the call that opens them. Two tests go beyond the list, into the page stack and to
 * the invoice that a conversion creates.
 */
#include "features/devis/screens/devis_list_screen.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include "core/widgets/date_range_picker.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "features/devis/screens/devis_detail_screen.h"
#include "features/devis/screens/devis_screens_test_fixture.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/facturation/screens/facture_detail_screen.h"

namespace tavrin::testing {
namespace {

using devis::DevisDetailScreen;
using devis::DevisListScreen;

// The quote list over the quote screens' real database and services.
class DevisListScreenTest : public DevisScreensTest {
protected:
    void TearDown() override {
        // The picker's answer and the invoice opener outlive a test, so they are reset here for
        // the next one. Windows left open are then closed and really deleted before the base class
        // takes down the services they use.
        DateRangePicker::setAnswerForTests({});
        devis::setFactureOpener({});
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->testAttribute(Qt::WA_DeleteOnClose)) w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DevisScreensTest::TearDown();
    }
    // A quote stored as it stands (no proforma): one line of 1 000 HT at 19.25 %.
    Devis put(const std::string& id, StatutDevis statut, DateTime dateDevis, DateTime validite,
              const std::string& client = "Awa Traoré") {
        // Each such quote comes to 1 192.5 with tax (1 000 + 192.5), the unit the amounts in the
        // tests are built from. The client id stays the same even when another name is given,
        // which is enough here because the list searches the name.
        Devis d{.id = id, .numero = "DEV-2026-" + id, .clientId = "cli_awa", .clientNom = client,
                .dateDevis = dateDevis, .dateValidite = validite,
                .lignes = {{.id = "l1", .description = "Pose", .quantite = 1, .prixUnitaireHT = 1000, .tauxTva = 19.25}},
                .statut = statut, .createdAt = dateDevis, .updatedAt = dateDevis};
        service->addDevis(d);
        return d;
    }
    static std::vector<std::string> ids(const std::vector<Devis>& v) {
        std::vector<std::string> out;
        for (const auto& d : v) out.push_back(d.id);
        return out;
    }
    template <class W>
    static W* topLevel() {
        // Finds a page that opened as a window of its own. The visibility test passes over one
        // that is closed but not yet deleted.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* t = qobject_cast<W*>(w); t && t->isVisible()) return t;
        return nullptr;
    }
    // deleteLater needs an event loop to act; this carries out the pending deletions on the spot.
    static void deferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
};

TEST_F(DevisListScreenTest, TheConversionRateCountsEveryQuoteThatLeftTheDraft) {
    const DateTime now = DateTime::now();
    struct Case {
        std::vector<StatutDevis> statuts;
        double taux;
    };
    // The rate is accepted plus converted quotes over the quotes that are no longer drafts. In the
    // last case that is 2 ÷ 4, and with nothing but drafts the rate is 0 instead of a division by
    // zero.
    const Case cases[] = {
        // An accepted quote is no longer "sent": 3 ÷ (3 + 2), not 3 ÷ 2.
        {{StatutDevis::accepte, StatutDevis::accepte, StatutDevis::accepte, StatutDevis::envoye, StatutDevis::envoye,
          StatutDevis::brouillon},
         60.0},
        {{StatutDevis::brouillon, StatutDevis::brouillon}, 0.0},
        {{}, 0.0},
        {{StatutDevis::converti, StatutDevis::accepte, StatutDevis::refuse, StatutDevis::expire}, 50.0},
    };
    for (const auto& c : cases) {
        std::vector<Devis> v;
        for (std::size_t i = 0; i < c.statuts.size(); ++i)
            v.push_back(Devis{.id = "d" + std::to_string(i), .dateDevis = now, .dateValidite = now + 24h, .statut = c.statuts[i]});
        EXPECT_DOUBLE_EQ(devis::DevisService::devisStats(v).at("tauxConversion"), c.taux) << c.statuts.size();
    }

    // On screen: a sent quote past its validity counts as expired, a quote
    // whose status is "expire" does not, and the filters leave the figures be.
    for (int i = 0; i < 3; ++i) put("acc" + std::to_string(i), StatutDevis::accepte, now - 24h * 2, now + 24h * 20);
    put("env_ok", StatutDevis::envoye, now - 24h * 2, now + 24h * 20);
    // Sent 40 days ago and out of date for 10: it counts among the sent quotes and the expired
    // ones alike, so the tiles below read 2 and 1.
    put("env_vieux", StatutDevis::envoye, now - 24h * 40, now - 24h * 10);
    put("brouillon", StatutDevis::brouillon, now - 24h, now + 24h * 29);
    auto list = open<DevisListScreen>();
    EXPECT_FALSE(list->isLoading());
    EXPECT_EQ(textOf<QLabel>(list.get(), "tauxConversion"), "60,0 %");
    // Six quotes of 1 192.5 each, the draft included.
    EXPECT_EQ(textOf<QLabel>(list.get(), "montantTotal"), devis::devisMoney(6 * 1192.5));
    EXPECT_EQ(textOf<QLabel>(list.get(), "statCount_totalDevis"), "6");
    EXPECT_EQ(textOf<QLabel>(list.get(), "statCount_envoyes"), "2");
    EXPECT_EQ(textOf<QLabel>(list.get(), "statCount_expires"), "1");
    EXPECT_EQ(textOf<QLabel>(list.get(), "statCount_acceptes"), "3");
    auto* statut = list->findChild<QComboBox*>("statutFilter");
    statut->setCurrentIndex(statut->findText(qtext("Accepté")));
    // setCurrentIndex does not emit activated, so the test sends the signal a user's choice would.
    emit statut->activated(statut->currentIndex());
    EXPECT_EQ(list->shownDevis().size(), 3u);
    EXPECT_EQ(textOf<QLabel>(list.get(), "resultCount"), "3 devis");
    EXPECT_EQ(textOf<QLabel>(list.get(), "statCount_totalDevis"), "6");
    EXPECT_EQ(textOf<QLabel>(list.get(), "tauxConversion"), "60,0 %");

    // The overdue sent quote is flagged on its card; an accepted one offers
    // conversion, a sent one offers no edit.
    list->clearFilters();
    shot(list.get(), "devis_list_statuts");
    const auto& shown = list->shownDevis();
    // The position in shownDevis is also the card's row, which is how the overdue quote's card is
    // found.
    const auto row = std::find_if(shown.begin(), shown.end(), [](const Devis& d) { return d.id == "env_vieux"; }) - shown.begin();
    EXPECT_NE(list->skeleton()->cardText(int(row)).indexOf(qtext("EXPIRÉ")), -1);
    // Joins the menu keys into one text, so that a comparison covers the order of the entries as
    // well.
    const auto keys = [&](const char* id) {
        QStringList out;
        for (const auto& a : list->rowActions(*ds->getDevisById(id))) out << a.value;
        return out.join(",");
    };
    EXPECT_EQ(keys("acc0"), "view,pdf,convert,delete");
    EXPECT_EQ(keys("env_ok"), "view,pdf,delete");
    EXPECT_EQ(keys("brouillon"), "view,edit,pdf,delete");
    list->handleMenuAction("convert", *ds->getDevisById("acc0"));
    EXPECT_EQ(bar(list.get()), qtext("Conversion en facture à implémenter"));
    EXPECT_EQ(ds->getDevisById("acc0")->statut, StatutDevis::accepte);
}

TEST_F(DevisListScreenTest, ThePeriodHoldsBothDaysWholeAndTheSearchIgnoresCase) {
    // The four dates sit on the edges of the period 10 to 12 March: the first minute of the 10th
    // and the last of the 12th belong to it, the minute before and the midnight after do not.
    put("d09", StatutDevis::brouillon, DateTime::local(2026, 3, 9, 23, 59), DateTime::local(2026, 4, 9));
    put("d10", StatutDevis::brouillon, DateTime::local(2026, 3, 10, 0, 0), DateTime::local(2026, 4, 10));
    put("d12", StatutDevis::envoye, DateTime::local(2026, 3, 12, 23, 59), DateTime::local(2026, 4, 12), "Moussa Kane");
    put("d13", StatutDevis::brouillon, DateTime::local(2026, 3, 13, 0, 0), DateTime::local(2026, 4, 13));
    auto list = open<DevisListScreen>();
    EXPECT_EQ(ids(list->shownDevis()), (std::vector<std::string>{"d13", "d12", "d10", "d09"}));  // newest first
    EXPECT_FALSE(list->skeleton()->isClearVisible());

    DateRangePicker::Options seen;
    // Answers in the user's place and notes the bounds the screen gave the picker.
    DateRangePicker::setAnswerForTests([&](DateRangePicker& picker) -> std::optional<DateRange> {
        seen = {.firstDate = picker.firstDate(), .lastDate = picker.lastDate()};
        return DateRange{QDate(2026, 3, 10), QDate(2026, 3, 12)};
    });
    list->skeleton()->periodButton()->click();
    EXPECT_EQ(seen.firstDate, QDate(2020, 1, 1));
    EXPECT_EQ(seen.lastDate, QDate::currentDate().addDays(365));
    EXPECT_EQ(ids(list->shownDevis()), (std::vector<std::string>{"d12", "d10"}));
    EXPECT_EQ(list->skeleton()->periodButton()->text(), "10/03/26 - 12/03/26");
    EXPECT_TRUE(list->skeleton()->isClearVisible());

    // Cancelling the picker keeps the period.
    DateRangePicker::setAnswerForTests([](DateRangePicker&) { return std::optional<DateRange>{}; });
    list->skeleton()->periodButton()->click();
    EXPECT_EQ(list->shownDevis().size(), 2u);

    list->clearFilters();
    auto* search = list->skeleton()->searchField();
    // Typed in lower case against numbers that begin with "DEV-". It matches d10, d12 and d13 but
    // not d09, whose number goes on with a 0.
    type(search, "dev-2026-d1");
    EXPECT_EQ(ids(list->shownDevis()), (std::vector<std::string>{"d13", "d12", "d10"}));
    type(search, "kane");
    EXPECT_EQ(ids(list->shownDevis()), (std::vector<std::string>{"d12"}));
    // A change elsewhere reloads the list under the same filters.
    put("d14", StatutDevis::brouillon, DateTime::local(2026, 3, 14, 9, 0), DateTime::local(2026, 4, 14), "Fatou Kane");
    // put writes to storage without telling the list; the counter is what makes it read again.
    bumpRefresh();
    EXPECT_EQ(ids(list->shownDevis()), (std::vector<std::string>{"d14", "d12"}));
    EXPECT_EQ(search->text(), "kane");
    // The tile counts the five stored quotes although the search shows two.
    EXPECT_EQ(textOf<QLabel>(list.get(), "statCount_totalDevis"), "5");
    type(search, "personne");
    EXPECT_TRUE(list->shownDevis().empty());
    EXPECT_EQ(textOf<QLabel>(list.get(), "emptyTitle"), qtext("Aucun devis trouvé"));
    // Quotes exist and are merely filtered out, so the page does not offer to create a first one.
    EXPECT_FALSE(shown(list.get(), "emptyButton"));
    list->skeleton()->clearButton()->click();
    EXPECT_EQ(list->shownDevis().size(), 5u);
    EXPECT_TRUE(search->text().isEmpty());
    EXPECT_EQ(list->skeleton()->periodButton()->text(), qtext("Période"));
}

TEST_F(DevisListScreenTest, AQuoteMadeThroughTheFormShowsOnTheListWithItsValidity) {
    auto list = open<DevisListScreen>();
    EXPECT_EQ(textOf<QLabel>(list.get(), "emptyTitle"), "Aucun devis");
    EXPECT_EQ(textOf<QLabel>(list.get(), "tauxConversion"), "0,0 %");
    ASSERT_TRUE(shown(list.get(), "emptyButton"));
    EXPECT_EQ(list->skeleton()->emptyButton()->text(), "Nouveau devis");

    list->findChild<QPushButton*>("createButton")->click();
    // The list stands alone here, outside a page stack, so the form opens as a window of its own
    // and is looked up among the top-level widgets.
    auto* form = topLevel<DevisFormScreen>();
    ASSERT_NE(form, nullptr);
    settle();
    type(form->findChild<QLineEdit*>("clientSearch"), "c001");
    auto* proposals = form->findChild<QListView*>("clientProposals");
    ASSERT_EQ(proposals->model()->rowCount(), 1);
    emit proposals->clicked(proposals->model()->index(0, 0));
    // The quantity of 2 is what the card later shows as "2 article(s)".
    addLigne(*form, "pose", {}, "2", {}, "0");
    type(form->findChild<QLineEdit*>("dureeField"), "30");
    // Read before saving, because the form is gone afterwards.
    const QString validite = devis::devisDay(form->dateValidite());
    form->findChild<QPushButton*>("enregistrerButton")->click();
    deferredDeletes();  // the form leaves; the list loads again
    settle();
    EXPECT_EQ(topLevel<DevisFormScreen>(), nullptr);
    ASSERT_EQ(list->skeleton()->cardCount(), 1);
    const QString text = list->skeleton()->cardText(0);
    EXPECT_NE(text.indexOf(qtext("Valable jusqu'au ") + validite), -1) << text.toStdString();
    EXPECT_NE(text.indexOf(qtext("Créé le ") + devis::devisDay(DateTime::now())), -1) << text.toStdString();
    EXPECT_NE(text.indexOf("2 article(s)"), -1) << text.toStdString();
    EXPECT_NE(text.indexOf(qtext("Brouillon")), -1);
    EXPECT_EQ(textOf<QLabel>(list.get(), "statCount_brouillons"), "1");
    shot(list.get(), "devis_list");

    // A tap on the card opens the quote's sheet.
    emit list->skeleton()->cardClicked(0);
    settle();
    auto* sheet = topLevel<DevisDetailScreen>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->devis()->id, list->shownDevis()[0].id);
}

TEST_F(DevisListScreenTest, ADeletionIsJournalledOnlyOnceItHappened) {
    const DateTime now = DateTime::now();
    const Devis a = put("dev_a", StatutDevis::envoye, now - 24h, now + 24h * 10);
    // The journal turns away a generic label as record identifier.
    const Devis b = put("catalogue", StatutDevis::brouillon, now - 48h, now + 24h * 10);
    auto list = open<DevisListScreen>();

    // Armed before the call below, which does not return until the dialog is answered.
    whenDialog("supprimerDialog", [](QDialog* dlg) { clickIn(dlg, "annulerButton"); });
    list->handleMenuAction("delete", a);
    EXPECT_TRUE(ds->getDevisById(a.id));

    whenDialog("supprimerDialog", [&](QDialog* dlg) {
        EXPECT_EQ(textOf<QLabel>(dlg, "dialogText"), "Voulez-vous vraiment supprimer le devis " + QString::fromStdString(a.numero) + " ?");
        clickIn(dlg, "ouiButton");
    });
    list->handleMenuAction("delete", a);
    settle();
    EXPECT_EQ(bar(list.get()), qtext("Devis supprimé"));
    EXPECT_FALSE(ds->getDevisById(a.id));
    EXPECT_EQ(journalEntries(), 1u);
    // The deletion's own callback starts a reload; this second wait lets it finish before the rows
    // are compared.
    settle();
    EXPECT_EQ(ids(list->shownDevis()), (std::vector<std::string>{"catalogue"}));

    // A journal that fails says so, and the quote stays deleted.
    whenDialog("supprimerDialog", [](QDialog* dlg) { clickIn(dlg, "ouiButton"); });
    list->confirmDelete(b);
    settle();
    // The first eight characters are exactly the prefix "Erreur: "; the journal's own wording is
    // left out of the check.
    EXPECT_EQ(bar(list.get()).left(8), "Erreur: ");
    EXPECT_FALSE(ds->getDevisById(b.id));
    // Still the one entry of the first deletion.
    EXPECT_EQ(journalEntries(), 1u);
    settle();
    EXPECT_TRUE(list->shownDevis().empty());

    // A refused deletion leaves the quote and no journal line.
    const Devis c = put("dev_c", StatutDevis::brouillon, now, now + 24h * 10);
    // The open list keeps the rights it read earlier, and confirmDelete does not look at them. The
    // refusal expected below thus comes from the deletion itself, not from a hidden menu entry.
    users->setCurrentUser(users::User{.id = "u2", .username = "moussa", .firstName = "Moussa", .lastName = "Kane"});
    whenDialog("supprimerDialog", [](QDialog* dlg) { clickIn(dlg, "ouiButton"); });
    list->confirmDelete(c);
    settle();
    EXPECT_EQ(bar(list.get()), qtext("Erreur: Vous n'avez pas la permission d'effectuer cette action"));
    EXPECT_TRUE(ds->getDevisById(c.id));
    EXPECT_EQ(journalEntries(), 1u);

    // Rights are read when the list opens: a new one offers only "Voir".
    auto other = open<DevisListScreen>();
    EXPECT_FALSE(shown(other.get(), "createButton"));
    EXPECT_EQ(other->rowActions(c).size(), 1u);
}

TEST_F(DevisListScreenTest, InThePageStackTheSheetLeavesAfterItsDeletionAndTheListReloads) {
    const DateTime now = DateTime::now();
    put("dev_a", StatutDevis::brouillon, now - 24h, now + 24h * 10);
    put("dev_b", StatutDevis::envoye, now - 48h, now + 24h * 10);
    auto* list = new DevisListScreen(services());
    PageStack stack(list);
    stack.resize(1280, 800);
    stack.show();
    settle();
    ASSERT_EQ(ids(list->shownDevis()), (std::vector<std::string>{"dev_a", "dev_b"}));
    // Row 0 is dev_a, the more recent of the two.
    list->handleMenuAction("view", list->shownDevis()[0]);
    settle();
    auto* sheet = qobject_cast<DevisDetailScreen*>(stack.top());
    ASSERT_NE(sheet, nullptr);
    whenDialog("supprimerDialog", [](QDialog* dlg) { clickIn(dlg, "ouiButton"); });
    sheet->confirmDelete();
    // The sheet's removal is a deferred deletion, and the list reloads once it has gone, hence the
    // wait that follows.
    deferredDeletes();
    settle();
    EXPECT_EQ(stack.top(), list) << "only the sheet left the stack";
    EXPECT_EQ(ids(list->shownDevis()), (std::vector<std::string>{"dev_b"}));
    EXPECT_EQ(journalEntries(), 1u);

    // The form opened from a draft's menu leaves the stack on saving.
    put("dev_c", StatutDevis::brouillon, now, now + 24h * 10);
    // As put does not notify the list, the new draft is loaded by hand.
    list->loadData();
    settle();
    list->handleMenuAction("edit", *ds->getDevisById("dev_c"));
    settle();
    auto* form = qobject_cast<DevisFormScreen*>(stack.top());
    ASSERT_NE(form, nullptr);
    // Saved without a change, which is enough for the form to close.
    form->findChild<QPushButton*>("enregistrerButton")->click();
    deferredDeletes();
    settle();
    EXPECT_EQ(stack.top(), list);
    // dev_b and the draft dev_c; dev_a was deleted above.
    EXPECT_EQ(list->shownDevis().size(), 2u);
}

TEST_F(DevisListScreenTest, TheConversionMessageOffersTheNewInvoice) {
    // Supplies what the message's "Voir" button calls, here a real invoice page over the fixture's
    // services, so that the invoice can be checked once open.
    devis::setFactureOpener([this](QWidget* parent, const std::string& factureId) {
        facturation::openPage(parent, new facturation::FactureDetailScreen(
                                          {.database = service.get(), .facturation = fs.get(), .users = users.get(),
                                           .refreshCounter = &refresh},
                                          factureId));
    });
    const Devis d = stocker("dev_conv", StatutDevis::accepte, DateTime::now() + 24h * 10,
                            {{.id = "l1", .description = "Pose", .quantite = 1, .prixUnitaireHT = 1000}});
    auto sheet = open<DevisDetailScreen>(d.id);
    whenDialog("convertirDialog", [](QDialog* dlg) { clickIn(dlg, "ouiButton"); });
    sheet->findChild<QPushButton*>("convertirButton")->click();
    settle();
    // The conversion leaves the new invoice's id on the quote, which gives the test the number to
    // expect in the message and in the page title.
    const auto factureId = ds->getDevisById(d.id)->factureId;
    ASSERT_TRUE(factureId);
    const std::string numero = fs->getFactureById(*factureId)->numero;
    EXPECT_EQ(bar(sheet.get()), "Facture " + QString::fromStdString(numero) + qtext(" créée avec succès"));
    QPushButton* voir = MessageBar::of(sheet.get())->actionButton();
    ASSERT_NE(voir, nullptr);
    EXPECT_EQ(voir->text(), "Voir");
    QTest::mouseClick(voir, Qt::LeftButton);
    settle();
    auto* facture = topLevel<facturation::FactureDetailScreen>();
    ASSERT_NE(facture, nullptr);
    EXPECT_EQ(textOf<QLabel>(facture, "title"), QString::fromStdString(numero));
    // Using the button also puts the message away.
    EXPECT_FALSE(MessageBar::of(sheet.get())->isShowing());
}

}  // namespace
}  // namespace tavrin::testing
