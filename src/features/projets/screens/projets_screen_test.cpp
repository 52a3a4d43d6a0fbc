// The projects list over a store in a fresh folder, driven offscreen: empty
// states, search and status filter, the card's status fallback and dates,
// archiving, the delete confirmation, the reloads on return and a corrupt list.
#include "features/projets/screens/projets_screen.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include "core/widgets/message_bar.h"
#include "features/projets/services/projets_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/preferences.h"
#include "temp_dir.h"

namespace tavrin::projets {
namespace {

// The fixture gives a test its own folder and its own store over projets.json, so nothing one test
// writes is seen by the next. Only the openers are shared between tests, as they hang on the class
// and not on a screen.
class ProjetsScreenTest : public ::testing::Test {
protected:
    // The openers set in a test capture its local variables by reference. Emptying them here keeps
    // a later test from calling into variables that are gone.
    void TearDown() override { ProjetsScreen::openers() = {}; }
    std::unique_ptr<ProjetsScreen> open() {
        auto s = std::make_unique<ProjetsScreen>(&store);
        s->resize(1280, 760);
        // Building the screen starts a load; without this wait the checks would read the list
        // before its rows exist.
        ventes::LatestLoad::waitForTests();
        return s;
    }
    static QStringList names(QWidget* s) {
        QStringList out;
        for (auto* l : s->findChildren<QLabel*>("projetNom")) out << l->text();
        return out;
    }
    static QWidget* card(QWidget* s, const QString& nom) {
        // Cards are told apart by their name label alone, so names must differ within a test: with
        // duplicates the first card found is returned, and with no match the answer is null.
        for (auto* c : s->findChildren<QWidget*>("projetCard"))
            if (c->findChild<QLabel*>("projetNom")->text() == nom) return c;
        return nullptr;
    }
    static QAction* action(QWidget* c, const char* name) { return c->findChild<QAction*>(name); }

    tavrin::testing::TempDir dir;
    // Declared after dir because its path comes from dir, and so destroyed before the folder is.
    ProjetsService store{dir.file("projets.json")};
};

TEST_F(ProjetsScreenTest, EmptyStatesSearchAndStatusFilter) {
    auto s = open();
    EXPECT_EQ(s->findChild<QStackedWidget*>()->currentWidget()->objectName(), "projetsEmpty");
    EXPECT_EQ(s->findChild<QLabel*>("emptyText")->text(), "Aucun projet");

    store.createProjet({.nom = "Boutique Poto-Poto", .statutId = "statut_todo"});
    store.createProjet({.nom = "Inventaire", .description = "Recompter la BOUTIQUE", .statutId = "statut_done"});
    store.createProjet({.nom = "Livraisons", .statutId = "statut_done"});
    s->load();
    ventes::LatestLoad::waitForTests();
    // Created as Boutique Poto-Poto, Inventaire, Livraisons, they come back in the reverse order.
    EXPECT_EQ(names(s.get()), (QStringList{"Livraisons", "Inventaire", "Boutique Poto-Poto"})) << "latest change first";

    s->setSearch("  boutique ");
    // The text is cut to "boutique", which meets one project by its name and the other by
    // "BOUTIQUE" in its description. No wait follows, as the filter works on the list already
    // loaded.
    EXPECT_EQ(names(s.get()), (QStringList{"Inventaire", "Boutique Poto-Poto"})) << "trimmed, case-folded, description too";
    // The search is still set, so both conditions must hold: Livraisons has this status but not
    // the word, Boutique Poto-Poto the word but not the status.
    s->setStatusFilter("statut_done");
    EXPECT_EQ(names(s.get()), (QStringList{"Inventaire"}));
    s->setSearch("rien");
    // A filter that leaves nothing shows the same page as a store without projects.
    EXPECT_EQ(s->findChild<QStackedWidget*>()->currentWidget()->objectName(), "projetsEmpty");
    auto* box = s->findChild<QComboBox*>("projetsStatut");
    EXPECT_EQ(box->itemText(0), "Tous");
    // "Tous" plus the six status columns of a fresh store.
    EXPECT_EQ(box->count(), 7);
}

TEST_F(ProjetsScreenTest, CardsShowTheStatusFallbackTheDatesAndTheArchiveMark) {
    // No column has this id, so the card can find neither a name nor a colour for it; it falls
    // back to the raw id and to grey.
    store.createProjet({.nom = "Orphelin", .statutId = "statut_efface"});
    store.createProjet({.nom = "Fin seule", .statutId = "statut_todo", .dateFin = DateTime::local(2025, 6, 1)});
    store.createProjet(
        {.nom = "Daté", .statutId = "statut_todo", .dateDebut = DateTime::local(2025, 3, 5), .dateFin = DateTime::local(2025, 4, 30)});
    auto s = open();
    auto* orphelin = card(s.get(), "Orphelin");
    EXPECT_EQ(orphelin->findChild<QLabel*>("projetStatut")->text(), "statut_efface");
    EXPECT_EQ(orphelin->findChild<QLabel*>("projetStatut")->property("couleur").toString(), "#8a8a8a");
    EXPECT_EQ(card(s.get(), "Daté")->findChild<QLabel*>("projetStatut")->text(), "À faire");
    // An end date without a start date gets no date label at all, rather than half a range.
    EXPECT_EQ(card(s.get(), "Fin seule")->findChild<QLabel*>("projetDates"), nullptr);
    EXPECT_EQ(card(s.get(), "Daté")->findChild<QLabel*>("projetDates")->text(), "05/03/2025 → 30/04/2025");

    // Archiving keeps it listed, on top, marked, with the way back.
    action(card(s.get(), "Orphelin"), "archiver")->trigger();
    // Two waits: one for the archive write, one for the reading of the list that follows it.
    ventes::LatestLoad::waitForTests();
    ventes::LatestLoad::waitForTests();
    // Orphelin was created first and would stand last; being first shows that archiving counts as
    // a change.
    EXPECT_EQ(names(s.get()).front(), "Orphelin");
    EXPECT_NE(card(s.get(), "Orphelin")->findChild<QLabel*>("projetArchive"), nullptr);
    EXPECT_EQ(action(card(s.get(), "Orphelin"), "archiver")->text(), "Désarchiver");
    for (const auto& p : store.getProjets()) {
        if (p.nom == "Orphelin") {
            EXPECT_FALSE(p.actif);
        }
    }
}

TEST_F(ProjetsScreenTest, DeletingAsksFirstAndTakesTheTasks) {
    const Projet p = store.createProjet({.nom = "Caisse", .statutId = "statut_todo"});
    // A task under the project, so that the last checks can tell whether it was removed along with
    // it.
    store.createTache({.projetId = p.id, .nom = "T", .statutId = "statut_todo"});
    auto s = open();
    QDialog* d = s->askDelete(p);
    EXPECT_EQ(d->findChild<QLabel*>("confirmText")->text(), "Supprimer \"Caisse\" et toutes ses tâches ?");
    d->findChild<QPushButton*>("annuler")->click();
    // Nothing should be running after "Annuler"; the wait gives a write started by mistake the
    // time to show in the count below.
    ventes::LatestLoad::waitForTests();
    EXPECT_EQ(store.getProjets().size(), 1u);
    s->askDelete(p)->findChild<QPushButton*>("confirmerSuppression")->click();
    ventes::LatestLoad::waitForTests();
    ventes::LatestLoad::waitForTests();
    EXPECT_TRUE(store.getProjets().empty());
    EXPECT_TRUE(store.getTaches(p.id).empty());
    EXPECT_EQ(s->findChild<QStackedWidget*>()->currentWidget()->objectName(), "projetsEmpty");
}

TEST_F(ProjetsScreenTest, ReturningReloadsExceptFromTheTeamsAndAnUnsavedForm) {
    std::function<void()> detailClosed, teamsClosed, statutsClosed;
    std::function<void(bool)> formClosed;
    ProjetsScreen::openers().detail = [&](QWidget*, const std::string&, std::function<void()> c) { detailClosed = c; };
    ProjetsScreen::openers().equipes = [&](QWidget*, std::function<void()> c) { teamsClosed = c; };
    ProjetsScreen::openers().statuts = [&](QWidget*, std::function<void()> c) { statutsClosed = c; };
    ProjetsScreen::openers().form = [&](QWidget*, const std::optional<Projet>&, const std::vector<ProjetStatut>& cols,
                                        std::function<void(bool)> c) {
        EXPECT_EQ(cols.size(), 6u);
        formClosed = c;
    };
    auto s = open();
    // Written straight into the store after the screen has loaded. The name can reach the list
    // only through a reload, which makes stored() a probe for whether one took place.
    const Projet p = store.createProjet({.nom = "Nouveau venu", .statutId = "statut_todo"});
    auto stored = [&] { return names(s.get()).contains("Nouveau venu"); };

    s->findChild<QAction*>("gererEquipes")->trigger();
    teamsClosed();
    ventes::LatestLoad::waitForTests();
    EXPECT_FALSE(stored());
    s->findChild<QPushButton*>("nouveauProjet")->click();
    formClosed(false);
    ventes::LatestLoad::waitForTests();
    EXPECT_FALSE(stored());
    // The same callback is called again, now with true: the answer alone decides on the reload.
    formClosed(true);
    ventes::LatestLoad::waitForTests();
    EXPECT_TRUE(stored());

    // Removed behind the screen's back this time, so the name stays listed until closing the
    // statuses page reloads the list.
    store.deleteProjet(p.id);
    s->findChild<QAction*>("gererStatuts")->trigger();
    statutsClosed();
    ventes::LatestLoad::waitForTests();
    EXPECT_FALSE(stored());
    s->openDetail(store.createProjet({.nom = "Nouveau venu", .statutId = "statut_todo"}));
    detailClosed();
    ventes::LatestLoad::waitForTests();
    EXPECT_TRUE(stored());
}

TEST_F(ProjetsScreenTest, ACorruptListEndsTheLoadingWithItsMessage) {
    { Preferences(dir.file("projets.json")).setString("projets_data", "{}"); }
    // The Preferences above end with their block, before this service opens the same file. The key
    // now holds an object where a list is expected.
    ProjetsService corrupt(dir.file("projets.json"));
    auto s = std::make_unique<ProjetsScreen>(&corrupt);
    ventes::LatestLoad::waitForTests();
    // A failed load must clear the flag too, or the screen would stay on its loading state.
    EXPECT_FALSE(s->loading());
    EXPECT_TRUE(MessageBar::of(s.get())->text().startsWith("Erreur: "));
}

}  // namespace
}  // namespace tavrin::projets
