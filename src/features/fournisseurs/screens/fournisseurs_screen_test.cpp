// The supplier directory driven offscreen over the server machine's real
// file and LAN document.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <fstream>
#include <sstream>

#include "off_gui_thread.h"
#include "core/services/lan_operations.h"
#include "core/theme/app_theme.h"
#include "features/fournisseurs/screens/categorie_fournisseur_dialog.h"
#include "features/fournisseurs/screens/fournisseurs_screen_test_fixture.h"
#include "features/fournisseurs/screens/fournisseurs_sidebar.h"
#include "features/fournisseurs/screens/fournisseurs_views.h"
#include "scoped_time_zone.h"

namespace tavrin::testing::fournisseurs_lan {
namespace {

using fournisseurs::CategorieFournisseurDialog;
using fournisseurs::Fournisseur;
using fournisseurs::FournisseurFilter;
using fournisseurs::FournisseursScreen;
using fournisseurs::FournisseurSort;
using fournisseurs::FournisseurVue;

// Three suppliers are enough because name, creation date and purchases each put them in a
// different ascending order: f3 f1 f2, f2 f3 f1 and f1 f2 f3. Changing one seeded value can
// therefore blur which sort or filter a test proves. Tests that need rows call peupler() before
// annuaire(), so the page finds them on its first load.
class AnnuaireTest : public FournisseursEcransTest {
protected:
    void peupler() {
        auto& s = *serveur->fournisseurs;
        auto a = fourn("f1", "Zeta Transports", "c1", true, 999);
        // The code begins with the e-mail and goes on past it, so a search for "MAIL.CG_-" can
        // only match through the code, while "ZETA@MAIL" fits both fields.
        a.code = "zeta@mail.cg_-_tavrin_ERP";
        a.contact = "Marie Nkounkou";
        a.telephone1 = "061234567";
        // This number shares no run of digits "05999" with the other seeded fields, so the search
        // test can show that the second telephone is not looked at.
        a.telephone2 = "059999999";
        a.email = "zeta@mail.cg";
        a.ville = "Pointe-Noire";
        a.createdAt = DateTime::local(2025, 3, 1);
        // The lower-case accented initial serves two tests: upper-case "ÉCLAIR" must find it, and
        // the name sort must put it after "Zeta".
        auto b = fourn("f2", "éclair Bureau", "c2", false, 1500);
        b.createdAt = DateTime::local(2025, 1, 1);
        auto c = fourn("f3", "alpha", "c1", true, 2345678);
        c.createdAt = DateTime::local(2025, 2, 1);
        // The server machine's writes go through its LAN server: off the shown pages' thread.
        offGuiThread([&] {
            serveur->categories->addCategorie(cat("c1", "Transport", 1));
            serveur->categories->addCategorie(cat("c2", "Bureau", 2));
            for (const auto& f : {a, b, c}) s.addFournisseur(f);
        });
        // Their purchases as stored: the list's figures are read from these.
        achat(a.code, 999);
        // Two purchases for one supplier, so the page has to add them up: 1000 + 500 = 1500 places
        // f2 between f1 (999) and f3 (2345678).
        achat(b.code, 1000);
        achat(b.code, 500);
        achat(c.code, 2345678);
    }
    // Keeps the list's order, so comparing the result checks which suppliers are present and how
    // they are sorted in one go.
    static std::vector<std::string> ids(const std::vector<Fournisseur>& l) {
        std::vector<std::string> out;
        for (const auto& f : l) out.push_back(f.id);
        return out;
    }
    // Reads the count beside one sidebar entry, found by object name. An entry that does not exist
    // gives "?", which fails the comparison with a readable value instead of dereferencing null.
    static QString compte(QWidget* sidebar, const char* entry) {
        auto* e = sidebar->findChild<QWidget*>(entry);
        return e ? e->findChild<QLabel*>("entryCount")->text() : "?";
    }
};

// Each case replaces the search text on the same page and reads the filtered list at once, without
// attendre(), so filtering has to happen within the text change itself.
TEST_F(AnnuaireTest, SearchCoversTheListedFieldsOnly) {
    peupler();
    auto* s = annuaire();
    ASSERT_EQ(s->fournisseurs().size(), 3u);
    struct Cas {
        const char* texte;
        std::vector<std::string> attendus;
    };
    // Matching ignores case, accented letters included, and finds text in the middle of a field:
    // "0612" hits 061234567. The text is taken as typed, so " alpha" with its leading space finds
    // nothing, and the empty text brings back all three in name order.
    const std::vector<Cas> cas = {
        {"ZETA", {"f1"}},          {"MAIL.CG_-", {"f1"}},   {"nkounkou", {"f1"}}, {"0612", {"f1"}},
        {"05999", {}},             {"ZETA@MAIL", {"f1"}},   {"pointe", {"f1"}},   {"ÉCLAIR", {"f2"}},
        {" alpha", {}},            {"", {"f3", "f1", "f2"}},
    };
    for (const auto& c : cas) {
        s->findChild<QLineEdit*>("searchDesktop")->setText(QString::fromUtf8(c.texte));
        EXPECT_EQ(ids(s->filteredFournisseurs()), c.attendus) << c.texte;
    }
}

TEST_F(AnnuaireTest, SortFlipsAndPutsZBeforeAccentedLetters) {
    peupler();
    auto* s = annuaire();
    // The page opens sorted by ascending name with case ignored: alpha, Zeta, éclair. The accented
    // letter comes after z, not beside e.
    EXPECT_EQ(ids(s->filteredFournisseurs()), (std::vector<std::string>{"f3", "f1", "f2"}));
    // Choosing the sort already in use turns the direction round; choosing another one, as with
    // the date below, starts again from ascending.
    s->chooseSort(FournisseurSort::nom);
    EXPECT_FALSE(s->ascending());
    EXPECT_EQ(ids(s->filteredFournisseurs()), (std::vector<std::string>{"f2", "f1", "f3"}));
    s->chooseSort(FournisseurSort::date);
    EXPECT_TRUE(s->ascending());
    // Oldest first: January (f2), February (f3), March (f1).
    EXPECT_EQ(ids(s->filteredFournisseurs()), (std::vector<std::string>{"f2", "f3", "f1"}));
    s->chooseSort(FournisseurSort::achats);
    EXPECT_EQ(ids(s->filteredFournisseurs()), (std::vector<std::string>{"f1", "f2", "f3"}));
}

TEST_F(AnnuaireTest, CountsStatisticsAndCompactAmounts) {
    // Opened before anything is stored, to see the empty page. It is popped before peupler() runs,
    // and a second page is opened that loads the seeded rows.
    auto* vide = annuaire();
    EXPECT_EQ(vide->findChild<QLabel*>("countLabel")->text(), "0 fournisseur");
    EXPECT_TRUE(vide->findChild<QWidget*>("emptyState")->isVisible());
    EXPECT_EQ(vide->findChild<QLabel*>("emptyTitle")->text(), "Aucun fournisseur");
    pile->pop();
    peupler();
    auto* s = annuaire();
    auto* countLabel = s->findChild<QLabel*>("countLabel");
    EXPECT_EQ(countLabel->text(), "3 fournisseurs");
    // 999 + 1 500 + 2 345 678 of stored purchases, cut short as 2,3M.
    EXPECT_EQ(s->findChild<QLabel*>("statValue_payments")->text(), "2,3M FCFA");
    s->findChild<QLineEdit*>("searchDesktop")->setText("zeta");
    EXPECT_EQ(countLabel->text(), "1 fournisseur");
    // All three names contain an "a", so the text alone keeps three; the active filter then
    // removes f2, which shows that search and filter apply together.
    s->findChild<QLineEdit*>("searchDesktop")->setText("a");
    EXPECT_EQ(countLabel->text(), "3 fournisseurs");
    s->setFilter(FournisseurFilter::actifs);
    EXPECT_EQ(countLabel->text(), "2 fournisseurs");
    // The statistics and the sidebar's counts cover every supplier.
    s->selectCategorie("c2");
    // Category c2 with "zeta" leaves no supplier in the list, since Zeta is in c1. The sidebar
    // must still show 3 in total, 1 inactive and 2 in c1, because its counts ignore the category,
    // the search and the filter.
    s->findChild<QLineEdit*>("searchDesktop")->setText("zeta");
    auto* sidebar = s->findChild<QWidget*>("sidebar");
    EXPECT_EQ(compte(sidebar, "filterItem_tous"), "3");
    EXPECT_EQ(compte(sidebar, "filterItem_inactifs"), "1");
    EXPECT_EQ(compte(sidebar, "categorieItem_all"), "3");
    EXPECT_EQ(compte(sidebar, "categorieItem_c1"), "2");
    EXPECT_NE(s->findChildren<QLabel*>().size(), 0u);
    struct Montant {
        double x;
        const char* texte;
    };
    // One decimal, with a comma, and no trailing ",0". The unit is settled after rounding: 999600
    // gives "999,6K", but 999960 would round to 1000,0K and so moves up to "1M".
    for (const auto& m : {Montant{999, "999"}, Montant{1500, "1,5K"}, Montant{45600, "45,6K"}, Montant{999600, "999,6K"}, Montant{999960, "1M"},
                          Montant{2345678, "2,3M"}})
        EXPECT_EQ(FournisseursScreen::formatNumber(m.x), m.texte) << m.x;
}

TEST_F(AnnuaireTest, MenuEntriesFollowTheRights) {
    peupler();
    // These two are never stored: menuEntries() works from the supplier it is given and the
    // current user's rights, so the flag alone decides between "Désactiver" and "Activer".
    const Fournisseur actif = fourn("x", "X", "c1", true), inactif = fourn("y", "Y", "c1", false);
    struct Cas {
        const char* nom;
        users::PermissionMap droits;
        std::vector<QString> actif, inactif;
        bool fab;
    };
    // Each right stands alone in its case, so a menu entry that leaned on a different right would
    // show up. Creating adds nothing to a supplier's menu; it only brings the two add buttons.
    const std::vector<Cas> cas = {
        {"none", {}, {}, {}, false},
        {"create", {{"fournisseurs", {"creer"}}}, {}, {}, true},
        {"edit", {{"fournisseurs", {"modifier"}}}, {"Modifier", "Désactiver"}, {"Modifier", "Activer"}, false},
        {"delete", {{"fournisseurs", {"supprimer"}}}, {"Supprimer"}, {"Supprimer"}, false},
    };
    for (const auto& c : cas) {
        // The user is set before the page is built, and each round opens its own page, because the
        // buttons' visibility is checked on a page opened under those rights.
        serveur->user = users::User{.id = "u", .directPermissions = c.droits};
        auto* s = annuaire();
        auto labels = [&](const Fournisseur& f) {
            std::vector<QString> out;
            for (const auto& [l, k] : s->menuEntries(f)) out.push_back(l);
            return out;
        };
        EXPECT_EQ(labels(actif), c.actif) << c.nom;
        EXPECT_EQ(labels(inactif), c.inactif) << c.nom;
        EXPECT_EQ(s->findChild<QPushButton*>("fab")->isVisible(), c.fab) << c.nom;
        // With three suppliers listed the empty state is not on screen, so isVisible() would be
        // false for its button whatever the rights. isHidden() tells whether the button itself was
        // hidden.
        EXPECT_EQ(!s->findChild<QPushButton*>("emptyAdd")->isHidden(), c.fab) << c.nom;
        pile->pop();
    }
    // With nobody signed in the menu is empty, yet the three suppliers are still loaded: the
    // rights govern the actions, not the reading of the list.
    serveur->user.reset();
    auto* s = annuaire();
    EXPECT_TRUE(s->menuEntries(actif).empty());
    EXPECT_EQ(s->fournisseurs().size(), 3u);
}

TEST_F(AnnuaireTest, DeactivatingShowsTheMessageThenTheGreyDot) {
    peupler();
    auto* s = annuaire();
    s->setFilter(FournisseurFilter::actifs);
    ASSERT_EQ(s->filteredFournisseurs().size(), 2u);
    // Among the active suppliers the name order is alpha then Zeta, so index 1 is f1. Once it is
    // inactive it must leave this filter without the filter being set again.
    s->handleAction("toggle", s->filteredFournisseurs()[1]);  // Zeta
    attendre();
    EXPECT_EQ(message(), "Fournisseur désactivé");
    EXPECT_EQ(ids(s->filteredFournisseurs()), (std::vector<std::string>{"f3"}));
    s->setFilter(FournisseurFilter::tous);
    // fournisseurs() is the loaded list before search, filter and sort, and f1 comes first in it,
    // unlike in the name order. Two are now inactive: éclair from the seed and Zeta.
    EXPECT_FALSE(s->fournisseurs()[0].actif);
    EXPECT_EQ(s->stat("inactifs"), 2);
}

// From a client machine: the deactivation's answers lost, the menu pressed
// again from the same stale card keeps its key and asks the same state, so
// the supplier stays inactive and the page says so; a supplier another
// machine already deactivated is answered the same, not switched back on.
TEST_F(AnnuaireTest, ActiveFlagPressedAgainAfterALostAnswerStaysAsAsked) {
    peupler();
    auto* s = annuaire(&clientMachineBehindProxy());
    // Returns a copy on purpose: it keeps the flag as the card showed it, even after the page has
    // reloaded its list. Both copies below stay active while the stored suppliers become inactive.
    const auto copie = [s](const std::string& id) {
        for (const auto& f : s->fournisseurs())
            if (f.id == id) return f;
        return Fournisseur{};
    };
    const auto zeta = copie("f1"), alpha = copie("f3");
    ASSERT_TRUE(zeta.actif);
    ASSERT_TRUE(alpha.actif);

    // The requests get through and only their answers are dropped, so the page reports an error
    // although the supplier is already inactive in the file.
    proxy->loseAnswers({1, 2, 3}, "_operation");
    s->handleAction("toggle", zeta);
    attendre();
    EXPECT_GE(proxy->lostSoFar(), 1);
    EXPECT_TRUE(message().startsWith("Erreur")) << message().toStdString();
    ASSERT_FALSE(db.getFournisseurById("f1")->actif) << "the server applied it";

    proxy->loseAnswers({});
    // The same stale copy, still marked active, is pressed again. The wanted state comes from the
    // card: active there means "make inactive". Flipping the stored flag instead would turn false
    // back into true.
    s->handleAction("toggle", zeta);
    attendre();
    EXPECT_EQ(message(), "Fournisseur désactivé");
    EXPECT_FALSE(db.getFournisseurById("f1")->actif) << "not switched back on";

    // Written straight to the database, behind the page's back: another machine has switched alpha
    // off and changed its telephone. The press with the old copy must leave that new number alone,
    // so it may not write the whole supplier back.
    auto ailleurs = *db.getFournisseurById("f3");
    ailleurs.actif = false;
    ailleurs.telephone1 = "069999999";
    db.updateFournisseur(ailleurs);
    s->handleAction("toggle", alpha);
    attendre();
    EXPECT_EQ(message(), "Fournisseur désactivé");
    const auto f3 = *db.getFournisseurById("f3");
    EXPECT_FALSE(f3.actif);
    EXPECT_EQ(f3.telephone1, "069999999") << "only the flag is written";
}

TEST_F(AnnuaireTest, DeleteAsksFirstAndJournals) {
    peupler();
    auto* s = annuaire();
    // A copy, because the name is needed for the second press after the page has been given time
    // to reload.
    const Fournisseur zeta = s->fournisseurs()[0];
    s->handleAction("delete", zeta);
    auto* d = dialogue("deleteFournisseurDialog");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->findChild<QLabel*>("deleteText")->text(), "Voulez-vous vraiment supprimer Zeta Transports ?");
    // Cancelling must leave the three suppliers in place. It must not write to the journal either:
    // the single entry expected at the end belongs to the confirmed deletion.
    d->findChild<QPushButton*>("deleteCancel")->click();
    attendre();
    EXPECT_EQ(s->fournisseurs().size(), 3u);
    s->handleAction("delete", zeta);
    dialogue("deleteFournisseurDialog")->findChild<QPushButton*>("deleteConfirm")->click();
    attendre();
    EXPECT_EQ(message(), "Fournisseur supprimé");
    EXPECT_EQ(s->fournisseurs().size(), 2u);
    std::ifstream in(serveur->journal.file());
    std::stringstream ss;
    ss << in.rdbuf();
    const Json j = Json::parse(ss.str());
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0]["recordNom"], "Zeta Transports");
    EXPECT_EQ(j[0]["collection"], "fournisseurs");
}

TEST_F(AnnuaireTest, CategoryDialogsAddEditAndRefuse) {
    ScopedTimeZone tz("Africa/Brazzaville");
    peupler();
    auto* s = annuaire();
    // Add: blue by default, ordre after the loaded ones.
    s->findChild<QToolButton*>("sidebarAddCategorie")->click();
    auto* d = dialogue<CategorieFournisseurDialog>("addCategorieDialog");
    ASSERT_TRUE(d);
    // The surrounding spaces must be trimmed: the stored name is "Emballage". The description
    // field is left untouched and has to come back as no value at all, not as an empty text.
    d->nomField()->setText("  Emballage ");
    d->accept();
    attendre();
    EXPECT_EQ(message(), "Catégorie créée avec succès");
    ASSERT_EQ(s->categories().size(), 3u);
    EXPECT_EQ(s->categories()[2].nom, "Emballage");
    EXPECT_EQ(s->categories()[2].colorValue, 0xFF1565C0);
    EXPECT_EQ(s->categories()[2].ordre, 3);
    EXPECT_FALSE(s->categories()[2].description);
    // Same name in another case: refused, shown after "Erreur: ".
    s->showAddCategorieDialog();
    d = dialogue<CategorieFournisseurDialog>("addCategorieDialog");
    // Differs from the stored "Transport" only by its capital, so the duplicate check has to
    // ignore case when a category is added.
    d->nomField()->setText("transport");
    d->accept();
    attendre();
    EXPECT_EQ(message(), "Erreur: Une catégorie avec ce nom existe déjà");
    // A blank name does nothing.
    s->showAddCategorieDialog();
    d = dialogue<CategorieFournisseurDialog>("addCategorieDialog");
    // Spaces only count as no name, so the list must still hold the two seeded categories and
    // "Emballage".
    d->nomField()->setText("   ");
    const QString avant = message();
    d->accept();
    attendre();
    EXPECT_EQ(s->categories().size(), 3u);
    // Edit: an emptied description and a colour outside the palette are kept.
    const auto bureauAvant = s->categories()[1];
    auto bureau = bureauAvant;
    bureau.description = "Fournitures";
    bureau.colorValue = 0xFF123456;
    // Goes through the service rather than the page, passing the category as it was and as it
    // should become. The wait that follows lets the page pick up the change, so the dialog opens
    // on the new description and colour.
    offGuiThread([&] { serveur->categories->modifierCategorie(bureauAvant, bureau); });
    attendre();
    s->showEditCategorieDialog(s->categories()[1]);
    auto* e = dialogue<CategorieFournisseurDialog>("editCategorieDialog");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->descriptionField()->toPlainText(), "Fournitures");
    // Clearing the text does not erase the stored description: "Fournitures" is still expected
    // after saving.
    e->descriptionField()->setPlainText("");
    e->nomField()->setText("transport");  // a rename onto an existing name is accepted
    e->accept();
    attendre();
    EXPECT_EQ(message(), "Catégorie modifiée");
    EXPECT_EQ(s->categories()[1].nom, "transport");
    EXPECT_EQ(*s->categories()[1].description, "Fournitures");
    EXPECT_EQ(s->categories()[1].colorValue, 0xFF123456);
}

// On a client machine, its window shown (a server call from the main thread
// fails the test): each category write runs off the window, and a category
// renamed here while its colour changed on the server keeps both.
// The creation's answers lost first: pressed again, it makes one category
// and is not refused its own name; pressed again with its name corrected, the
// first name stays and the screen says so, and the next add is a new one.
TEST_F(AnnuaireTest, CategoryWritesFromAClientMachineKeepTheOtherMachinesChange) {
    peupler();
    auto* s = annuaire(&clientMachineBehindProxy());
    // Looks a category up by name in the page's loaded list, not in the database, so it tells what
    // the user sees. No match gives an empty optional.
    const auto par = [s](const std::string& nom) {
        for (const auto& c : s->categories())
            if (c.nom == nom) return std::optional(c);
        return std::optional<fournisseurs::CategorieFournisseurModel>();
    };
    // Goes through the whole dialog again at each call, as a user pressing anew would. A missing
    // dialog ends this lambda only, not the test, and the expectations after the call then fail.
    const auto creer = [&](const QString& nom = "Emballage") {
        s->showAddCategorieDialog();
        auto* d = dialogue<CategorieFournisseurDialog>("addCategorieDialog");
        ASSERT_TRUE(d);
        d->nomField()->setText(nom);
        d->accept();
        attendre();
    };
    proxy->loseAnswers({1, 2, 3}, "_operation");
    creer();
    EXPECT_TRUE(message().startsWith("Erreur: ")) << message().toStdString();
    // Two seeded categories plus the new one: the write was done although the page showed an
    // error.
    ASSERT_EQ(db.getCategoriesFournisseurs().size(), 3u) << "the server made it";
    proxy->loseAnswers({});
    // Same name again. The server has to recognise the earlier request; taken as a new one it
    // would meet its own "Emballage" and be refused as a duplicate.
    creer();
    EXPECT_EQ(message(), "Catégorie créée avec succès");
    EXPECT_EQ(db.getCategoriesFournisseurs().size(), 3u) << "made once";
    ASSERT_TRUE(par("Emballage"));

    const auto bureau = *par("Bureau");
    s->showEditCategorieDialog(bureau);
    auto* e = dialogue<CategorieFournisseurDialog>("editCategorieDialog");
    ASSERT_TRUE(e);
    // The colour changes after the dialog has opened, so the dialog still holds the old one.
    // Saving the new name must send what was changed here and not put the old colour back.
    auto ailleurs = *db.getCategorieFournisseurById(bureau.id);
    ailleurs.colorValue = 0xFF2E7D32;
    db.updateCategorieFournisseur(ailleurs);
    e->nomField()->setText("Bureautique");
    e->accept();
    attendre();
    EXPECT_EQ(message(), "Catégorie modifiée");
    const auto stockee = *db.getCategorieFournisseurById(bureau.id);
    EXPECT_EQ(stockee.nom, "Bureautique");
    EXPECT_EQ(stockee.colorValue, 0xFF2E7D32) << "the server's colour stays";

    s->showDeleteCategorieDialog(*par("Emballage"));
    dialogue("deleteCategorieDialog")->findChild<QPushButton*>("deleteConfirm")->click();
    attendre();
    EXPECT_EQ(message(), "Catégorie supprimée");
    EXPECT_EQ(db.getCategoriesFournisseurs().size(), 2u);

    // The deletion brought the count back to two, so "Carton", stored with its answers lost, makes
    // three.
    proxy->loseAnswers({1, 2, 3}, "_operation");
    creer("Carton");
    ASSERT_EQ(db.getCategoriesFournisseurs().size(), 3u);
    proxy->loseAnswers({});
    // A corrected name after a lost answer cannot be taken as the same request, nor may it add a
    // second category. The count stays at three, and the page lists "Carton" next to the error.
    creer("Cartons");
    EXPECT_EQ(message(), QString("Erreur: ") + LanOperationAppliedOtherwise::kReason);
    EXPECT_EQ(db.getCategoriesFournisseurs().size(), 3u);
    EXPECT_TRUE(par("Carton")) << "the list shows the first name";
    EXPECT_FALSE(par("Cartons"));
    // The unfinished request is settled by that error, so a further add goes through as a new one
    // and makes four.
    creer("Verre");
    EXPECT_EQ(message(), "Catégorie créée avec succès");
    EXPECT_EQ(db.getCategoriesFournisseurs().size(), 4u);
}

TEST_F(AnnuaireTest, SystemCategoriesHaveNoMenuAndDeletedOnesLeaveAutre) {
    peupler();
    // The last argument marks the category as a system one. With ordre 3 it is listed third, hence
    // index 2 below.
    offGuiThread([&] { serveur->categories->addCategorie(cat("sys", "Système", 3, true)); });
    auto* s = annuaire();
    s->setVue(FournisseurVue::kanban);
    auto* sidebar = s->findChild<QWidget*>("sidebar");
    EXPECT_TRUE(sidebar->findChild<QWidget*>("categorieMenu_c1"));
    EXPECT_FALSE(sidebar->findChild<QWidget*>("categorieMenu_sys"));
    // The entries are checked as well as the button, so a system category offers no action even to
    // code that asks for its menu directly.
    EXPECT_TRUE(s->categorieMenuEntries(s->categories()[2]).empty());
    auto* colSys = s->findChild<QWidget*>("kanbanColumn_sys");
    ASSERT_TRUE(colSys);
    EXPECT_FALSE(colSys->findChild<QWidget*>("kanbanColumnMenu"));
    EXPECT_TRUE(s->findChild<QWidget*>("kanbanColumn_c1")->findChild<QWidget*>("kanbanColumnMenu"));
    // Deleting a category: its suppliers show "Autre" and sit in no column.
    s->showDeleteCategorieDialog(s->categories()[0]);
    auto* d = dialogue("deleteCategorieDialog");
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->findChild<QLabel*>("deleteText")->text().startsWith("Voulez-vous vraiment supprimer la catégorie \"Transport\" ?"));
    d->findChild<QPushButton*>("deleteConfirm")->click();
    attendre();
    EXPECT_EQ(message(), "Catégorie supprimée");
    ASSERT_EQ(s->categories().size(), 2u);
    // Zeta still carries c1, which no longer matches any category. The display falls back to
    // "Autre" and its own colour without the supplier being rewritten.
    EXPECT_EQ(fournisseurs::categorieAffichee(s->fournisseurs()[0], s->categories()).nom, "Autre");
    EXPECT_EQ(fournisseurs::categorieAffichee(s->fournisseurs()[0], s->categories()).couleur, QColor(0x00, 0x66, 0x99));
    // Adds up the rows of every column. The two suppliers of the deleted category are in none of
    // them, though the sidebar still counts three.
    int enColonne = 0;
    for (auto* c : s->views()->kanbanColumns())
        enColonne += c->fournisseursModel()->rowCount();
    EXPECT_EQ(enColonne, 1);  // only the Bureau supplier
    EXPECT_EQ(compte(s->findChild<QWidget*>("sidebar"), "categorieItem_all"), "3");
    // A refused deletion reads the service's sentence alone.
    s->showDeleteCategorieDialog(s->categories()[1]);
    dialogue("deleteCategorieDialog")->findChild<QPushButton*>("deleteConfirm")->click();
    attendre();
    EXPECT_EQ(message(), "Les catégories système ne peuvent pas être supprimées");
}

TEST_F(AnnuaireTest, GridColumnsAndKanbanOnAnEmptyList) {
    struct Cas {
        int largeur, colonnes;
        double ratio;
        int ecart;
    };
    // 1200 and 1199 pin the change from four columns to three to the exact pixel; 899 and 499 lie
    // just under the next two steps. A single column has wider cards and no gap.
    for (const auto& c : {Cas{1200, 4, 1.6, 12}, Cas{1199, 3, 1.6, 12}, Cas{899, 2, 1.5, 12}, Cas{499, 1, 2.4, 0}}) {
        const auto g = fournisseurs::grilleColonnesPour(c.largeur);
        EXPECT_EQ(g.colonnes, c.colonnes) << c.largeur;
        EXPECT_DOUBLE_EQ(g.ratio, c.ratio) << c.largeur;
        EXPECT_EQ(g.ecart, c.ecart) << c.largeur;
    }
    peupler();
    auto* s = annuaire();
    // No seeded field contains this text, so the list is empty through the search while suppliers
    // and categories exist.
    s->findChild<QLineEdit*>("searchDesktop")->setText("personne");
    s->setVue(FournisseurVue::kanban);
    auto* kanban = s->findChild<QWidget*>("kanbanView");
    EXPECT_TRUE(kanban->isVisible());
    const auto vides = kanban->findChildren<QLabel*>("kanbanEmptyText");
    // One text for each seeded category: the board keeps its columns, and the one for adding a
    // category, when nothing matches. The list view shows the general empty state instead.
    ASSERT_EQ(vides.size(), 2u);
    EXPECT_EQ(vides[0]->text(), "Aucun fournisseur");
    EXPECT_TRUE(kanban->findChild<QWidget*>("addCategorieColumn"));
    s->setVue(FournisseurVue::liste);
    EXPECT_TRUE(s->findChild<QWidget*>("emptyState")->isVisible());
}

TEST_F(AnnuaireTest, MobileChipsSelectAndClearTheCategory) {
    peupler();
    auto* s = annuaire();
    // The page was laid out at the desktop width, so the narrow layout must also take over on an
    // open page; the wait delivers the resize before the sidebar is checked.
    pile->resize(420, 800);
    attendre();
    EXPECT_FALSE(s->findChild<QWidget*>("sidebar")->isVisible());
    s->findChild<QPushButton*>("chip_cat_c1")->click();
    EXPECT_EQ(*s->selectedCategorie(), "c1");
    // A second press on the selected category clears it.
    s->findChild<QPushButton*>("chip_cat_c1")->click();
    EXPECT_FALSE(s->selectedCategorie());
    s->findChild<QPushButton*>("chip_inactifs")->click();
    // Choosing a category keeps the status filter, but "tous" below resets both the filter and the
    // category.
    s->findChild<QPushButton*>("chip_cat_c2")->click();
    EXPECT_EQ(s->filter(), FournisseurFilter::inactifs);
    s->findChild<QPushButton*>("chip_tous")->click();
    EXPECT_EQ(s->filter(), FournisseurFilter::tous);
    EXPECT_FALSE(s->selectedCategorie());
}


// At 1280 x 800 the empty directory's icon, title, hint and button stand one
// under the other, each whole inside the pane.
TEST_F(AnnuaireTest, TheEmptyStateStacksWithoutOverlapAt1280x800) {
    // Set before the page is built so the sizes are measured with the application's own fonts and
    // margins, and cleared at the end because it applies to the whole process.
    qApp->setStyleSheet(AppTheme::styleSheet());
    auto* s = annuaire();
    QTest::qWait(50);
    auto* etat = s->findChild<QWidget*>("emptyState");
    ASSERT_TRUE(etat->isVisible());
    QList<QWidget*> parts;
    // Direct children only: a nested widget's position is relative to its own parent, so it could
    // not be compared with these, and it would upset the count of four.
    for (auto* w : etat->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isVisible()) parts << w;
    ASSERT_EQ(parts.size(), 4);
    // Children come in the order they were added, so they are sorted from top to bottom before
    // neighbours are compared.
    std::sort(parts.begin(), parts.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
    for (int i = 0; i < parts.size(); ++i) {
        EXPECT_TRUE(etat->rect().contains(parts[i]->geometry())) << i;
        // A part lower than its size hint would have its text or icon cut, even without touching
        // its neighbour.
        EXPECT_GE(parts[i]->height(), parts[i]->sizeHint().height()) << i;
        if (i > 0) EXPECT_LE(parts[i - 1]->geometry().bottom(), parts[i]->y()) << i;
    }
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (!dir.isEmpty()) s->grab().save(dir + "/fournisseurs_empty.png");
    qApp->setStyleSheet({});
}

}  // namespace
}  // namespace tavrin::testing::fournisseurs_lan
