/*
 * Checks the band through what a user would find on it: controls are looked up by object name,
 * clicked, and counted through the actions. The first test takes one bar through several sets of
 * inputs, from no session to an open one and then to missing rights; the second checks the
 * initials alone.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include "features/ventes/screens/pos_top_bar.h"

namespace tavrin::testing {
namespace {

using ventes::pos::PosTopBar;

TEST(PosTopBar, CashButtonAndChipFollowTheSessionAndRights) {
    int ouvrir = 0, fermer = 0, chip = 0;
    // The actions not named stay empty; the controls they serve are not shown in this test.
    PosTopBar bar({.fermerCaisse = [&] { ++fermer; }, .ouvrirCaisse = [&] { ++ouvrir; }, .session = [&] { ++chip; }});
    PosTopBar::Inputs in;
    in.nomUtilisateur = "Awa Diallo";
    in.ouvrirCaisse = in.fermerCaisse = in.consulterCaisse = true;
    bar.setInputs(in);
    auto* fermee = bar.findChild<QPushButton*>("caisseFermee");
    ASSERT_NE(fermee, nullptr);
    EXPECT_TRUE(fermee->text().endsWith("Caisse Fermée"));
    fermee->click();
    EXPECT_EQ(ouvrir, 1);
    EXPECT_EQ(bar.findChild<QPushButton*>("sessionChip"), nullptr);

    ventes::SessionCaisse s;
    s.reference = "POS-17122026-AD-001";
    s.statut = ventes::StatutCaisse::ouverte;
    in.session = s;
    bar.setInputs(in);
    // Looked up again after each setInputs, since the controls found before are on their way to
    // deletion and have lost their names.
    auto* ouverte = bar.findChild<QPushButton*>("caisseOuverte");
    ASSERT_NE(ouverte, nullptr);
    EXPECT_TRUE(ouverte->text().endsWith("Caisse Ouverte"));
    ouverte->click();
    EXPECT_EQ(fermer, 1);
    auto* c = bar.findChild<QPushButton*>("sessionChip");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->text().contains("POS-17122026-AD-001"));
    // The sales count and total were left at their defaults, so this also fixes the wording for
    // zero: singular noun, no decimals.
    EXPECT_TRUE(c->text().contains("0 vente · 0 FCFA")) << c->text().toStdString();
    c->click();
    EXPECT_EQ(chip, 1);

    // Open session without the right to close, or a closed one without the
    // right to open: no cash button.
    in.fermerCaisse = false;
    bar.setInputs(in);
    EXPECT_EQ(bar.findChild<QPushButton*>("caisseOuverte"), nullptr);
    // Here the session is present but closed, unlike the start of the test where there was none.
    // consulterCaisse is still true, so the chip is missing because of the status alone.
    in.session->statut = ventes::StatutCaisse::fermee;
    in.ouvrirCaisse = false;
    bar.setInputs(in);
    EXPECT_EQ(bar.findChild<QPushButton*>("caisseFermee"), nullptr);
    EXPECT_EQ(bar.findChild<QPushButton*>("sessionChip"), nullptr);
    // No shortcut without its right.
    EXPECT_EQ(bar.findChild<QToolButton*>("historique"), nullptr);
    EXPECT_EQ(bar.findChild<QToolButton*>("toutesCommandes"), nullptr);
}

TEST(PosTopBar, Initials) {
    // Split at each single blank: two blanks in a row make an empty second word.
    for (const auto& [nom, initiales] : std::vector<std::pair<QString, QString>>{
             {"awa", "A"}, {"alpha beta gamma", "AB"}, {"", "?"}, {"  ", "?"}, {"a  b", "A"},
             {"  koffi  mensah ", "K"}})
        EXPECT_EQ(PosTopBar::initiales(nom), initiales) << nom.toStdString();
}

}  // namespace
}  // namespace tavrin::testing
