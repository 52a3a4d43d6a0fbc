/*
 * Checks the initials and how the top bar's cash button and session chip follow the session's
 * status and the user's rights. One bar goes through several states in turn, with counters
 * standing in for the real actions.
 */
#include "features/ventes/widgets/counter_top_bar.h"

#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include "core/currency/app_constants.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::ventes {
namespace {

TEST(PosTopBarTest, InitialsOfTheUserChip) {
    // Covers a single word, more than two words, nothing, only spaces, and a double space between
    // words.
    for (const auto& [name, initials] : std::vector<std::pair<QString, QString>>{
             {"awa", "A"}, {"alpha beta gamma", "AB"}, {"", "?"}, {"   ", "?"}, {"  koffi  mensah ", "K"}})
        EXPECT_EQ(topBarInitials(name), initials) << name.toStdString();
}

TEST(PosTopBarTest, CashButtonAndSessionChipFollowTheSessionAndRights) {
    AppConstants::resetToDefaults();
    int opened = 0, closed = 0;
    PosTopBar bar({.fermerCaisse = [&] { ++closed; }, .ouvrirCaisse = [&] { ++opened; }});
    bar.resize(1280, 58);
    bar.show();
    // Looks the button up afresh on each call, because setState() replaces it.
    auto cash = [&] { return bar.findChild<QPushButton*>("caisseButton"); };

    // No session at all counts as a closed drawer, so the right to open is enough.
    bar.setState({.canOuvrirCaisse = true});
    ASSERT_NE(cash(), nullptr);
    EXPECT_EQ(cash()->text(), "Caisse Fermée");
    cash()->click();
    EXPECT_EQ(opened, 1);

    SessionCaisse s;
    s.reference = "POS-17122026-AD-001";
    s.statut = StatutCaisse::ouverte;
    bar.setState({.session = s, .canFermerCaisse = true, .canConsulterCaisse = true});
    EXPECT_EQ(cash()->text(), "Caisse Ouverte");
    cash()->click();
    EXPECT_EQ(closed, 1);
    auto* chip = bar.findChild<QPushButton*>("sessionChip");
    ASSERT_NE(chip, nullptr);
    EXPECT_TRUE(chip->text().startsWith("POS-17122026-AD-001\n0 ventes · " + cashMoney(0)));

    bar.setState({.session = s, .canOuvrirCaisse = true});  // open, but may not close
    EXPECT_EQ(cash(), nullptr);
    s.statut = StatutCaisse::fermee;
    // A closed session hides its chip although the right to consult it is given.
    bar.setState({.session = s, .canOuvrirCaisse = true, .canConsulterCaisse = true});
    EXPECT_EQ(cash()->text(), "Caisse Fermée");
    EXPECT_EQ(bar.findChild<QPushButton*>("sessionChip"), nullptr);
    EXPECT_EQ(bar.findChild<QToolButton*>("historiqueButton"), nullptr);
}

}  // namespace
}  // namespace tavrin::ventes
