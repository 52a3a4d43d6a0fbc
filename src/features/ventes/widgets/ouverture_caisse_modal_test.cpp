/*
 * Drives the cash-opening modal through its own field and buttons, on the services of the shared
 * fixture, and checks what the float field reads, what stops an opening and what the modal
 * reports. The outcome of a modal lands in an optional: it stays empty while the modal is open,
 * and false means it was closed without opening a session.
 */
#include "features/ventes/widgets/ouverture_caisse_modal.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "../screens/cash_screens_test_fixture.h"
#include "core/widgets/message_bar.h"

namespace tavrin::testing {
namespace {

class OuvertureCaisseModalTest : public CashScreensTest {
protected:
    // The callback writes to outcome by reference, so the variable must live for as long as the
    // modal can still close.
    ventes::OuvertureCaisseModal* open(std::optional<bool>& outcome) {
        return ventes::OuvertureCaisseModal::show(nullptr, services(), [&outcome](bool ok) { outcome = ok; });
    }
};

// The float as typed the French way; anything else stops the opening with
// its reason under the field.
TEST_F(OuvertureCaisseModalTest, FloatFieldReadsTheFrenchFormOrSaysWhy) {
    std::optional<bool> outcome;
    auto* m = open(outcome);
    auto* field = m->fondField();
    for (const auto& [typed, read] : std::vector<std::pair<QString, double>>{
             {"10 000", 10000}, {"1500.5", 1500.5}, {"2,5", 2.5}}) {
        field->clear();
        QTest::keyClicks(field, typed);
        EXPECT_EQ(field->value(), read) << typed.toStdString();
    }
    // A refused press leaves the modal open, so one modal serves for each text in turn and outcome
    // stays empty until "Annuler".
    for (const char* refuse : {"12,345", "-", "1500.5x", "132.000"}) {
        field->clear();
        QTest::keyClicks(field, refuse);
        m->findChild<QPushButton*>("ouvrirButton")->click();
        EXPECT_FALSE(m->fieldError().isEmpty()) << refuse;
        EXPECT_FALSE(outcome) << refuse;
    }
    m->findChild<QPushButton*>("annulerButton")->click();
    EXPECT_EQ(outcome, false);
}

TEST_F(OuvertureCaisseModalTest, OpensTheSessionThenRefusesASecondOne) {
    std::optional<bool> outcome;
    auto* m = open(outcome);
    EXPECT_EQ(m->findChild<QLabel*>("userName")->text(), "Awa Diallo");
    auto* ouvrir = m->findChild<QPushButton*>("ouvrirButton");
    EXPECT_EQ(ouvrir->text(), "Ouvrir la caisse");
    QTest::keyClicks(m->fondField(), "25000");
    QTest::keyClick(m->fondField(), Qt::Key_Return);  // Enter is the main button
    EXPECT_TRUE(m->isBusy());
    EXPECT_FALSE(ouvrir->isEnabled());
    EXPECT_EQ(ouvrir->text(), "Ouverture...");
    // The opening runs on a worker: the busy state is checked before settle(), the result after
    // it.
    settle();
    EXPECT_EQ(outcome, true);
    const auto session = caisse->getSessionActuelle(caissier.id);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->reference, "POS-17122026-AD-001");
    EXPECT_DOUBLE_EQ(session->fondCaisseInitial, 25000);

    // Emptied first, or the true left by the first modal would hide whether the second one closed.
    outcome.reset();
    auto* second = open(outcome);
    second->findChild<QPushButton*>("ouvrirButton")->click();  // empty float: 0
    settle();
    EXPECT_FALSE(outcome);
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(second->isBusy());
    EXPECT_EQ(MessageBar::of(second)->text(),
              "Erreur: Vous avez déjà une session de caisse ouverte (POS-17122026-AD-001)");
    EXPECT_EQ(MessageBar::of(second)->kind(), MessageKind::failure);
    second->reject();
    EXPECT_EQ(outcome, false);
}

}  // namespace
}  // namespace tavrin::testing
