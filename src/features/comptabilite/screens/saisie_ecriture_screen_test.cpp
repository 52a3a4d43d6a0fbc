// The journal entry screen driven as a user keys an entry: the fresh form,
// lines that keep their own values, the balance shown, the save refusals in
// order, what is stored, and a refresh elsewhere that keeps the input.
#include "features/comptabilite/screens/saisie_ecriture_screen.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>

#include "closed_mid_work_table.h"
#include "comptabilite_screens_test_fixture.h"
#include "core/widgets/number_field.h"
#include "core/widgets/page_stack.h"
#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "features/comptabilite/screens/comptabilite_screen_support.h"
#include "features/users/services/user_service.h"

namespace tavrin::comptabilite::screens_testing {
namespace {

// Plays a user keying journal entries and checks the outcome in three places: the widgets, the
// screen's own line values and the entries stored in the database. The fixture logs in u_awa on
// that database and seeds it, but leaves the screen closed, so a test can set decimals, clock or
// style sheet before calling open(). Helpers then find a line's card by its index, type into it as
// a keyboard would, and pick accounts by their place in the screen's current list. Loading, saving
// and refreshing finish later, so settle() has to run before their results are read. One test
// hands pages it builds itself to a page stack, to have them deleted in mid-work.
class SaisieScreenTest : public ComptaScreenTest {
protected:
    void SetUp() override {
        ComptaScreenTest::SetUp();
        users = std::make_unique<users::UserService>(users::UserService::Options{.database = service.get()});
        users::User u;
        u.id = "u_awa";
        u.firstName = "Awa";
        u.lastName = "Diallo";
        users->setCurrentUser(u);
        seed();
    }
    // The screen holds raw pointers to the user service, so it goes first. The currency settings
    // are shared by the whole process: without the reset, the decimals switched on by one test
    // would reach the next.
    void closeScreens() override {
        screen.reset();
        users.reset();
        AppConstants::resetToDefaults();
    }
    void open() {
        screen = std::make_unique<SaisieEcritureScreen>(
            SaisieEcritureServices{.compta = compta.get(), .users = users.get(), .refreshCounter = &refresh});
        screen->resize(1280, 800);
        screen->show();
        settle();
    }
    // Cards are named by position, so after a removal the same index finds another line. Gives
    // null when no such card exists, which the refresh test uses to count cards.
    QWidget* carte(int i) const { return screen->findChild<QWidget*>(QStringLiteral("ligneCard_%1").arg(i)); }
    // Field names repeat from card to card, hence the search inside one card. The card is
    // dereferenced unchecked: i must be a line on display.
    QLineEdit* champ(int i, const char* name) const { return carte(i)->findChild<QLineEdit*>(name); }
    // Replaces the field's content key by key, so the screen sees each intermediate text as it
    // would from a user. An empty t just clears the field.
    void taper(int i, const char* name, const QString& t) {
        QLineEdit* e = champ(i, name);
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        // Key events with their text: the test helper refuses non-ASCII keys.
        for (const QChar ch : t) {
            // The line edit inserts the event's text, so the key code can stay unknown. Each event
            // carries one UTF-16 unit, which is enough for digits and for letters such as è.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(e, &press);
        }
    }
    // The place is valid for the list as it stands now: a refresh can renew the accounts and shift
    // it, so look it up again afterwards. -1 when the number is not listed.
    int compteIndex(const std::string& numero) const {
        for (std::size_t k = 0; k < screen->comptes().size(); ++k)
            if (screen->comptes()[k].numero == numero) return static_cast<int>(k);
        return -1;
    }
    // An empty debit or credit leaves its field untouched rather than clearing it.
    void ligne(int i, const std::string& numero, const QString& libelle, const QString& debit, const QString& credit) {
        screen->setCompte(i, compteIndex(numero));
        taper(i, "ligneLibelle", libelle);
        if (!debit.isEmpty()) taper(i, "debitInput", debit);
        if (!credit.isEmpty()) taper(i, "creditInput", credit);
    }
    // Keeps the entries created by u_awa, so that those of other authors do not enter the counts.
    std::vector<Ecriture> manuelles() {
        auto all = ecritures();
        std::erase_if(all, [](const Ecriture& e) { return e.createdBy != "u_awa"; });
        return all;
    }

    std::unique_ptr<users::UserService> users;
    // Declared after users, so it is also destroyed before it if closeScreens() did not run.
    std::unique_ptr<SaisieEcritureScreen> screen;
};

TEST_F(SaisieScreenTest, FreshFormAndLinesThatKeepTheirOwnValues) {
    // The cases below count on two decimals: 1 250,50 is read, while 12,345 is refused for having
    // more than 2.
    AppConstants::setShowDecimals(true);
    open();
    ASSERT_TRUE(screen->journal());
    EXPECT_EQ(screen->journal()->code, "OD");
    EXPECT_EQ(screen->findChild<QComboBox*>("journalCombo")->currentText().left(5), "OD - ");
    EXPECT_EQ(screen->findChild<QPushButton*>("dateButton")->text(), "15/03/2026");
    EXPECT_EQ(screen->lignes().size(), 2u);
    // Nothing against nothing counts as balanced on display, though such an entry cannot be saved.
    EXPECT_EQ(texte(screen.get(), "statutLabel"), "✓ Équilibrée");
    EXPECT_EQ(texte(screen.get(), "totalDebit"), texteMontant(0));

    // An amount is read as typed, or not at all: never a shorter number.
    struct Saisie {
        const char* texte;
        std::optional<double> lu;
        const char* refus;  // the start of the reason said at the field
    };
    // Spaces group thousands and a comma or a point can mark decimals, but a point followed by
    // three digits is refused: 132.000 could be 132 or 132 thousand. With a comma, 12,345 is
    // plainly a decimal number, so its reason is the count of decimals instead.
    for (const Saisie& c : {Saisie{"1 250 000", 1250000.0, ""}, Saisie{"1 250,50", 1250.5, ""}, Saisie{"2,5", 2.5, ""},
                            Saisie{"1 250.000", std::nullopt, "« 1 250.000 » est ambigu"},
                            Saisie{"132.000", std::nullopt, "« 132.000 » est ambigu"},
                            Saisie{"-3", std::nullopt, "Le nombre ne peut pas être négatif"},
                            Saisie{"12,345", std::nullopt, "2 décimales au plus"},
                            Saisie{"12.345", std::nullopt, "« 12.345 » est ambigu"},
                            Saisie{"abc", std::nullopt, "Nombre invalide"}, Saisie{"", std::nullopt, ""}}) {
        taper(0, "debitInput", c.texte);
        // On the way to "132.000" the field passes through "132", a readable number. A screen that
        // kept its last good reading would report 132 here instead of none.
        EXPECT_EQ(screen->lignes()[0].debit, c.lu) << c.texte;
        EXPECT_EQ(champ(0, "debitInput")->text(), c.texte) << "the text stays as typed";
        auto* e = qobject_cast<NumberField*>(champ(0, "debitInput"));
        ASSERT_TRUE(e);
        e->check();
        // Looks at the first character: a terminating zero means no reason is expected. Otherwise
        // just the start is compared, as the message may go on.
        if (*c.refus) EXPECT_TRUE(e->shownMessage().startsWith(QString::fromUtf8(c.refus))) << c.texte << ": " << e->shownMessage().toStdString();
        else EXPECT_TRUE(e->shownMessage().isEmpty()) << c.texte << ": " << e->shownMessage().toStdString();
        if (!c.lu && *c.refus) {
            // Said whole under the row, not cut to the field's width.
            auto* message = screen->findChild<QLabel*>("debitInputMessage");
            ASSERT_TRUE(message) << c.texte;
            EXPECT_EQ(message->text(), e->shownMessage());
            EXPECT_TRUE(message->wordWrap());
        }
    }
    // A refused amount stops the save with its reason.
    taper(0, "debitInput", "132.000");
    screen->findChild<QLineEdit*>("libelleInput")->setText("Essai");
    screen->save(false);
    EXPECT_TRUE(barre(screen.get()).startsWith(QString::fromUtf8("Ligne 1: « 132.000 » est ambigu"))) << barre(screen.get()).toStdString();
    taper(0, "debitInput", "");

    // A debit above 0 clears the credit shown.
    taper(0, "creditInput", "50");
    EXPECT_EQ(champ(0, "debitInput")->text(), "");
    taper(0, "debitInput", "100");
    EXPECT_EQ(champ(0, "creditInput")->text(), "");
    // The value is checked besides the text: a credit blanked on display but still held would go
    // on counting in the balance.
    EXPECT_FALSE(screen->lignes()[0].credit);
    // 100 against 99.99: a gap of one hundredth is enough to unbalance the entry.
    taper(1, "creditInput", "99.99");
    EXPECT_EQ(texte(screen.get(), "statutLabel"), "⚠ Non équilibrée");
    EXPECT_EQ(texte(screen.get(), "ecartLabel"), "Écart: " + texteMontant(0.01));

    // Removing the first of three: the cards show the former second and third.
    screen->addLigne();
    taper(2, "ligneLibelle", "troisième");
    screen->findChild<QWidget*>("ligneCard_0")->findChild<QPushButton*>("deleteLigneButton")->click();
    ASSERT_EQ(screen->lignes().size(), 2u);
    // Typed as 99.99 and now shown with a comma: the card is filled from the line's value, not
    // from the text once keyed.
    EXPECT_EQ(champ(0, "creditInput")->text(), "99,99");
    EXPECT_EQ(champ(1, "ligneLibelle")->text(), "troisième");
    screen->removeLigne(0);
    EXPECT_EQ(barre(screen.get()), "Une écriture doit avoir au moins 2 lignes");
    EXPECT_EQ(screen->lignes().size(), 2u);

    // 0.1 + 0.2 against 0.3 balances.
    screen->addLigne();
    taper(0, "creditInput", "0.3");
    taper(1, "debitInput", "0.1");
    taper(2, "debitInput", "0.2");
    // In doubles 0.1 + 0.2 gives slightly more than 0.3, so an exact comparison would fail here.
    // The tolerance must absorb that and still catch the 0.01 gap above.
    EXPECT_TRUE(screen->equilibree());
    EXPECT_EQ(texte(screen.get(), "statutLabel"), "✓ Équilibrée");
}

TEST_F(SaisieScreenTest, SaveRefusalsInOrderThenStoredEntries) {
    open();
    struct Cas {
        std::function<void()> faire;
        QString attendu;
    };
    // The steps add up on one form: each supplies what the previous refusal asked for, so the next
    // message proves the order of the checks. The balance, 500 against 400, is judged after both
    // lines are complete.
    const std::vector<Cas> cas = {
        {[&] {}, "Le libellé est requis"},
        {[&] { screen->findChild<QLineEdit*>("libelleInput")->setText("Loyer de mars"); }, "Ligne 1: Compte requis"},
        {[&] { screen->setCompte(0, compteIndex("615000")); }, "Ligne 1: Libellé requis"},
        {[&] { taper(0, "ligneLibelle", "Loyer"); }, "Ligne 1: Débit ou crédit requis"},
        {[&] {
             taper(0, "debitInput", "500");
             screen->setCompte(1, compteIndex("512000"));
             // A label made of a space counts as missing.
             taper(1, "ligneLibelle", " ");
         },
         "Ligne 2: Libellé requis"},
        {[&] { taper(1, "ligneLibelle", "Banque"); }, "Ligne 2: Débit ou crédit requis"},
        {[&] { taper(1, "creditInput", "400"); }, "L'écriture doit être équilibrée (débit = crédit)"},
    };
    for (const auto& k : cas) {
        k.faire();
        screen->save(false);
        // The entry label's refusal is shown at its own field, the others in the message bar.
        const QString vu = k.attendu.startsWith("Le libellé") ? texte(screen.get(), "libelleError") : barre(screen.get());
        EXPECT_EQ(vu, k.attendu);
        EXPECT_TRUE(manuelles().empty());
    }
    // No user: refused, input kept, and the number drawn leaves a gap.
    taper(1, "creditInput", "500");
    users->logout();
    screen->findChild<QPushButton*>("validerButton")->click();
    EXPECT_EQ(barre(screen.get()), "Erreur: Utilisateur non connecté");
    EXPECT_EQ(screen->findChild<QLineEdit*>("libelleInput")->text(), "Loyer de mars");
    EXPECT_TRUE(screen->findChild<QPushButton*>("validerButton")->isVisibleTo(screen.get()));

    users::User u;
    u.id = "u_awa";
    u.firstName = "Awa";
    u.lastName = "Diallo";
    users->setCurrentUser(u);
    // Differs from the clock's day, 15 March, so the checks below can tell the entry's date, which
    // is chosen, from its validation time, which is the clock's.
    screen->setDate(DateTime::local(2026, 3, 1));
    bool saved = false;
    // Captures a local by reference, so the callback has to fire before the test body ends;
    // settle() sees to that.
    screen->onSaved = [&] { saved = true; };
    screen->findChild<QPushButton*>("validerButton")->click();
    settle();  // the posting runs on a worker
    EXPECT_TRUE(saved);
    EXPECT_EQ(barre(screen.get()), "Écriture validée avec succès");
    const auto stored = manuelles();
    ASSERT_EQ(stored.size(), 1u);
    const Ecriture& e = stored[0];
    EXPECT_EQ(e.numero, "OD-2026-00001");
    EXPECT_EQ(e.statut, StatutEcriture::validee);
    EXPECT_EQ(e.date, DateTime::local(2026, 3, 1));
    EXPECT_EQ(e.libelle, "Loyer de mars");
    EXPECT_TRUE(e.id.starts_with("ecr_"));
    EXPECT_EQ(e.createdByName, "Awa Diallo");
    EXPECT_EQ(e.validatedBy, "u_awa");
    EXPECT_EQ(e.validatedAt, DateTime::now());
    ASSERT_EQ(e.lignes.size(), 2u);
    // Line ids are built from the time of the save and the line's position. They can be predicted
    // because the test clock stands still between the save and this check.
    const std::string ms = std::to_string(DateTime::now().millisecondsSinceEpoch());
    EXPECT_EQ(e.lignes[0].id, "lig_" + ms + "_0");
    EXPECT_EQ(e.lignes[1].id, "lig_" + ms + "_1");
    EXPECT_EQ(e.lignes[0].compteNumero, "615000");
    EXPECT_EQ(e.lignes[1].libelle, "Banque");
    EXPECT_DOUBLE_EQ(e.lignes[1].credit, 500);
}

TEST_F(SaisieScreenTest, DraftOfLastYearNumberedInTheYearOfSavingAndARefreshKeepsTheInput) {
    // The clock is in 2025 while the entry will be dated 31 December 2024, so the year in its
    // number shows which of the two it follows.
    clock->set(DateTime::local(2025, 1, 10, 9, 0));
    open();
    const auto bq = std::find_if(screen->journaux().begin(), screen->journaux().end(),
                                 [](const Journal& j) { return j.code == "BQ"; });
    screen->chooseJournal(static_cast<int>(bq - screen->journaux().begin()));
    screen->findChild<QLineEdit*>("libelleInput")->setText("Frais bancaires");
    ligne(0, "626000", "Frais", "15", "");
    ligne(1, "512000", "Banque", "", "15");
    // Typing goes on in the debit when the refresh comes.
    QApplication::setActiveWindow(screen.get());
    // Becomes null if the field is destroyed, which is how the test knows that the refresh kept
    // the very same widget.
    QPointer<QLineEdit> enCours(champ(0, "debitInput"));
    enCours->setFocus();
    // "15." is a text that no stored amount would give back: a card refilled from its value would
    // lose the point.
    QTest::keyClick(enCours, Qt::Key_Period);
    ASSERT_EQ(enCours->text(), "15.");
    // The platform running the test may not grant focus, so its state is recorded and compared
    // later rather than required.
    const bool avaitLeFocus = enCours->hasFocus();
    // A write on another till: the lists are renewed, the entry stays as keyed,
    // in the journal the user picked, and two empty lines follow the keyed ones.
    service->addCompte(Compte{.id = "compte_627100", .numero = "627100", .libelle = "Agios",
                              .classe = ClasseCompte::classe6_charges});
    refresh.set(1);
    settle();
    EXPECT_EQ(screen->journal()->code, "BQ");
    EXPECT_EQ(screen->findChild<QComboBox*>("journalCombo")->currentText().left(5), "BQ - ");
    // Two keyed lines plus two empty ones.
    ASSERT_EQ(screen->lignes().size(), 4u);
    EXPECT_TRUE(carte(3) && !carte(4)) << "one card per line";
    // Further refreshes add none while two empty lines end the entry.
    refresh.set(2);
    settle();
    EXPECT_EQ(screen->lignes().size(), 4u);
    ASSERT_TRUE(enCours) << "the card being typed in is not rebuilt";
    EXPECT_EQ(enCours->text(), "15.");
    EXPECT_EQ(enCours->hasFocus(), avaitLeFocus);
    EXPECT_EQ(champ(1, "creditInput")->text(), "15");
    EXPECT_NE(compteIndex("627100"), -1);
    auto* compte0 = carte(0)->findChild<QComboBox*>("compteCombo");
    EXPECT_EQ(compte0->count(), static_cast<int>(screen->comptes().size()));
    // The choice must follow the account, not its old position, which the added 627100 may have
    // shifted. The index is therefore looked up in the renewed list.
    EXPECT_EQ(compte0->currentIndex(), compteIndex("626000"));
    // A third line keyed: the next refresh adds one empty line after it, not two.
    taper(2, "ligneLibelle", "Note");
    refresh.set(3);
    settle();
    EXPECT_EQ(screen->lignes().size(), 5u);
    EXPECT_EQ(champ(2, "ligneLibelle")->text(), "Note");
    if (const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR"); !dir.isEmpty())
        screen->grab().save(dir + "/compta_saisie_apres_refresh.png");
    // The point typed last is taken back before the save: "15." reads as no number.
    QTest::keyClick(enCours, Qt::Key_Backspace);
    // From the last down, so that each removal leaves the remaining indexes valid. It stops at two
    // lines, the fewest the screen allows.
    for (int i : {4, 3, 2}) screen->removeLigne(i);
    screen->setDate(DateTime::local(2024, 12, 31));
    screen->findChild<QPushButton*>("brouillonButton")->click();
    settle();
    const auto stored = manuelles();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].numero, "BQ-2025-00001");
    EXPECT_EQ(stored[0].statut, StatutEcriture::brouillon);
    EXPECT_FALSE(stored[0].validatedAt);
    EXPECT_FALSE(stored[0].validatedBy);
    EXPECT_EQ(barre(screen.get()), "Écriture enregistrée en brouillon");
}

// With the application's look, the date and "Ajouter une ligne" show their
// texts: the shared button style (white text on the accent) must not paint
// the date white on white nor the outlined button solid.
// The page deleted as it loads and as its save runs: the entry is posted
// once on what the worker owns and nothing reaches the freed page.
TEST_F(SaisieScreenTest, ThePageDeletedMidWorkPostsTheEntryOnce) {
    PageStack pile(new QWidget);
    pile.resize(1280, 800);
    pile.show();
    const auto make = [this] {
        return static_cast<QWidget*>(new SaisieEcritureScreen(
            SaisieEcritureServices{.compta = compta.get(), .users = users.get(), .refreshCounter = &refresh}));
    };
    tavrin::testing::closedMidWorkRunTable(
        pile,
        {{"accounting entry load", make},
         {"accounting entry save", make,
          [](QWidget* w) {
              auto* s = static_cast<SaisieEcritureScreen*>(w);
              // The fixture's compteIndex() reads its own screen, which this test never opens, so
              // the lookup is done on the page received.
              const auto index = [s](const std::string& numero) {
                  for (std::size_t k = 0; k < s->comptes().size(); ++k)
                      if (s->comptes()[k].numero == numero) return static_cast<int>(k);
                  return -1;
              };
              s->findChild<QLineEdit*>("libelleInput")->setText("Loyer de mars");
              s->setCompte(0, index("615000"));
              s->setLibelle(0, "Loyer");
              // 500 on each side: the entry has to pass the checks of the save, or no work would
              // be under way when the page is deleted.
              s->setDebitText(0, "500");
              s->setCompte(1, index("512000"));
              s->setLibelle(1, "Banque");
              s->setCreditText(1, "500");
              s->save(true);
          },
          true}},
        [this] { settle(); });
    // None would mean the save was lost with its page, two that it was posted again.
    EXPECT_EQ(manuelles().size(), 1u);
}

TEST_F(SaisieScreenTest, TheDateAndTheAddButtonReadUnderTheApplicationsLook) {
    // Applied before the screen is built, and taken off at the end because the application object
    // outlives the test.
    qApp->setStyleSheet(AppTheme::styleSheet());
    open();
    const QImage date = screen->findChild<QPushButton*>("dateButton")->grab().toImage();
    int encre = 0;
    // Counts the dark pixels, leaving out the leftmost 40 columns. Lightness runs from 0 to 255,
    // so white text on white would give none below 110.
    for (int y = 0; y < date.height(); ++y)
        for (int x = 40; x < date.width(); ++x)
            if (QColor(date.pixel(x, y)).lightness() < 110) ++encre;
    EXPECT_GT(encre, 20) << "the day is written in a dark ink";
    auto* ajouter = screen->findChild<QPushButton*>("addLigneButton");
    // Grabbed through the screen, so that what lies behind a button without a fill is in the
    // picture too. The pixel tested next is 6 from the right edge, at half height: a solid accent
    // would make it darker than 200.
    const QImage a = screen->grab(QRect(ajouter->mapTo(screen.get(), QPoint(0, 0)), ajouter->size())).toImage();
    EXPECT_GT(QColor(a.pixel(a.width() - 6, a.height() / 2)).lightness(), 200) << "outlined, not filled";
    if (const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR"); !dir.isEmpty())
        screen->grab().save(dir + "/compta_saisie_theme.png");
    qApp->setStyleSheet({});
}

}  // namespace
}  // namespace tavrin::comptabilite::screens_testing
