/*
 * Checks the group helpers on their own, then the same rules through the client screen: saving,
 * deleting, rights, the dialog and the sheet of groups. The screen tests seed groups and clients,
 * open the screen, act on it, and call settle() before reading the outcome. Results are read back
 * from the service as well as from toasts and widgets, so a screen that only looks right still
 * fails.
 */
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>

#include "features/clients/screens/client_groupes.h"
#include "features/clients/screens/client_screen_test_fixture.h"

namespace tavrin::clients::clientscreen_testing {
namespace {

class ClientGroupesTest : public ClientScreenTest {
protected:
    // Reads the client again from the service rather than from the screen's list. "missing" keeps
    // a client that isn't stored apart from one that is stored with no group, which gives nullopt.
    std::optional<std::string> cgStoredGroupe(const std::string& id) {
        for (const auto& c : service->getClients())
            if (c.id == id) return c.groupeId;
        return "missing";
    }
};

// Covers the singular at 0 and 1, the cap, the exclusion of selected clients and the empty search.
TEST(ClientGroupesText, CountsAndSuggestions) {
    EXPECT_EQ(groupeCountText(0), "0 client");
    EXPECT_EQ(groupeCountText(1), "1 client");
    EXPECT_EQ(groupeCountText(2), "2 clients");
    std::vector<Client> all;
    for (int i = 0; i < 8; ++i)
        all.push_back({.id = "c" + std::to_string(i), .code = "CLI00000" + std::to_string(i), .nom = "Awa " + std::to_string(i)});
    // At most five, never a selected client, name or code with case ignored.
    auto s = groupeSuggestions(all, {all[0]}, "AWA");
    // All eight names hold "awa"; c0 is selected, so seven remain and the cap keeps c1 to c5.
    ASSERT_EQ(s.size(), 5u);
    EXPECT_EQ(s[0].id, "c1");
    // Only the code of c7, "CLI000007", holds this text, so the match comes from the code and not
    // from the name.
    EXPECT_EQ(groupeSuggestions(all, {}, "cli000007").size(), 1u);
    EXPECT_TRUE(groupeSuggestions(all, {}, "").empty());
}

// Feeds one draft over a stored group and one over none. The stored group has pricing, order,
// articles and an inactive flag set away from their usual values, so a field rebuilt instead of
// copied would show.
TEST(ClientGroupesText, AnEditKeepsThePricingAndTheCreation) {
    Groupe stored{.id = "g1", .nom = "VIP", .actif = false, .createdBy = "u0", .createdByName = "Kofi",
                  .pourcentageReduction = 12.5, .remiseDefaut = 3, .ordre = 4, .articleIds = {"a1", "a2"}};
    const DateTime now = DateTime::now();
    const Groupe g = groupeFromDraft(stored, {.nom = "  Gold  ", .description = "  ", .couleur = "#EF4444", .iconeNom = "star"},
                                     "u1", "Ama Mensah", now);
    EXPECT_EQ(g.id, "g1");
    EXPECT_EQ(g.nom, "Gold");
    EXPECT_EQ(g.description, std::nullopt);
    EXPECT_EQ(g.pourcentageReduction, 12.5);
    EXPECT_EQ(g.remiseDefaut, 3);
    EXPECT_EQ(g.ordre, 4);
    EXPECT_EQ(g.articleIds, (std::vector<std::string>{"a1", "a2"}));
    EXPECT_FALSE(g.actif);
    EXPECT_EQ(g.createdBy, "u0");
    EXPECT_EQ(g.updatedBy, "u1");
    const Groupe n = groupeFromDraft(std::nullopt, {.nom = "Neuf", .description = " x "}, "u1", "Ama Mensah", now);
    // rfind with position 0 can only match at the start, so this tests the prefix of the drawn id.
    EXPECT_EQ(n.id.rfind("grp-", 0), 0u);
    EXPECT_TRUE(n.actif);
    EXPECT_EQ(n.description, "x");
    EXPECT_EQ(n.createdByName, "Ama Mensah");
    // A new group has a creator but no last editor until its first edit.
    EXPECT_EQ(n.updatedBy, std::nullopt);
}

// Follows three clients through one save: "a" stays, "b" leaves for no group, and "c" moves over
// from g2.
TEST_F(ClientGroupesTest, ASaveMovesSelectedClientsInAndRemovedChipsOut) {
    groupe("g1", "VIP");
    groupe("g2", "Gros");
    client("a", "Awa", "g1");
    client("b", "Kofi", "g1");
    client("c", "Zoé", "g2");
    auto s = openScreen();
    // Picks g1 by id, so the test doesn't depend on the order in which the screen lists its
    // groups.
    const Groupe g1 = s->groupes()[0].id == "g1" ? s->groupes()[0] : s->groupes()[1];
    const auto& cs = s->clients();
    // Copies the client out of the screen's list. The id must exist, since the iterator is
    // dereferenced without a check.
    auto find = [&](const std::string& id) { return *std::find_if(cs.begin(), cs.end(), [&](const Client& c) { return c.id == id; }); };
    // "b"'s chip removed, "c" of another group added.
    s->saveGroupe(g1, {.nom = "VIP+", .couleur = g1.couleur, .iconeNom = g1.iconeNom, .selected = {find("a"), find("c")}});
    settle();
    EXPECT_EQ(toastOf(s.get()), "Groupe modifie");
    EXPECT_EQ(cgStoredGroupe("a"), "g1");
    EXPECT_EQ(cgStoredGroupe("b"), std::nullopt);
    EXPECT_EQ(cgStoredGroupe("c"), "g1");
    // A blank name saves nothing.
    s->saveGroupe(std::nullopt, {.nom = "   "});
    settle();
    // Still the two seeded groups, so the blank name created none.
    EXPECT_EQ(service->getGroupes().size(), 2u);
}

// Sets the filter to the group before deleting it: left in place, it would go on naming a group
// that no longer exists.
TEST_F(ClientGroupesTest, DeletingAGroupFreesItsClientsAndResetsItsFilter) {
    groupe("g1", "VIP");
    client("a", "Awa", "g1");
    client("b", "Kofi");
    auto s = openScreen();
    s->setFilterState([](ClientFilterState& f) { f.selectedGroupe = "g1"; });
    s->deleteGroupe(s->groupes()[0]);
    QDialog* d = dialog("deleteGroupeDialog");
    ASSERT_NE(d, nullptr);
    // Accepting the confirmation is what starts the deletion; deleteGroupe alone only opens the
    // dialog.
    d->accept();
    settle();
    EXPECT_EQ(cgStoredGroupe("a"), std::nullopt);
    EXPECT_TRUE(service->getGroupes().empty());
    EXPECT_EQ(s->filters().selectedGroupe, std::nullopt);
    EXPECT_EQ(toastOf(s.get()), "Groupe supprime");
}

TEST_F(ClientGroupesTest, GroupWritesNeedTheirRights) {
    groupe("g1", "VIP");
    // Set before openScreen(), so the screen works with a user without rights from the start.
    user.isAdmin = false;
    auto s = openScreen();
    s->saveGroupe(std::nullopt, {.nom = "Neuf"});
    EXPECT_EQ(toastOf(s.get()), "Vous n'avez pas la permission d'effectuer cette action");
    s->deleteGroupe(s->groupes()[0]);
    // The refusal comes before the confirmation, so the user is never asked about a deletion that
    // can't happen.
    EXPECT_EQ(dialog("deleteGroupeDialog"), nullptr);
    settle();
    EXPECT_EQ(service->getGroupes().size(), 1u);
}

}  // namespace
}  // namespace tavrin::clients::clientscreen_testing

namespace tavrin::clients::clientscreen_testing {
namespace {

// Goes through the widgets themselves, found by object name, from typing to the stored group.
TEST_F(ClientGroupesTest, TheDialogAddsASuggestedClientAndCreatesTheGroup) {
    client("a", "Awa");
    client("b", "Awa Bis");
    auto s = openScreen();
    s->showGroupeDialog();
    QDialog* d = dialog("groupeDialog");
    ASSERT_NE(d, nullptr);
    d->findChild<QLineEdit*>("groupeNom")->setText("  Gros  ");
    // "awa b" is found in "Awa Bis" but not in "Awa", which leaves one suggestion.
    d->findChild<QLineEdit*>("groupeSearch")->setText("awa b");
    auto* list = d->findChild<QListWidget*>("groupeSuggestions");
    ASSERT_EQ(list->count(), 1);
    emit list->itemClicked(list->item(0));
    // Runs the pending deleteLater() calls now, so that widgets the click replaced are gone before
    // the dialog is searched again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(d->findChild<QLabel*>("groupeSelectedCount")->text(), QString::fromUtf8("1 client(s) sélectionné(s)"));
    EXPECT_TRUE(d->findChild<QLineEdit*>("groupeSearch")->text().isEmpty());
    d->findChild<QToolButton*>("couleur_3")->click();
    d->findChild<QPushButton*>("groupeSave")->click();
    settle();
    const auto gs = service->getGroupes();
    ASSERT_EQ(gs.size(), 1u);
    EXPECT_EQ(gs[0].nom, "Gros");
    // The colour expected from the couleur_3 button, and different from the draft's default
    // "#006699", so the click is proved to count.
    EXPECT_EQ(gs[0].couleur, "#40A11E");
    EXPECT_EQ(cgStoredGroupe("b"), gs[0].id);
    EXPECT_EQ(cgStoredGroupe("a"), std::nullopt);
    EXPECT_EQ(toastOf(s.get()), "Groupe cree");
    EXPECT_EQ(dialog("groupeDialog"), nullptr);
}

}  // namespace
}  // namespace tavrin::clients::clientscreen_testing

namespace tavrin::clients::clientscreen_testing {
namespace {

// Gives g1 two clients and g2 none, so each tile must show its own count and an empty group still
// gets a tile.
TEST_F(ClientGroupesTest, TheSheetCountsEachGroupsClients) {
    groupe("g1", "VIP");
    groupe("g2", "Gros");
    client("a", "Awa", "g1");
    client("b", "Kofi", "g1");
    auto s = openScreen();
    s->findChild<QToolButton*>("groupesBtn")->click();
    QDialog* d = dialog("groupesSheet");
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->findChild<QFrame*>("groupeTile_g1")->findChild<QLabel*>("groupeCount")->text(), "2 clients");
    EXPECT_EQ(d->findChild<QFrame*>("groupeTile_g2")->findChild<QLabel*>("groupeCount")->text(), "0 client");
    d->reject();
}

}  // namespace
}  // namespace tavrin::clients::clientscreen_testing
