// The project form over a real store file and a real database with staff:
// validation, the budget texts, the kept status, teams and lead, clearing,
// a refused write keeping the page, and taps during a save.
#include "features/projets/screens/projet_form_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include "core/widgets/message_bar.h"
#include "database_service_fixture.h"
#include "features/projets/services/projets_service.h"
#include "features/projets/services/projets_test_edits.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::projets {
namespace {

personnel::Personnel pfstMembre(std::int64_t id, const std::string& prenom, const std::string& nom) {
    personnel::Personnel p;
    p.id = id;
    p.prenom = prenom;
    p.nom = nom;
    p.email = prenom + "@site.test";
    p.statut = "Actif";
    return p;
}

// Each test gets its own store file and a database holding two members, ids 1 and 2. Tests that
// need a lead missing from the staff use another id, such as 99.
class ProjetFormScreenTest : public tavrin::testing::DatabaseServiceTest {
protected:
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        service->addPersonnel(pfstMembre(1, "Awa", "Ndiaye"));
        service->addPersonnel(pfstMembre(2, "Paul", "Mbemba"));
    }
    // Opens the page over the fixture's store and database, since null services would mean the
    // process-wide ones. It returns after the page's background loading has ended, so tests can
    // read the filled lists at once.
    std::unique_ptr<ProjetFormScreen> open(std::optional<Projet> p, std::vector<ProjetStatut> cols) {
        auto s = std::make_unique<ProjetFormScreen>(std::move(p), std::move(cols),
                                                    ProjetFormServices{.store = &store, .database = service.get()});
        s->onFinished = [this](bool saved) { result = saved; };
        ventes::LatestLoad::waitForTests();
        return s;
    }
    // The write runs off the main thread, so the wait is needed before the store, the message bar
    // or the result can be checked.
    static void save(ProjetFormScreen& s) {
        s.findChild<QPushButton*>("enregistrer")->click();
        ventes::LatestLoad::waitForTests();
    }
    // Reads the store again at each call, so it shows what was written and not what an open page
    // still holds.
    Projet only() {
        const auto all = store.getProjets();
        EXPECT_EQ(all.size(), 1u);
        return all.front();
    }

    // Built with the fixture, before SetUp() runs, so dir must already be usable once the base
    // class is constructed.
    ProjetsService store{dir.file("projets.json")};
    // Empty until a page reports its end, which lets a test tell "still open" from "closed without
    // saving".
    std::optional<bool> result;
};

TEST_F(ProjetFormScreenTest, ANewProjectNeedsANameAndAStatus) {
    // With no status offered there is nothing to fall back on, so this page can reach both checks:
    // first the name, then the status.
    auto s = open(std::nullopt, {});
    save(*s);
    // The page is never shown, so isVisible() would be false for its children; isVisibleTo() asks
    // whether the label would appear with the page.
    EXPECT_TRUE(s->findChild<QLabel*>("nomError")->isVisibleTo(s.get()));
    s->findChild<QLineEdit*>("nom")->setText("  Caisse  ");
    save(*s);
    EXPECT_EQ(MessageBar::of(s.get())->text(), "Veuillez sélectionner un statut");
    EXPECT_TRUE(store.getProjets().empty());
    // Tests the optional itself: the page has not reported an end, neither true nor false.
    EXPECT_FALSE(result);

    auto t = open(std::nullopt, store.getStatuts());
    EXPECT_EQ(t->findChild<QComboBox*>("statut")->currentText(), "Backlog");
    EXPECT_EQ(t->staffChoices(), 2u);
    // Entry 0 is the choice of no lead, so the first member sits at index 1.
    EXPECT_EQ(t->findChild<QComboBox*>("chefProjet")->itemText(1), "Awa Ndiaye");
    EXPECT_EQ(t->findChild<QLabel*>("equipesCaption")->isVisibleTo(t.get()), false) << "no team, no caption";
    t->findChild<QLineEdit*>("nom")->setText("  Caisse  ");
    t->setDateDebut(DateTime::local(2025, 3, 5));
    EXPECT_EQ(t->findChild<QPushButton*>("dateDebut")->text(), "05/03/2025");
    save(*t);
    EXPECT_EQ(result, std::optional<bool>(true));
    const Projet p = only();
    EXPECT_EQ(p.nom, "Caisse");
    EXPECT_EQ(p.statutId, "statut_backlog");
    // An untouched description is stored as absent, not as an empty text.
    EXPECT_FALSE(p.description);
    EXPECT_TRUE(p.actif);
}

TEST_F(ProjetFormScreenTest, BudgetTextsReadAsAmountsOrStopTheSave) {
    // An empty optional marks a text that must be refused. A comma is the decimal sign and spaces
    // group digits, so "1,234,5" fails on its second comma, and an empty field counts as 0.
    const std::vector<std::pair<QString, std::optional<double>>> cases{
        {"12,5", 12.5}, {"1 250 000", 1250000}, {"", 0}, {"abc", std::nullopt}, {"1,234,5", std::nullopt}, {"-3", std::nullopt}};
    for (const auto& [text, expected] : cases) {
        // Accepted cases pile up in the one store: the count before each case runs 0, 1, 2, then
        // stays at 3 for the refused ones. Hence the comparison with the previous size.
        const std::size_t before = store.getProjets().size();
        auto s = open(std::nullopt, store.getStatuts());
        s->findChild<QLineEdit*>("nom")->setText("B");
        s->findChild<QLineEdit*>("budget")->setText(text);
        save(*s);
        const auto all = store.getProjets();
        if (!expected) {
            EXPECT_EQ(all.size(), before) << text.toStdString() << ": a refused budget stores nothing";
            EXPECT_FALSE(s->findChild<QLineEdit*>("budget")->toolTip().isEmpty()) << "the field says why";
            continue;
        }
        ASSERT_EQ(all.size(), before + 1);
        // Relies on the store listing a new project last.
        EXPECT_DOUBLE_EQ(all.back().budgetEstime, *expected) << text.toStdString();
    }
    // The amount is rounded to two decimals and grouped with a narrow no-break space, U+202F, not
    // an ordinary one. Zero gives an empty text, the counterpart of the empty field read as 0.
    EXPECT_EQ(ProjetFormScreen::budgetText(1234.567), QString::fromUtf8("1\u202F234,57"));
    EXPECT_EQ(ProjetFormScreen::budgetText(0), "");
}

TEST_F(ProjetFormScreenTest, EditingKeepsWhatItCannotShowAndClearsWhatIsEmptied) {
    const EquipeProjet vente = store.createEquipe("Vente", {1}, std::string("Comptoir"));
    // Three references point at nothing: the status, the lead 99 and the team "equipe_partie".
    // Only the team "Vente" exists.
    Projet p = store.createProjet({.nom = "Ancien",
                                   .description = "à effacer",
                                   .statutId = "statut_efface",
                                   .budgetEstime = 1234.567,
                                   .chefProjetId = 99,
                                   .equipeIds = {"equipe_partie", vente.id}});
    auto s = open(p, store.getStatuts());
    EXPECT_EQ(s->findChild<QComboBox*>("statut")->currentIndex(), -1) << "an unknown status shows no entry";
    EXPECT_EQ(s->findChild<QComboBox*>("chefProjet")->currentIndex(), -1) << "a lead gone from the staff shows none";
    EXPECT_EQ(s->findChild<QLineEdit*>("budget")->text(), QString::fromUtf8("1\u202F234,57"));
    auto boxes = s->findChildren<QCheckBox*>("equipe");
    // Only the existing team has a box; the missing one must survive the save without being shown.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.front()->isChecked());
    save(*s);
    Projet saved = only();
    EXPECT_EQ(saved.statutId, "statut_efface");
    EXPECT_EQ(saved.chefProjetId, std::optional<std::int64_t>(99));
    EXPECT_EQ(saved.equipeIds, (std::vector<std::string>{"equipe_partie", vente.id}));
    // The budget does change: the field shows 1234.567 rounded to 1234,57, and the save reads that
    // text back.
    EXPECT_DOUBLE_EQ(saved.budgetEstime, 1234.57);

    auto t = open(saved, store.getStatuts());
    t->findChild<QPlainTextEdit*>("description")->setPlainText("   ");
    auto* chef = t->findChild<QComboBox*>("chefProjet");
    chef->setCurrentIndex(0);
    // setCurrentIndex() does not emit activated, which Qt keeps for a choice made by the user, so
    // the test emits it to act as one.
    emit chef->activated(0);
    save(*t);
    saved = only();
    EXPECT_FALSE(saved.description);
    EXPECT_FALSE(saved.chefProjetId);
}

TEST_F(ProjetFormScreenTest, ARefusedWriteKeepsThePageAndASecondTapDuringASaveIsIgnored) {
    // A list the store cannot read refuses the write that would replace it.
    { Preferences(dir.file("projets.json")).setString("projets_data", "{}"); }
    ProjetsService broken(dir.file("projets.json"));
    // The statuses come from the fixture's store, so the name and status checks pass and the write
    // is what fails.
    auto s = std::make_unique<ProjetFormScreen>(std::nullopt, store.getStatuts(),
                                                ProjetFormServices{.store = &broken, .database = service.get()});
    s->onFinished = [this](bool saved) { result = saved; };
    ventes::LatestLoad::waitForTests();
    s->findChild<QLineEdit*>("nom")->setText("X");
    auto* button = s->findChild<QPushButton*>("enregistrer");
    button->click();
    // No wait yet: the outcome has not been delivered, so the page must still be in its saving
    // state.
    EXPECT_TRUE(s->saving());
    EXPECT_FALSE(button->isEnabled());
    // Called directly because a click on the disabled button would do nothing and would not reach
    // the page's own guard.
    s->enregistrer();  // ignored while the first runs
    ventes::LatestLoad::waitForTests();
    EXPECT_FALSE(result);
    EXPECT_FALSE(s->saving());
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(s->findChild<QLineEdit*>("nom")->text(), "X");
    EXPECT_TRUE(MessageBar::of(s.get())->text().startsWith("Erreur: "));
}

// An archive toggled from the list while the form is open stays; the same
// field changed on both sides is refused, and the next press applies it.
TEST_F(ProjetFormScreenTest, AnEditKeepsAnArchiveMadeMeanwhileAndRefusesANameChangedOnBothSides) {
    const auto colonnes = store.getStatuts();
    const Projet p = store.createProjet({.nom = "Siège", .statutId = colonnes.front().id, .budgetEstime = 100});
    auto s = open(p, colonnes);
    // The form still holds the project as active, while the store now has it archived.
    projets::testing::ecrireProjet(store, only().copyWith({.actif = false}));
    s->findChild<QLineEdit*>("nom")->setText("Siège social");
    save(*s);
    EXPECT_EQ(result, true);
    EXPECT_EQ(only().nom, "Siège social");
    // The form did not touch the flag, so its old value must not overwrite the stored one.
    EXPECT_FALSE(only().actif);
    EXPECT_EQ(only().budgetEstime, 100);

    // The first save left true here, which would hide a refusal of the second.
    result.reset();
    auto s2 = open(only(), colonnes);
    // Three names now differ: "Siège social" when the form opened, "Autre" in the store and "Ma
    // saisie" in the field.
    projets::testing::ecrireProjet(store, only().copyWith({.nom = "Autre"}));
    s2->findChild<QLineEdit*>("nom")->setText("Ma saisie");
    save(*s2);
    EXPECT_FALSE(result.value_or(false));
    EXPECT_NE(MessageBar::of(s2.get())->text().toStdString().find("(Nom : Autre)"), std::string::npos)
        << MessageBar::of(s2.get())->text().toStdString();
    EXPECT_EQ(only().nom, "Autre");
    // The same page must be used again: its patch session remembers the refusal, and a newly
    // opened form would start from "Autre".
    save(*s2);
    EXPECT_EQ(result, true);
    EXPECT_EQ(only().nom, "Ma saisie");
    EXPECT_FALSE(only().actif);
}

}  // namespace
}  // namespace tavrin::projets
