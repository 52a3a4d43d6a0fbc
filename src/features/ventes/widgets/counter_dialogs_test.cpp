/*
 * Drives the payment and deposit dialogs as a cashier would: it finds widgets by object name,
 * clicks, types, then compares the texts shown and the payments handed back. The fixture builds a
 * one-line sale, the payment rows and the default modes; a dialog then takes the modes, the payer
 * rows and the sale. The expected amounts follow from those arguments: the sale's total less the
 * payer's share and less what is already recorded. Dialogs mostly live on the stack and are read
 * through result(), while one test goes through the static show() and its callback. Object names
 * and French texts are compared literally, so changing either in a dialog means changing it here.
 */
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QApplication>

#include <gtest/gtest.h>

#include "core/currency/app_constants.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "features/ventes/widgets/acompte_dialog.h"
#include "features/ventes/widgets/paiement_dialog.h"
#include "platform/number_format.h"

namespace tavrin::ventes {
namespace {

using parametres::ModePaiementConfig;

class CounterDialogsTest : public ::testing::Test {
protected:
    // The settings are static and outlive a test, so they are put back before each one and the run
    // order cannot change the texts compared.
    void SetUp() override { AppConstants::resetToDefaults(); }

    // One line of quantity 1 whose unit price is the wanted total, so sale(950) is a sale of 950.
    // The client's name is set only together with the id; without an id the sale has no client,
    // which is what the credit and avoir refusals need.
    static Vente sale(double total, std::vector<Paiement> recorded = {}, std::optional<std::string> clientId = {}) {
        Vente v;
        v.id = "v1";
        v.reference = "CMD-0001";
        v.clientId = clientId;
        v.clientNom = clientId ? std::optional<std::string>("Awa Diallo") : std::nullopt;
        LigneVente l;
        l.id = "l1";
        l.articleId = "a1";
        l.articleNom = "Paracétamol";
        l.quantite = 1;
        l.prixUnitaireHT = total;
        v.lignes.push_back(l);
        v.paiements = std::move(recorded);
        return v;
    }
    // The id and reference are fixed, so two calls with the same amount compare equal. The tests
    // rely on it both to pass the same payer row twice and to recognise it in a result.
    static Paiement tiers(double montant) {
        return Paiement{.id = "tp", .type = TypePaiement::avoir, .nomMode = "Tiers payant", .montant = montant,
                        .reference = "org-1"};
    }
    static Paiement especes(double montant) {
        return Paiement{.id = "dep", .type = TypePaiement::especes, .nomMode = "Espèces", .montant = montant};
    }
    // A missing label gives a marker text instead of a null dereference, so the comparison fails
    // and the failure message carries the name that was looked for.
    static QString text(QWidget* root, const char* name) {
        auto* l = root->findChild<QLabel*>(name);
        return l ? l->text() : QString("<absent %1>").arg(name);
    }
    // isVisibleTo(root) tells whether the widget is hidden within the dialog, whatever the state
    // of the window itself. An absent widget counts as not shown.
    static bool shown(QWidget* root, const char* name) {
        auto* w = root->findChild<QWidget*>(name);
        return w && w->isVisibleTo(root);
    }
    // The ASSERT leaves only this helper, not the calling test. QAbstractButton::click() does
    // nothing on a disabled button, so tests of a refusal call valider() directly. Tool buttons
    // are not found here, as the lookup is for QPushButton.
    static void click(QWidget* root, const QString& name) {
        auto* b = root->findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        b->click();
    }
    // Selecting first makes the typed keys replace the old text, and real key events run the
    // field's own input handling. With an empty text no key is sent and the old content stays, so
    // a caller that wants an empty field must clear it.
    static void type(QWidget* root, const char* field, const QString& t) {
        auto* f = root->findChild<QLineEdit*>(field);
        ASSERT_NE(f, nullptr) << field;
        f->selectAll();
        QTest::keyClicks(f, t);
    }

    std::vector<ModePaiementConfig> modes = ModePaiementConfig::defaults();
};

// The built-in modes' ids, as the buttons are named after them.
QString modeButton(const std::vector<ModePaiementConfig>& modes, TypePaiement t) {
    // The first mode of the type wins.
    for (const auto& m : modes)
        if (m.type == t) return "mode_" + QString::fromStdString(m.id);
    return {};
}

TEST_F(CounterDialogsTest, CashPrefillChangeAndShortfall) {
    PaiementDialog d(modes, {}, sale(950));
    d.show();
    EXPECT_EQ(text(&d, "caption"), "TOTAL À RÉGLER");
    // No mode is chosen yet, so nothing covers the 950 due and the sale cannot be validated.
    EXPECT_FALSE(d.findChild<QPushButton*>("validerButton")->isEnabled());
    click(&d, modeButton(modes, TypePaiement::especes));
    EXPECT_EQ(d.findChild<QLineEdit*>("cashField")->text(), "950");
    EXPECT_EQ(d.findChild<QPushButton*>("validerButton")->text(), "✔  Valider la vente");

    // 2000 handed over for 950 due leaves 1050 to give back.
    type(&d, "cashField", "2000");
    ASSERT_TRUE(shown(&d, "rendu"));
    EXPECT_TRUE(text(&d, "rendu").startsWith("Monnaie à rendre"));
    EXPECT_TRUE(text(&d, "rendu").endsWith(cashMoney(1050)));

    type(&d, "cashField", "900");
    EXPECT_FALSE(shown(&d, "rendu"));
    EXPECT_FALSE(d.findChild<QPushButton*>("validerButton")->isEnabled());
    // Called directly because the button is disabled at this point: the dialog itself has to
    // refuse, stay open, and name both the amount received and the amount due.
    d.valider();
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.result());
    EXPECT_EQ(text(&d, "cashError"), "Le montant reçu (" + cashMoney(900) + ") est insuffisant. Il doit être ≥ " +
                                         cashMoney(950) + ".");
    // The next edit clears the error.
    QTest::keyClicks(d.findChild<QLineEdit*>("cashField"), "0");
    EXPECT_FALSE(shown(&d, "cashError"));

    // The cash handed over goes with the payment, for the ticket's change.
    type(&d, "cashField", "2000");
    click(&d, "validerButton");
    ASSERT_TRUE(d.result());
    ASSERT_EQ(d.result()->paiements.size(), 1u);
    // The payment is worth the 950 due, not the 2000 handed over; the latter travels apart in
    // montantRemis.
    EXPECT_DOUBLE_EQ(d.result()->paiements[0].montant, 950);
    EXPECT_EQ(d.result()->paiements[0].montantRemis, std::optional<double>(2000));
}

// A price with decimals is due in the whole francs shown: the amount
// prefilled pays it, and the change is the whole difference.
TEST_F(CounterDialogsTest, DueWithDecimalsIsTheWholeFrancsShownAndPaysWithWholeChange) {
    struct Cas {
        double prix, du;
    };
    // 950.40 goes down to 950 and 1250.5 goes up to 1251. With 5000 typed below, the change is
    // 4050 and 3749.
    for (const Cas c : {Cas{950.40, 950}, Cas{1250.5, 1251}}) {
        SCOPED_TRACE(c.prix);
        PaiementDialog d(modes, {}, sale(c.prix));
        d.show();
        click(&d, modeButton(modes, TypePaiement::especes));
        EXPECT_EQ(d.montantDu(), c.du);
        EXPECT_EQ(d.findChild<QLineEdit*>("cashField")->text().toStdString(), formatInput(c.du));
        EXPECT_TRUE(d.findChild<QPushButton*>("validerButton")->isEnabled());
        type(&d, "cashField", "5000");
        // Compared exactly: whole amounts have an exact double, so a leftover such as 4049.60
        // fails.
        EXPECT_EQ(d.renduMonnaie(), 5000 - c.du);
        click(&d, "validerButton");
        ASSERT_TRUE(d.result());
        EXPECT_EQ(d.result()->paiements[0].montant, c.du);
    }
}

TEST_F(CounterDialogsTest, ScanPayByKeyboardAloneAndEscapeCancels) {
    std::optional<PaiementResult> got;
    bool done = false;
    auto* d = PaiementDialog::show(nullptr, modes, {}, sale(12500), [&](std::optional<PaiementResult> r) {
        got = std::move(r);
        done = true;
    });
    // A widget has the focus only in the active window, so without this the hasFocus() check below
    // could not hold.
    QApplication::setActiveWindow(d);
    auto* cashButton = d->findChild<QPushButton*>(modeButton(modes, TypePaiement::especes));
    cashButton->setFocus();
    // Space presses the focused button. Choosing cash must then move the focus to the cash field
    // by itself, since the test never does it.
    QTest::keyClick(cashButton, Qt::Key_Space);
    auto* cash = d->findChild<QLineEdit*>("cashField");
    ASSERT_TRUE(cash->hasFocus());
    QTest::keyClicks(cash, "20000");
    EXPECT_TRUE(shown(d, "rendu"));
    QTest::keyClick(cash, Qt::Key_Return);
    // Lets queued events run before the flag set by the callback is read.
    QApplication::processEvents();
    ASSERT_TRUE(done);
    ASSERT_TRUE(got);
    ASSERT_EQ(got->paiements.size(), 1u);
    EXPECT_EQ(got->paiements[0].type, TypePaiement::especes);
    EXPECT_DOUBLE_EQ(got->paiements[0].montant, 12500);
    EXPECT_TRUE(got->paiements[0].id.starts_with("paiement_"));

    // got still holds the first payment here, so finding it empty afterwards proves that Escape
    // called back with no result.
    done = false;
    auto* again = PaiementDialog::show(nullptr, modes, {}, sale(12500), [&](std::optional<PaiementResult> r) {
        got = std::move(r);
        done = true;
    });
    QTest::keyClick(again, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(done);
    EXPECT_FALSE(got);
}

TEST_F(CounterDialogsTest, PayerShareIsLockedAndReturnedBehindTheClientRow) {
    // The payer takes 8000 of 10000, which leaves a client share of 2000.
    PaiementDialog d(modes, {tiers(8000)}, sale(10000));
    d.show();
    EXPECT_EQ(text(&d, "caption"), "PART CLIENT À RÉGLER");
    EXPECT_EQ(text(&d, "montantDu"), cashMoney(2000));
    EXPECT_TRUE(text(&d, "tiersLine").contains("Tiers payant : " + cashMoney(8000) + "  •  Total : " + cashMoney(10000)));
    auto* row = d.findChild<QWidget*>("tiersRow");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->findChildren<QToolButton*>().size(), 0);  // no delete button on a payer row

    click(&d, modeButton(modes, TypePaiement::cb));
    ASSERT_TRUE(shown(&d, "refPanel"));
    EXPECT_TRUE(text(&d, "refTitle").contains("RÉFÉRENCE DE LA TRANSACTION"));
    // The trailing spaces are typed on purpose: the reference comes back as "AB12".
    type(&d, "refField", "AB12  ");
    click(&d, "validerButton");
    ASSERT_TRUE(d.result());
    const auto& p = d.result()->paiements;
    ASSERT_EQ(p.size(), 2u);
    // The client's own payment comes first and the payer rows follow, unchanged.
    EXPECT_EQ(p[0].type, TypePaiement::cb);
    EXPECT_DOUBLE_EQ(p[0].montant, 2000);
    EXPECT_EQ(p[0].reference, "AB12");
    EXPECT_EQ(p[1], tiers(8000));
}

TEST_F(CounterDialogsTest, WhollyCoveredSaleValidatesWithThePayerRowsOnly) {
    // 5000 less the payer's 5000 leaves nothing for the client, so the button is enabled from the
    // start, with no mode chosen.
    PaiementDialog d(modes, {tiers(5000)}, sale(5000));
    d.show();
    EXPECT_TRUE(d.findChild<QPushButton*>("validerButton")->isEnabled());
    click(&d, "validerButton");
    ASSERT_TRUE(d.result());
    EXPECT_EQ(d.result()->paiements, std::vector<Paiement>{tiers(5000)});
}

TEST_F(CounterDialogsTest, PayingTheRestCountsRecordedPaymentsAndBuildsNoSecondPayerRow) {
    // An order cashed at an earlier step: its deposit and the payer's share are on the sale.
    PaiementDialog d(modes, {tiers(8000)}, sale(10000, {tiers(8000), especes(1500)}));
    d.show();
    // 10000 - 8000 - 1500. The payer's share is given twice, as a payer row and among the recorded
    // payments, and must count once; counted twice, nothing would be left to pay.
    EXPECT_DOUBLE_EQ(d.montantDu(), 500);
    EXPECT_EQ(text(&d, "caption"), "PART CLIENT À RÉGLER");
    EXPECT_EQ(d.findChildren<QWidget*>("tiersRow").size(), 1);
    click(&d, modeButton(modes, TypePaiement::cheque));
    click(&d, "validerButton");
    ASSERT_TRUE(d.result());
    // Only the new cheque is returned. The payer's share and the deposit are already on the sale,
    // and returning them again would record them twice.
    ASSERT_EQ(d.result()->paiements.size(), 1u);
    EXPECT_EQ(d.result()->paiements[0].type, TypePaiement::cheque);
    EXPECT_DOUBLE_EQ(d.result()->paiements[0].montant, 500);
}

TEST_F(CounterDialogsTest, ModeChangesReplaceTheRowCreditNeedsAClientDeletingReopensTheDue) {
    // Credit is added to a copy, and its id gives the button name "mode_credit" used below.
    auto withCredit = modes;
    withCredit.push_back(ModePaiementConfig{.id = "credit", .nom = "Crédit", .type = TypePaiement::credit});
    PaiementDialog d(withCredit, {}, sale(3000));
    d.show();
    click(&d, "mode_credit");
    // A refused mode adds no row; the message bar gives the reason.
    EXPECT_TRUE(d.paiements().empty());
    EXPECT_EQ(MessageBar::of(&d)->text(), "Sélectionnez un client pour utiliser le mode Crédit");
    click(&d, modeButton(withCredit, TypePaiement::avoir));
    EXPECT_TRUE(d.paiements().empty());
    EXPECT_EQ(MessageBar::of(&d)->text(), "Sélectionnez un client pour utiliser le mode Avoir");

    // The second mode takes the place of the first instead of adding a row, and the reference
    // panel gives way to the cash panel.
    click(&d, modeButton(withCredit, TypePaiement::cheque));
    click(&d, modeButton(withCredit, TypePaiement::especes));
    ASSERT_EQ(d.paiements().size(), 1u);
    EXPECT_EQ(d.paiements()[0].type, TypePaiement::especes);
    EXPECT_TRUE(shown(&d, "cashPanel"));
    EXPECT_FALSE(shown(&d, "refPanel"));

    // The button's name ends with the index of its row. Deleting the only row makes the whole 3000
    // due again.
    d.findChild<QToolButton*>("supprimer_0")->click();
    EXPECT_FALSE(d.findChild<QPushButton*>("validerButton")->isEnabled());
    EXPECT_EQ(text(&d, "statusAmount"), cashMoney(3000));
    EXPECT_TRUE(text(&d, "statusText").contains("Reste à payer"));

    // The same sale with a client id accepts the mode refused above.
    PaiementDialog withClient(withCredit, {}, sale(3000, {}, "cli-1"));
    withClient.show();
    click(&withClient, "mode_credit");
    EXPECT_EQ(withClient.paiements().size(), 1u);
}

// "validé" and an enabled "Valider" only for a payment the sale can be
// recorded with; short of it the status says what is missing.
TEST_F(CounterDialogsTest, VerdictFollowsWhatThePaymentCovers) {
    struct Case {
        const char* nom;
        TypePaiement mode;
        // Empty means the credit is not known, which lets the payment through; 0 is a known credit
        // of nothing, which refuses it.
        std::optional<double> avoirClient;
        QString especesRecues;  // typed after the mode, when not empty
        bool valide;
        QString manque;  // the status line's text, when not valid
        double montantManquant;
    };
    const QString avoirCourt = "L'avoir du client ne couvre que " + cashMoney(2000) + ", il manque";
    const QString especesCourtes = "Espèces reçues insuffisantes, il manque";
    // Each case pays a sale of 4500. An avoir of 2000 is 2500 short, 2500 in cash is 2000 short,
    // and an empty cash field counts as 0 and is 4500 short. The card case has a credit of 0 and
    // still passes, since the credit only limits the avoir mode.
    const Case cases[] = {
        {"avoir au-delà du crédit", TypePaiement::avoir, 2000, {}, false, avoirCourt, 2500},
        {"avoir sans crédit", TypePaiement::avoir, 0, {}, false, "L'avoir du client ne couvre que " + cashMoney(0) + ", il manque", 4500},
        {"avoir couvert tout juste", TypePaiement::avoir, 4500, {}, true, {}, 0},
        {"avoir sous le crédit", TypePaiement::avoir, 9000, {}, true, {}, 0},
        {"avoir, crédit inconnu: le serveur tranche", TypePaiement::avoir, std::nullopt, {}, true, {}, 0},
        {"espèces en dessous", TypePaiement::especes, std::nullopt, "2500", false, especesCourtes, 2000},
        {"espèces vides", TypePaiement::especes, std::nullopt, "", false, especesCourtes, 4500},
        {"espèces exactes", TypePaiement::especes, std::nullopt, "4500", true, {}, 0},
        {"espèces au-dessus", TypePaiement::especes, std::nullopt, "5000", true, {}, 0},
        {"carte", TypePaiement::cb, 0, {}, true, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nom);
        PaiementDialog d(modes, {}, sale(4500, {}, "cli-1"), nullptr, c.avoirClient);
        d.resize(620, 700);
        d.show();
        click(&d, modeButton(modes, c.mode));
        if (c.mode == TypePaiement::especes) {
            auto* f = d.findChild<QLineEdit*>("cashField");
            // Choosing cash may have filled the field, and the empty case types no key, so the
            // field is cleared first.
            f->clear();
            QTest::keyClicks(f, c.especesRecues);
        }
        auto* valider = d.findChild<QPushButton*>("validerButton");
        EXPECT_EQ(valider->isEnabled(), c.valide);
        // Compared with the expected verdict both ways: the text must be there when the payment is
        // valid and missing when it is not.
        EXPECT_EQ(text(&d, "statusText").contains("Paiement validé"), c.valide) << text(&d, "statusText").toStdString();
        if (!c.valide) {
            EXPECT_TRUE(text(&d, "statusText").endsWith(c.manque)) << text(&d, "statusText").toStdString();
            EXPECT_EQ(text(&d, "statusAmount"), cashMoney(c.montantManquant));
            EXPECT_EQ(valider->text(), "Montant insuffisant");
        }
        // Called whatever the state of the button, so the verdict is checked in valider() too.
        d.valider();
        EXPECT_EQ(d.result().has_value(), c.valide);
    }
}

TEST_F(CounterDialogsTest, DepositUpToTheClientShare) {
    AcompteDialog d(modes, {}, sale(10000, {}, "cli-1"));
    d.show();
    EXPECT_EQ(text(&d, "subtitle"), "Vente CMD-0001 • Client Awa Diallo");
    // The whole client share is prefilled, its thousands set apart by U+202F, a narrow no-break
    // space that does not compare equal to a plain one.
    EXPECT_EQ(d.findChild<QLineEdit*>("montantField")->text(), QString::fromUtf8("10\u202F000"));
    type(&d, "montantField", "4000");
    click(&d, "validerButton");
    ASSERT_TRUE(d.result());
    ASSERT_EQ(d.result()->paiements.size(), 1u);
    EXPECT_DOUBLE_EQ(d.result()->paiements[0].montant, 4000);
    EXPECT_EQ(d.result()->paiements[0].type, TypePaiement::especes);  // the first mode is chosen on opening
}

TEST_F(CounterDialogsTest, DepositRefusals) {
    struct Case {
        QString typed;
        QString error;
    };
    // The payer's 300 out of 950 leaves a ceiling of 650 for the deposit.
    AcompteDialog d(modes, {tiers(300)}, sale(950));
    d.show();
    EXPECT_EQ(d.findChild<QLineEdit*>("montantField")->text(), "650");
    const QString tooMuch = "L'acompte ne peut pas dépasser " + cashMoney(650) + ".";
    // A refusal leaves no result, so one dialog serves all the cases. 650,02 is just above the
    // ceiling and is refused, while 650,00 is accepted in the tolerance test below.
    for (const Case& c : {Case{"", "Le montant de l'acompte doit être supérieur à 0."},
                          Case{"0", "Le montant de l'acompte doit être supérieur à 0."},
                          Case{"650,02", tooMuch}, Case{"700", tooMuch}}) {
        type(&d, "montantField", c.typed);
        // type() sends no key for an empty text, so the field is emptied here.
        if (c.typed.isEmpty()) d.findChild<QLineEdit*>("montantField")->clear();
        click(&d, "validerButton");
        EXPECT_EQ(d.errorText(), c.error) << c.typed.toStdString();
        EXPECT_FALSE(d.result());
    }
    // Typing removes the error left by the last refused case, and the comma is read as the decimal
    // separator.
    type(&d, "montantField", "1,5");
    EXPECT_TRUE(d.errorText().isEmpty());
    EXPECT_DOUBLE_EQ(d.montantSaisi(), 1.5);

    // With credit as the only mode and no client on the sale, no mode is chosen on opening, so
    // validating asks for one.
    AcompteDialog none({ModePaiementConfig{.id = "credit", .nom = "Crédit", .type = TypePaiement::credit}}, {},
                       sale(950));
    none.show();
    click(&none, "validerButton");
    EXPECT_EQ(none.errorText(), "Sélectionnez un mode de paiement.");
}

TEST_F(CounterDialogsTest, DepositToleranceReferenceAndPayerRows) {
    AcompteDialog d(modes, {tiers(300)}, sale(950));
    d.show();
    EXPECT_TRUE(shown(&d, "priseEnCharge"));
    click(&d, "chip_" + QString::fromStdString(modes[1].id));  // card
    ASSERT_TRUE(shown(&d, "refField"));
    type(&d, "refField", " TX-9 ");
    click(&d, "chip_" + QString::fromStdString(modes[0].id));  // cash hides it
    EXPECT_FALSE(shown(&d, "refField"));
    click(&d, "chip_" + QString::fromStdString(modes[1].id));
    // Hiding the field keeps its text, spaces included. They are removed only in the result, where
    // the reference is "TX-9".
    EXPECT_EQ(d.findChild<QLineEdit*>("refField")->text(), " TX-9 ");
    // Exactly the ceiling of 650, written with decimals, which must be accepted.
    d.findChild<QLineEdit*>("montantField")->setText("650,00");
    click(&d, "validerButton");
    ASSERT_TRUE(d.result());
    const auto& p = d.result()->paiements;
    ASSERT_EQ(p.size(), 2u);
    EXPECT_EQ(p[0].reference, "TX-9");
    EXPECT_EQ(p[1], tiers(300));
}

TEST_F(CounterDialogsTest, DepositOnASaleWithRecordedPaymentsAsksOnlyForTheRest) {
    AcompteDialog d(modes, {tiers(2000)}, sale(10000, {tiers(2000), especes(4000)}, "cli-1"));
    d.show();
    // 10000 - 2000 - 4000, with the payer's share counted once although it is passed twice.
    EXPECT_DOUBLE_EQ(d.montantMaxClient(), 4000);
    EXPECT_EQ(d.findChild<QLineEdit*>("montantField")->text(), QString::fromUtf8("4\u202F000"));
    click(&d, "validerButton");
    ASSERT_TRUE(d.result());
    EXPECT_EQ(d.result()->paiements.size(), 1u);  // the recorded payer row is not repeated
}


// With the application's look, each payment mode's tile is wide enough for
// its whole name and stays inside the dialog, however many modes are on.
TEST_F(CounterDialogsTest, EveryModeTileShowsItsWholeName) {
    // Set before the dialog is built, because the style changes the fonts and margins the tile
    // widths depend on.
    qApp->setStyleSheet(AppTheme::styleSheet());
    PaiementDialog d(modes, {}, sale(2500));
    d.show();
    QApplication::processEvents();
    int tiles = 0;
    for (auto* b : d.findChildren<QPushButton*>()) {
        // The dialog has other push buttons; the name's prefix picks out the tiles.
        if (!b->objectName().startsWith("mode_")) continue;
        ++tiles;
        // The room for the text and the icon, plus 12 pixels between and around them.
        const int needed = b->fontMetrics().horizontalAdvance(b->text()) + b->iconSize().width() + 12;
        EXPECT_GE(b->width(), needed) << b->text().toStdString();
        // A tile's position is relative to its own parent, so it is mapped to the dialog before
        // the two rectangles are compared.
        EXPECT_TRUE(d.rect().contains(QRect(b->mapTo(&d, QPoint(0, 0)), b->size()))) << b->text().toStdString();
    }
    // Without the count, a loop that matched no button would pass.
    EXPECT_EQ(tiles, 5);
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (!dir.isEmpty()) d.grab().save(dir + "/paiement_modes.png");
    // The style sheet belongs to the whole application and would reach later tests. The checks
    // above are all EXPECT, which do not return early, so this line is reached even when one
    // fails.
    qApp->setStyleSheet({});
}

}  // namespace
}  // namespace tavrin::ventes
