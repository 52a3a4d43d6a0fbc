// The accounts screen: its filters and rows, the actions each right shows,
// switching an account on and off, deleting with its journal entry, and a
// failed load that never reads as "no account".
#include "features/tresorerie/screens/compte_gestion_screen.h"

#include <QLabel>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/database/isar_models/tresorerie/compte_tresorerie_isar.h"
#include "core/database/isar_database_service_native.h"
#include "core/database/store/store.h"
#include "core/services/journal_operation_service.h"
#include "platform/sqlite.h"
#include "tresorerie_screens_test_fixture.h"
#include "core/currency/app_constants.h"

namespace tavrin::tresorerie::screens_testing {
namespace {

class CompteGestionTest : public TresoScreenTest {
protected:
    // Destroys the widget when the fixture asks for it; resetting an already empty pointer does
    // nothing.
    void closeScreens() override { screen.reset(); }
    // Builds a new screen on every call, so the rights test can call it once per case. The new
    // screen is constructed before the assignment destroys the previous one. settle() comes last
    // because callers read the rows straight afterwards.
    void open() {
        screen = std::make_unique<CompteGestionScreen>(
            CompteGestionServices{.screens = screens(), .journal = &journal, .refreshCounter = &refresh});
        screen->resize(1280, 800);
        screen->show();
        settle();
    }
    // Reads the names from the drawn labels instead of affiches(), so comparing the list checks
    // both the content of the table and its order.
    QStringList noms() const {
        QStringList out;
        for (auto* l : screen->findChildren<QLabel*>("compteNom")) out << l->text();
        return out;
    }
    // Gives null both when no row carries the id and when the row lacks that button. A test
    // expecting null therefore has to check first, through noms(), that the row is there.
    QToolButton* action(const std::string& id, const char* name) {
        for (auto* row : screen->findChildren<QWidget*>("compteRow"))
            if (row->property("compteId").toString().toStdString() == id) return row->findChild<QToolButton*>(name);
        return nullptr;
    }
    // ASSERT_TRUE needs a void function, and when it fails it leaves only this helper: the calling
    // test carries on to its own expectations.
    void confirmer() {
        auto* d = dialogue("confirmDialog");
        ASSERT_TRUE(d);
        cliquer(d, "confirmButton");
        settle();
    }
    // Returns the raw journal file for substring searches. A file that cannot be opened gives an
    // empty string, so a search in it finds nothing.
    std::string journalTexte() {
        std::ifstream in(journal.file());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Declared before the screen, which holds a pointer to it: members are destroyed in reverse
    // order, so the journal outlives the widget.
    JournalOperationService journal{dir.path() / "journal_operations.json"};
    std::unique_ptr<CompteGestionScreen> screen;
};

// Three accounts are enough to tell the filters apart: inactive alone would keep c1 and b1, cash
// alone c1 and c2, and both together only c1. The subtitle keeps counting all 3 while the result
// label counts the rows left.
TEST_F(CompteGestionTest, FiltersNarrowTheTableAndCountsFollowThem) {
    auto c = compte("c1", "Caisse 1");
    c.estActif = false;
    service->updateCompteTresorerie(c);
    compte("c2", "Caisse 2", TypeCompte::caisse, -0.5);
    auto b = compte("b1", "Banque", TypeCompte::banque);
    b.estActif = false;
    b.estParDefaut = true;
    service->updateCompteTresorerie(b);
    open();
    EXPECT_EQ(noms(), (QStringList{"Caisse 1", "Caisse 2", "Banque"})) << "store order";
    EXPECT_EQ(texte(screen.get(), "headerSubtitle"), "3 compte(s) au total");
    cliquer(screen.get(), "statutChip_inactifs");
    cliquer(screen.get(), "typeChip_caisse");
    EXPECT_EQ(noms(), QStringList{"Caisse 1"});
    EXPECT_EQ(texte(screen.get(), "headerSubtitle"), "3 compte(s) au total");
    EXPECT_EQ(texte(screen.get(), "resultatsLabel"), "1 resultat(s)");
    // The status chip is still on inactive here; no account is of the mobile money type, so the
    // table empties and the text for that case must be visible.
    cliquer(screen.get(), "typeChip_mobileMoney");
    EXPECT_EQ(texte(screen.get(), "emptyText"), "Aucun compte trouve");
    EXPECT_TRUE(screen->findChild<QLabel*>("emptyText")->isVisible());
    cliquer(screen.get(), "statutChip_tous");
    cliquer(screen.get(), "typeChip_tous");
    EXPECT_EQ(screen->findChildren<QLabel*>("defautBadge").size(), 1);
    // Labels come in row order, so index 0 is c1 with a zero balance and index 1 is c2 with -0.5.
    // Zero is the boundary and belongs to the green side.
    QStringList soldes;
    for (auto* l : screen->findChildren<QLabel*>("compteSolde")) soldes << l->styleSheet();
    EXPECT_TRUE(soldes[0].contains("#4CAF50")) << "0 is green";
    EXPECT_TRUE(soldes[1].contains("#F44336")) << "-0.5 is red";
}

TEST_F(CompteGestionTest, EachRightShowsItsActions) {
    compte("c1", "Caisse");
    struct Cas {
        std::vector<const char*> droits;
        bool nouveau, edit, toggle, suppr;
    };
    // Each case grants one right at most, which shows that no right brings the actions of another.
    // The editing right alone governs two buttons, edit and toggle.
    for (const Cas& k : {Cas{{}, false, false, false, false}, Cas{{"modifier_compte"}, false, true, true, false},
                         Cas{{"supprimer_compte"}, false, false, false, true},
                         Cas{{"creer_compte"}, true, false, false, false}}) {
        // The case without rights runs with nobody signed in.
        if (k.droits.empty()) signOut();
        else signIn({k.droits[0]});
        open();
        EXPECT_EQ(noms(), QStringList{"Caisse"}) << "the list loads for everyone";
        EXPECT_EQ(screen->findChild<QWidget*>("nouveauCompteButton") != nullptr, k.nouveau);
        EXPECT_EQ(action("c1", "editButton") != nullptr, k.edit);
        EXPECT_EQ(action("c1", "toggleButton") != nullptr, k.toggle);
        EXPECT_EQ(action("c1", "deleteButton") != nullptr, k.suppr);
    }
}

// estActif and statut are separate fields: switching an account off changes the first and must
// leave the second at actif.
TEST_F(CompteGestionTest, DeactivatingKeepsTheStatusAndStampsTheApplicationClock) {
    compte("c1", "Caisse");
    open();
    action("c1", "toggleButton")->click();
    auto* d = dialogue("confirmDialog");
    ASSERT_TRUE(d);
    EXPECT_EQ(texte(d, "confirmText"), "Voulez-vous desactiver le compte \"Caisse\" ? Il ne sera plus visible dans le dashboard.");
    cliquer(d, "cancelButton");
    settle();
    EXPECT_TRUE(service->getCompteTresorerieById("c1")->estActif);
    // The clock moves only after the cancelled attempt, so the updatedAt checked below can only
    // come from the confirmed one.
    clock->set(DateTime::local(2026, 3, 15, 11, 30));
    action("c1", "toggleButton")->click();
    confirmer();
    const auto c = *service->getCompteTresorerieById("c1");
    EXPECT_FALSE(c.estActif);
    EXPECT_EQ(c.statut, StatutCompte::actif);
    EXPECT_EQ(c.updatedAt, DateTime::local(2026, 3, 15, 11, 30));
    EXPECT_EQ(barre(screen.get()), "Compte \"Caisse\" desactive");
    // The button now offers the opposite action, which shows the row was redrawn from the saved
    // account.
    EXPECT_EQ(action("c1", "toggleButton")->toolTip(), "Activer");
}

// Three accounts cover the three outcomes: c1 is refused for its two operations, c3 for its
// balance of 500000, and c2, with neither, is deleted.
TEST_F(CompteGestionTest, ARefusedDeletionIsNotJournalledAndADoneOneIs) {
    compte("c1", "Caisse");
    compte("c2", "Vide");
    compte("c3", "Coffre", TypeCompte::caisse, 500000);
    operation("c1", TypeOperation::entree, 10, DateTime::local(2026, 3, 1));
    operation("c1", TypeOperation::entree, 10, DateTime::local(2026, 3, 2));
    open();
    action("c1", "deleteButton")->click();
    confirmer();
    EXPECT_EQ(barre(screen.get()), "Impossible de supprimer ce compte : 2 opération(s) associée(s)");
    EXPECT_EQ(noms(), (QStringList{"Caisse", "Vide", "Coffre"}));
    EXPECT_EQ(journalTexte().find("c1"), std::string::npos) << "a refused deletion leaves no journal record";
    // An account without operations that still holds its opening balance
    // would leave that money in the books with no account behind it.
    action("c3", "deleteButton")->click();
    confirmer();
    EXPECT_EQ(barre(screen.get()).toStdString(),
              "Impossible de supprimer ce compte : il détient " +
                  AppConstants::montantFormat().format(500000) + " " + AppConstants::currencySymbol +
                  ". Seul un compte vide et sans opération se supprime : désactivez-le plutôt.");
    EXPECT_TRUE(service->getCompteTresorerieById("c3"));
    action("c2", "deleteButton")->click();
    confirmer();
    EXPECT_EQ(barre(screen.get()), "Compte supprime");
    EXPECT_EQ(noms(), (QStringList{"Caisse", "Coffre"}));
    // Read again after the deletion, since the earlier text predates it. The record must name the
    // table, the id and the account's name, which the store no longer holds.
    const std::string j = journalTexte();
    EXPECT_NE(j.find("comptes_tresorerie"), std::string::npos);
    EXPECT_NE(j.find("c2"), std::string::npos);
    EXPECT_NE(j.find("Vide"), std::string::npos);
}

TEST_F(CompteGestionTest, AFailedLoadShowsTheErrorAndKeepsTheList) {
    compte("c1", "Caisse");
    open();
    // Dropping the table after a first good load makes the next read fail while the screen still
    // has a row to keep.
    service->isar().withWriteConnection([](SqliteConnection& c) {
        c.exec("DROP TABLE " + quoteIdentifier(CompteTresorerieIsar::schema().name()));
    });
    refresh.set(1);
    settle();
    EXPECT_TRUE(barre(screen.get()).startsWith("Erreur : ")) << barre(screen.get()).toStdString();
    EXPECT_EQ(noms(), QStringList{"Caisse"});
    // With the load failed, the number of accounts is unknown, so the text announcing none must
    // stay hidden.
    EXPECT_FALSE(screen->findChild<QLabel*>("emptyText")->isVisible());
}

TEST_F(CompteGestionTest, ARefreshAfterClosingLoadsNothing) {
    open();
    screen->hide();
    // The account added next would raise this count if the hidden screen reacted to the counter,
    // so an unchanged count proves no load took place.
    const int avant = static_cast<int>(screen->comptes().size());
    compte("c1", "Caisse");
    refresh.set(2);
    settle();
    EXPECT_EQ(static_cast<int>(screen->comptes().size()), avant);
}

}  // namespace
}  // namespace tavrin::tresorerie::screens_testing
