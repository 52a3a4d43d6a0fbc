/*
 * Drives the credit-note screen the way a user does and checks both what it shows and what the
 * store holds afterwards. Each test seeds notes, opens the screen on a page stack or by itself,
 * acts through the filters, buttons or row actions, and lets settle finish the pending work before
 * looking. Since confirmations open in the middle of an action, whenDialog has to be given its
 * answer before the action is triggered. Amounts start from a 10000 line at 19.25 % unless a test
 * says otherwise, which makes 11925 with tax.
 */
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>

#include "core/theme/app_theme.h"
#include "core/widgets/date_range_picker.h"
#include "features/facturation/screens/avoirs_list_screen.h"
#include "features/facturation/screens/avoirs_reglements_test_fixture.h"
#include "features/facturation/screens/facture_detail_screen.h"
#include "features/facturation/screens/reglements_list_screen.h"

namespace tavrin::facturation::testing {
namespace {

using namespace std::chrono_literals;

// The id is the seed for the note's number, its invoice id and its invoice number, so a test can
// tell them apart by their prefix.
class AvoirsListTest : public ListesScreensTest {
protected:
    // A stored credit note of one line of `ht` before VAT at 19.25 %.
    Avoir avoir(const std::string& id, StatutAvoir statut, DateTime date, double ht = 10000, double rembourse = 0,
                MotifAvoir motif = MotifAvoir::retourMarchandise,
                ModeRemboursement mode = ModeRemboursement::avoirClient) {
        Avoir a;
        a.id = id;
        a.numero = "AV-2026-" + id;
        a.factureOrigineId = "fac_" + id;
        a.factureOrigineNumero = "FAC-2026-" + id;
        a.motif = motif;
        a.clientNom = "Boulangerie Mami";
        a.dateAvoir = date;
        // A quantity of 1 keeps the sums easy to follow: 10000 plus 1925 of VAT gives 11925.
        a.lignes = {LigneFacture{.id = "la_" + id, .description = "Retour", .quantite = 1, .prixUnitaireHT = ht,
                                 .tauxTva = 19.25}};
        a.modeRemboursement = mode;
        a.montantRembourse = rembourse;
        a.statut = statut;
        a.createdAt = date;
        service->addAvoir(a);
        return a;
    }
    // The position among the visible notes, which is also the card row expected by cardText and
    // triggerRowAction. It has to be asked again after a filter or a reload.
    static int rowOf(const AvoirsListScreen& list, const std::string& id) { return ListesScreensTest::rowOf(list.visibleAvoirs(), id); }
};

TEST_F(AvoirsListTest, StripCountsEveryCreditNoteWhateverTheFilters) {
    AppConstants::setShowDecimals(false);
    auto* stack = stackOf(new AvoirsListScreen(screens()));
    auto* list = top<AvoirsListScreen>(stack);
    // First the empty screen: zero counts, a zero amount and the empty title, before any note is
    // stored.
    EXPECT_EQ(stat(list, "total"), "0");
    EXPECT_EQ(tile(list, "montantTotal"), ecranMontant(0));
    EXPECT_EQ(textOf<QLabel>(list, "resultCount"), "0 avoir(s)");
    EXPECT_EQ(textOf<QLabel>(list, "emptyTitle"), QString::fromUtf8("Aucun avoir trouvé"));

    const DateTime now = DateTime::now();
    // Stored from oldest to newest, so the order checked below cannot come from insertion alone.
    avoir("01", StatutAvoir::brouillon, now.subtract(24h * 3));
    avoir("02", StatutAvoir::valide, now.subtract(24h * 2), 10000, 4000, MotifAvoir::gesteCommercial);
    avoir("03", StatutAvoir::rembourse, now.subtract(24h), 10000, 11925);
    // Twice the amount of the others and cancelled, so leaving cancelled notes out of the totals
    // would show.
    avoir("04", StatutAvoir::annule, now, 20000);
    bumpRefresh();  // a change elsewhere reloads the list
    ASSERT_EQ(list->visibleAvoirs().size(), 4u);
    EXPECT_EQ(list->visibleAvoirs()[0].id, "04");  // newest first
    EXPECT_EQ(textOf<QLabel>(list, "resultCount"), "4 avoir(s)");
    for (const auto& [key, count] : {std::pair{"total", "4"}, {"brouillon", "1"}, {"valide", "1"}, {"rembourse", "1"},
                                     {"annule", "1"}})
        EXPECT_EQ(stat(list, key), count) << key;
    // Three notes of 11925 and one of 23850 make 59625, which is five times 11925.
    EXPECT_EQ(tile(list, "montantTotal"), ecranMontant(5 * 11925));
    EXPECT_EQ(tile(list, "rembourse"), ecranMontant(15925));
    // 59625 less the 4000 and 11925 refunded leaves 43700.
    EXPECT_EQ(tile(list, "solde"), ecranMontant(5 * 11925 - 15925));

    auto* sk = list->skeleton();
    const QString partly = sk->cardText(rowOf(*list, "02"));
    EXPECT_TRUE(partly.contains(QString::fromUtf8("Remboursé: ") + ecranMontant(4000))) << partly.toStdString();
    // 11925 less 4000: a part refund shows both the amount returned and what is left.
    EXPECT_TRUE(partly.contains("Solde: " + ecranMontant(7925))) << partly.toStdString();
    EXPECT_TRUE(partly.contains("Geste commercial"));
    EXPECT_TRUE(partly.contains("Facture: FAC-2026-02"));
    const QString whole = sk->cardText(rowOf(*list, "03"));
    EXPECT_TRUE(whole.contains(QString::fromUtf8("Remboursé: "))) << whole.toStdString();
    // Refunded in full, so the card names the refund but no balance.
    EXPECT_FALSE(whole.contains("Solde: "));
    EXPECT_FALSE(sk->cardText(rowOf(*list, "01")).contains(QString::fromUtf8("Remboursé: ")));

    // Filters narrow the cards, never the strip.
    list->findChild<QComboBox*>("statutFilter")->setCurrentText(QString::fromUtf8("Validé"));
    ASSERT_EQ(list->visibleAvoirs().size(), 1u);
    EXPECT_EQ(list->visibleAvoirs()[0].id, "02");
    EXPECT_TRUE(sk->isClearVisible());
    EXPECT_EQ(sk->clearButton()->toolTip(), "Effacer les filtres");
    // Added on top of the status filter. Note 02 has the reason gesteCommercial, so nothing
    // satisfies both.
    list->findChild<QComboBox*>("motifFilter")->setCurrentText("Autre");
    EXPECT_TRUE(list->visibleAvoirs().empty());
    EXPECT_EQ(textOf<QLabel>(list, "emptyTitle"), QString::fromUtf8("Aucun avoir trouvé"));
    EXPECT_EQ(stat(list, "total"), "4");
    list->clearFilters();
    EXPECT_EQ(list->visibleAvoirs().size(), 4u);
    EXPECT_FALSE(sk->isClearVisible());
    EXPECT_EQ(list->findChild<QComboBox*>("statutFilter")->currentText(), "Tous");

    // The search ignores case and looks at the client, the credit note and the invoice numbers.
    sk->searchField()->setText("fac-2026-03");
    ASSERT_EQ(list->visibleAvoirs().size(), 1u);
    EXPECT_EQ(list->visibleAvoirs()[0].id, "03");
    // Lower case against the stored "AV-2026-01" to "AV-2026-04": the shared start of the
    // credit-note numbers matches all four.
    sk->searchField()->setText("av-2026-0");
    EXPECT_EQ(list->visibleAvoirs().size(), 4u);
}

// Sets each status against three users: one with all the rights used here, one who may only
// validate, and nobody logged in. The comparison covers the order of the entries as well as their
// presence.
TEST_F(AvoirsListTest, MenuEntriesFollowTheStatusAndTheRights) {
    const DateTime now = DateTime::now();
    avoir("br", StatutAvoir::brouillon, now);
    avoir("va", StatutAvoir::valide, now, 10000, 1000);
    avoir("vr", StatutAvoir::valide, now, 10000, 11924.995);  // balance 0.005: nothing left to refund
    avoir("rb", StatutAvoir::rembourse, now, 10000, 11925);
    avoir("an", StatutAvoir::annule, now);
    const QStringList viewOnly{"details", "facture"};
    // An empty user means no session. The menus are keyed by the id of the seeded note.
    struct Case {
        std::optional<users::User> user;
        std::map<std::string, QStringList> menus;
    };
    // Holding a single right shows that each entry depends on its own one: a draft offers
    // validation, and a validated note offers nothing beyond viewing.
    const users::User valideur{.id = "u_v", .username = "v", .firstName = "Val", .lastName = "Ideur",
                               .directPermissions = users::PermissionMap{{kModuleFacturationDevis, {"valider_avoir"}}}};
    const std::vector<Case> cases{
        {caissier,
         {{"br", {"details", "facture", "edit", "validate", "cancel", "delete"}},
          {"va", {"details", "facture", "refund", "cancel"}},
          {"vr", {"details", "facture", "cancel"}},
          {"rb", viewOnly},
          {"an", viewOnly}}},
        {valideur, {{"br", {"details", "facture", "validate"}}, {"va", viewOnly}}},
        {std::nullopt, {{"br", viewOnly}, {"va", viewOnly}}},
    };
    for (const auto& c : cases) {
        // The session must be set before the screen is built, because the rights are read in its
        // constructor. That is also why each case makes a new screen.
        if (c.user) users->setCurrentUser(*c.user);
        else users->logout();
        AvoirsListScreen list(screens());
        settle();
        for (const auto& [id, menu] : c.menus)
            EXPECT_EQ(values(list.rowActions(list.visibleAvoirs()[std::size_t(rowOf(list, id))])), menu)
                << (c.user ? c.user->username : "nobody") << " " << id;
    }
}

// Follows one note from draft to validated to cancelled, and checks that the linked invoice stays
// as it was.
TEST_F(AvoirsListTest, ValidateAndCancelChangeOnlyTheStatus) {
    const DateTime now = DateTime::now();
    Facture origine = facture("fac_01", "FAC-2026-01", StatutFacture::validee, now.subtract(24h * 10), now.add(24h * 20));
    avoir("01", StatutAvoir::brouillon, now.subtract(24h * 2));
    auto* stack = stackOf(new AvoirsListScreen(screens()));
    auto* list = top<AvoirsListScreen>(stack);
    auto* sk = list->skeleton();
    // Taken before any action, for the comparison at the end.
    const auto changes = FacturationService::facturationChangeNotifier().value();

    // Dismissing the confirmation changes nothing and says nothing.
    MessageBar::of(stack)->dismiss();
    whenDialog("validerAvoirDialog", [](QDialog* d) { d->reject(); });
    sk->triggerRowAction(0, "validate");
    settle();
    EXPECT_EQ(service->getAllAvoirs()[0].statut, StatutAvoir::brouillon);
    EXPECT_FALSE(MessageBar::of(stack)->isShowing());

    // Moving the clock makes the moment of validation different from the moment the note was
    // seeded, so the stored time can only come from the press.
    clock->set(now.add(5min));
    whenDialog("validerAvoirDialog", [](QDialog* d) {
        EXPECT_EQ(d->findChild<QLabel*>("confirmText")->text(), "Voulez-vous valider l'avoir AV-2026-01 ?");
        clickIn(d, "confirmButton");
    });
    sk->triggerRowAction(0, "validate");
    settle();
    EXPECT_EQ(messageText(stack), QString::fromUtf8("Avoir validé avec succès"));
    EXPECT_EQ(messageKind(stack), MessageKind::success);
    // Read again from the store, since the note held by the screen would not prove that anything
    // was written.
    Avoir stored = service->getAllAvoirs()[0];
    EXPECT_EQ(stored.statut, StatutAvoir::valide);
    ASSERT_TRUE(stored.validatedAt);
    EXPECT_TRUE(stored.validatedAt->isAtSameMomentAs(now.add(5min)));
    EXPECT_FALSE(stored.validatedBy);  // who validated is not recorded here
    EXPECT_EQ(stat(list, "valide"), "1");  // reloaded

    // Five more minutes, so a cancellation that overwrote the validation time would be seen below.
    clock->set(now.add(10min));
    whenDialog("annulerAvoirDialog", [](QDialog* d) { clickIn(d, "confirmButton"); });
    sk->triggerRowAction(0, "cancel");
    settle();
    EXPECT_EQ(messageText(stack), QString::fromUtf8("Avoir annulé"));
    EXPECT_EQ(messageKind(stack), MessageKind::warning);
    // The earlier copy is replaced: a cancellation changes the status and must leave the time of
    // validation in place.
    stored = service->getAllAvoirs()[0];
    EXPECT_EQ(stored.statut, StatutAvoir::annule);
    EXPECT_TRUE(stored.validatedAt->isAtSameMomentAs(now.add(5min)));
    EXPECT_EQ(values(list->rowActions(list->visibleAvoirs()[0])), (QStringList{"details", "facture"}));

    // Neither the origin invoice nor the module's change counter moved.
    const Facture after = *fs->getFactureById(origine.id);
    // Looked up anew by id; the settled amount of the invoice is still zero after both actions.
    EXPECT_EQ(after.statut, StatutFacture::validee);
    EXPECT_EQ(after.montantRegle, 0);
    EXPECT_EQ(FacturationService::facturationChangeNotifier().value(), changes);
}

// Checks that the rights are enforced by the service and not only by the menu. The screen is
// opened first and the user replaced afterwards, so its stored flags still allow what the service
// must refuse.
TEST_F(AvoirsListTest, ServiceRefusesAStatusWithoutItsRight) {
    const DateTime now = DateTime::now();
    const Avoir a = avoir("01", StatutAvoir::brouillon, now);
    auto* stack = stackOf(new AvoirsListScreen(screens()));
    auto* list = top<AvoirsListScreen>(stack);
    // The right went away after the list opened: the service still says no.
    users->setCurrentUser(users::User{.id = "u_a", .username = "a", .firstName = "An", .lastName = "Nul",
                                      .directPermissions = users::PermissionMap{{kModuleFacturationDevis, {"annuler_avoir"}}}});
    whenDialog("validerAvoirDialog", [](QDialog* d) { clickIn(d, "confirmButton"); });
    list->skeleton()->triggerRowAction(0, "validate");
    settle();
    // The screen puts its own prefix in front of the service's text, so the refusal reaches the
    // user unchanged.
    EXPECT_EQ(messageText(stack), QString::fromUtf8("Erreur lors de la validation: ") + kPermissionRefusee);
    EXPECT_EQ(messageKind(stack), MessageKind::failure);
    EXPECT_EQ(service->getAllAvoirs()[0].statut, StatutAvoir::brouillon);

    // EXPECT_THROW checks only the type. The inner catch compares the text and throws again, so
    // that the macro still sees the exception.
    EXPECT_THROW(
        try { fs->validerAvoir(a.id); } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), kPermissionRefusee);
            throw;
        },
        std::runtime_error);
    // The one right this user does hold works on the same draft, so the refusal above came from
    // the missing right and not from the note.
    fs->annulerAvoir(a.id);
    EXPECT_EQ(service->getAllAvoirs()[0].statut, StatutAvoir::annule);

    // Settlements have rights of their own: being allowed to cancel a credit note opens neither
    // their validation nor their cancellation.
    Reglement r{.id = "reg_1", .numero = "REG-2026-00001", .montant = 500, .statut = StatutReglement::brouillon};
    fs->addReglement(r);
    EXPECT_THROW(fs->validerReglement(r.id), std::runtime_error);
    EXPECT_THROW(fs->annulerReglement(r.id, ""), std::runtime_error);
    // With no user at all, even the action that worked a moment ago is refused.
    users->logout();
    EXPECT_THROW(fs->annulerAvoir(a.id), std::runtime_error);
    EXPECT_EQ(service->getAllReglements()[0].statut, StatutReglement::brouillon);
}

// Makes the store fail first on writing, then on reading, and checks that each failure is reported
// while the list stays on screen.
TEST_F(AvoirsListTest, FailuresShowTheirMessageAndKeepWhatIsShown) {
    const DateTime now = DateTime::now();
    avoir("01", StatutAvoir::brouillon, now);
    avoir("02", StatutAvoir::valide, now.subtract(24h));
    auto* stack = stackOf(new AvoirsListScreen(screens()));
    auto* list = top<AvoirsListScreen>(stack);
    // The trigger aborts each update of the table with a known text, which lets the test follow
    // that text from the database up to the message bar.
    service->isar().withWriteConnection([](SqliteConnection& c) {
        c.execute("CREATE TRIGGER refuse_avoir BEFORE UPDATE ON \"AvoirIsar\" BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
    });
    // Both actions can use the same note, because the first failure leaves it a draft and a draft
    // may also be cancelled.
    for (const auto& [action, dialog, prefix] :
         {std::tuple{"validate", "validerAvoirDialog", "Erreur lors de la validation: "},
          {"cancel", "annulerAvoirDialog", "Erreur lors de l'annulation: "}}) {
        whenDialog(dialog, [](QDialog* d) { clickIn(d, "confirmButton"); });
        list->skeleton()->triggerRowAction(rowOf(*list, "01"), action);
        settle();
        EXPECT_TRUE(messageText(stack).startsWith(QString::fromUtf8(prefix))) << messageText(stack).toStdString();
        EXPECT_TRUE(messageText(stack).contains("disque plein"));
        EXPECT_EQ(messageKind(stack), MessageKind::failure);
    }
    EXPECT_EQ(service->getAllAvoirs()[0].statut, StatutAvoir::brouillon);

    // With the table renamed, the next read has nothing to select from and fails, while the rows
    // themselves are kept.
    service->isar().withWriteConnection(
        [](SqliteConnection& c) { c.execute("ALTER TABLE \"AvoirIsar\" RENAME TO \"AvoirIsarAbsente\""); });
    list->findChild<QPushButton*>("refreshButton")->click();
    settle();
    EXPECT_TRUE(messageText(stack).startsWith("Erreur lors du chargement: ")) << messageText(stack).toStdString();
    // The loading flag has to fall on failure too, and the two cards and the count are those of
    // the last good load.
    EXPECT_FALSE(list->isLoading());
    EXPECT_EQ(list->skeleton()->cardCount(), 2);
    EXPECT_EQ(stat(list, "total"), "2");
    // The table gets its name back before the test ends.
    service->isar().withWriteConnection(
        [](SqliteConnection& c) { c.execute("ALTER TABLE \"AvoirIsarAbsente\" RENAME TO \"AvoirIsar\""); });
}

// Covers the invoice page, for an invoice that exists and one that does not, and the entries that
// only answer with a message.
TEST_F(AvoirsListTest, InvoiceSheetAndTheEntriesNotBuiltYet) {
    AppConstants::setShowDecimals(false);
    const DateTime now = DateTime::now();
    // Only fac_01 is stored, so the invoice id of note 02 leads nowhere.
    facture("fac_01", "FAC-2026-01", StatutFacture::validee, now.subtract(24h * 10), now.add(24h * 20));
    avoir("01", StatutAvoir::brouillon, now);
    avoir("02", StatutAvoir::valide, now.subtract(24h));  // its invoice no longer exists
    auto* stack = stackOf(new AvoirsListScreen(screens()));
    auto* list = top<AvoirsListScreen>(stack);
    auto* sk = list->skeleton();

    sk->triggerRowAction(rowOf(*list, "01"), "facture");
    settle();
    auto* sheet = top<FactureDetailScreen>(stack);
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->facture());
    EXPECT_EQ(sheet->facture()->numero, "FAC-2026-01");
    stack->pop();
    settle();
    sk->triggerRowAction(rowOf(*list, "02"), "facture");
    settle();
    sheet = top<FactureDetailScreen>(stack);
    // The page opens all the same; it holds no invoice and shows its not-found label.
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->facture());
    EXPECT_FALSE(sheet->findChild<QLabel*>("notFound")->isHidden());
    stack->pop();
    settle();

    // A snapshot of the store, set against the one taken after all the entries have been used.
    const auto before = service->getAllAvoirs();
    // The bar is emptied before each act, so a text left by the previous one cannot satisfy the
    // check.
    const auto says = [&](auto act, const QString& text) {
        MessageBar::of(stack)->dismiss();
        act();
        settle();
        EXPECT_EQ(messageText(stack), text);
    };
    says([&] { list->findChild<QPushButton*>("createButton")->click(); },
         QString::fromUtf8("Fonctionnalité de création d'avoir à venir"));
    says([&] { sk->triggerRowAction(rowOf(*list, "01"), "edit"); },
         QString::fromUtf8("Fonctionnalité de modification à venir"));
    says([&] { sk->triggerRowAction(rowOf(*list, "02"), "refund"); },
         QString::fromUtf8("Fonctionnalité d'enregistrement de remboursement à venir"));
    // The deletion is confirmed, not dismissed, so the comparison below covers the full course of
    // that entry.
    whenDialog("supprimerAvoirDialog", [](QDialog* d) { clickIn(d, "confirmButton"); });
    says([&] { sk->triggerRowAction(rowOf(*list, "01"), "delete"); },
         QString::fromUtf8("Fonctionnalité de suppression à implémenter dans le service"));
    EXPECT_EQ(messageKind(stack), MessageKind::warning);
    const auto after = service->getAllAvoirs();
    ASSERT_EQ(after.size(), before.size());
    // Comparing the JSON covers each written field, not just the status.
    for (std::size_t i = 0; i < after.size(); ++i) EXPECT_EQ(after[i].toJson(), before[i].toJson());
}

// Places notes on both sides of each limit. Midnight on the 10th and 23:59 on the 12th are kept;
// 23:59 on the 9th and midnight on the 13th fall outside.
TEST_F(AvoirsListTest, PeriodKeepsItsLastDayWholeWithinTheFixedBounds) {
    avoir("10", StatutAvoir::brouillon, DateTime::local(2026, 3, 10));
    avoir("12", StatutAvoir::brouillon, DateTime::local(2026, 3, 12, 23, 59));
    avoir("13", StatutAvoir::brouillon, DateTime::local(2026, 3, 13));
    avoir("09", StatutAvoir::brouillon, DateTime::local(2026, 3, 9, 23, 59));
    AvoirsListScreen list(screens());
    settle();
    // Stands in for the user's choice in the picker and, while there, checks the dates the picker
    // was allowed to offer.
    DateRangePicker::setAnswerForTests([](DateRangePicker& p) {
        EXPECT_EQ(p.firstDate(), QDate(2020, 1, 1));
        EXPECT_EQ(p.lastDate(), QDate(2030, 1, 1));
        return DateRange{QDate(2026, 3, 10), QDate(2026, 3, 12)};
    });
    list.skeleton()->periodButton()->click();
    // The answer is a global hook, so it is taken off again and later pickers behave as usual.
    DateRangePicker::setAnswerForTests({});
    std::vector<std::string> ids;
    for (const auto& a : list.visibleAvoirs()) ids.push_back(a.id);
    // Two of the four notes remain, still with the latest first.
    EXPECT_EQ(ids, (std::vector<std::string>{"12", "10"}));
    EXPECT_EQ(list.skeleton()->periodButton()->text(), "10/03 - 12/03");
    list.clearFilters();
    EXPECT_EQ(list.skeleton()->periodButton()->text(), QString::fromUtf8("Période"));
    EXPECT_EQ(list.visibleAvoirs().size(), 4u);
}

TEST_F(AvoirsListTest, DetailDialogLines) {
    AppConstants::setShowDecimals(false);
    // A refund of 2000 out of 11925 leaves the 9925 looked for below.
    Avoir a = avoir("01", StatutAvoir::valide, DateTime::local(2026, 12, 1), 10000, 2000);
    a.motifDetail = "Carton abîmé";
    a.referenceRemboursement = "VIR-778";  // no refund date: the reference stays out
    a.notes = "Voir avec la comptabilité";
    service->updateAvoir(a);
    AvoirsListScreen list(screens());
    settle();
    list.skeleton()->triggerRowAction(0, "details");
    QStringList texts = detailTexts();
    // The labels appear with a colon here although the screen supplies them without one; the
    // dialog adds it.
    for (const char* expected : {"AV-2026-01", "Client:", "Facture origine:", "FAC-2026-01", "Détail motif:", "Carton abîmé",
                                 "Date:", "01/12/2026", "Mode remboursement:", "Avoir client (crédit)", "Total TTC:",
                                 "Montant remboursé:", "Solde avoir:", "Notes:"})
        EXPECT_TRUE(texts.contains(QString::fromUtf8(expected))) << expected << " in " << texts.join("|").toStdString();
    EXPECT_TRUE(texts.contains(ecranMontant(9925)));
    EXPECT_FALSE(texts.contains(QString::fromUtf8("Référence:")));

    // The same reference with a refund date beside it: this time both lines must appear.
    a.dateRemboursement = DateTime::local(2026, 12, 5);
    service->updateAvoir(a);
    // The screen works on copies read earlier, so it needs a reload before the dialog can show the
    // new date.
    bumpRefresh();
    list.skeleton()->triggerRowAction(0, "details");
    texts = detailTexts();
    EXPECT_TRUE(texts.contains("Date remboursement:"));
    EXPECT_TRUE(texts.contains(QString::fromUtf8("Référence:")));
    EXPECT_TRUE(texts.contains("VIR-778"));
}

// Saves pictures of the screens for a person to look at and asserts nothing about them. It runs
// only when the environment names a folder.
TEST_F(AvoirsListTest, Screenshots) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    QDir().mkpath(dir);
    qApp->setStyleSheet(AppTheme::styleSheet());
    AppConstants::setShowDecimals(false);
    const DateTime now = DateTime::now();
    avoir("00012", StatutAvoir::brouillon, now.subtract(24h), 45000);
    avoir("00011", StatutAvoir::valide, now.subtract(24h * 3), 120000, 50000, MotifAvoir::erreurFacturation,
          ModeRemboursement::remboursementVirement);
    // 8000 before VAT is 9540 with it, so this note is refunded in full and its card carries no
    // balance.
    avoir("00010", StatutAvoir::rembourse, now.subtract(24h * 9), 8000, 9540, MotifAvoir::gesteCommercial,
          ModeRemboursement::remboursementEspeces);
    avoir("00009", StatutAvoir::annule, now.subtract(24h * 20), 15000, 0, MotifAvoir::annulationCommande);
    const auto reg = [&](const std::string& n, TypeReglement type, StatutReglement statut, double montant,
                         std::vector<AffectationReglement> aff, ModeReglement mode, int jours) {
        fs->addReglement(Reglement{.id = "reg_" + n, .numero = "REG-2026-" + n, .type = type, .clientNom = "Boulangerie Mami",
                                        .dateReglement = now.subtract(24h * jours), .montant = montant, .modeReglement = mode,
                                        .reference = std::optional<std::string>("REF-" + n), .affectations = std::move(aff),
                                        .statut = statut});
    };
    reg("00031", TypeReglement::encaissement, StatutReglement::valide, 85000,
        {{.factureId = "f1", .factureNumero = "FAC-2026-00041", .montantAffecte = 85000}}, ModeReglement::virement, 1);
    // Only 12000 of the 30000 is allocated to an invoice, which gives the pictures a partly
    // allocated settlement.
    reg("00032", TypeReglement::encaissement, StatutReglement::brouillon, 30000,
        {{.factureId = "f2", .factureNumero = "FAC-2026-00042", .montantAffecte = 12000}}, ModeReglement::mobileMoney, 2);
    reg("00033", TypeReglement::remboursement, StatutReglement::valide, 9540, {}, ModeReglement::especes, 4);
    reg("00034", TypeReglement::encaissement, StatutReglement::annule, 5000, {}, ModeReglement::cheque, 8);
    // Puts the widget on its own stack and waits for the load, so the picture shows the cards and
    // not the loading page.
    const auto grab = [&](QWidget* w, const char* name) {
        auto* s = stackOf(w);
        settle();
        s->grab().save(dir + "/" + name + ".png");
    };
    grab(new AvoirsListScreen(screens()), "avoirs_list");
    grab(new ReglementsListScreen(screens()), "reglements_list");
    auto* list = new AvoirsListScreen(screens());
    auto* s = stackOf(list);
    list->findChild<QComboBox*>("statutFilter")->setCurrentText(QString::fromUtf8("Annulé"));
    // A text found in no note, on top of the status filter, for the picture of an empty result
    // with active filters.
    list->skeleton()->searchField()->setText("introuvable");
    s->grab().save(dir + "/avoirs_filtered_empty.png");
    list->clearFilters();
    // The picture has to be taken inside the callback, while the dialog is open; rejecting it
    // afterwards leaves the note unchanged.
    whenDialog("validerAvoirDialog", [&](QDialog* d) {
        d->grab().save(dir + "/avoirs_valider_dialog.png");
        d->reject();
    });
    list->skeleton()->triggerRowAction(0, "validate");
    list->skeleton()->triggerRowAction(1, "details");
    settle();
    // The detail dialog stays open after the action returns, so it is looked up among the
    // top-level windows by its object name. Closing it keeps the search further down from finding
    // it again.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == "detailDialog") {
            w->grab().save(dir + "/avoirs_detail.png");
            w->close();
        }
    auto* regs = new ReglementsListScreen(screens());
    s = stackOf(regs);
    // Row 1 of the settlements, taken through the same menu code as for credit notes.
    regs->skeleton()->triggerRowAction(1, "details");
    settle();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == "detailDialog") {
            w->grab().save(dir + "/reglements_detail.png");
            w->close();
        }
    (void)s;
}

}  // namespace
}  // namespace tavrin::facturation::testing
