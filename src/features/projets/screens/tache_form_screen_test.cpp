// The task form over a real store file and real staff: the milestone's end
// date, the slider's steps and untouched value, predecessors and assignees
// kept when not shown, costs, the kept status and parent, and a refused write.
#include "features/projets/screens/tache_form_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>

#include <gtest/gtest.h>

#include "core/widgets/message_bar.h"
#include "database_service_fixture.h"
#include "features/projets/services/projets_service.h"
#include "features/projets/services/projets_test_edits.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::projets {
namespace {

// Gives each test its own store file, one project and one known staff member, and drives the form
// through its widgets by object name.
class TacheFormScreenTest : public tavrin::testing::DatabaseServiceTest {
protected:
    void SetUp() override {
        // Runs first because the database service used below comes from the base fixture.
        DatabaseServiceTest::SetUp();
        personnel::Personnel p;
        p.id = 1;
        p.prenom = "Awa";
        p.nom = "Ndiaye";
        p.email = "awa@site.test";
        p.statut = "Actif";
        service->addPersonnel(p);
        projet = store.createProjet({.nom = "P", .statutId = "statut_todo"}).id;
    }
    // Waits for the load to finish, so chips and ticks exist before a test touches them. Leaving
    // cols out takes the store's columns, whereas an empty vector opens a form with no column at
    // all.
    std::unique_ptr<TacheFormScreen> open(std::optional<Tache> t, std::optional<std::string> parent = std::nullopt,
                                          std::optional<std::vector<ProjetStatut>> cols = std::nullopt) {
        auto s = std::make_unique<TacheFormScreen>(projet, std::move(t), std::move(parent), cols ? *cols : store.getStatuts(),
                                                   TacheFormServices{.store = &store, .database = service.get()});
        s->onFinished = [this](bool saved) { result = saved; };
        ventes::LatestLoad::waitForTests();
        return s;
    }
    // Goes through the real button and then waits, so the write and its outcome are both settled
    // when this returns.
    static void save(TacheFormScreen& s) {
        s.findChild<QPushButton*>("enregistrer")->click();
        ventes::LatestLoad::waitForTests();
    }
    // Reads from the store again and returns the first task with that name. A missing name records
    // a failure and gives a blank task, because a fatal assertion cannot be used in a function
    // that returns a value.
    Tache stored(const std::string& nom) {
        for (const auto& t : store.getTaches(projet))
            if (t.nom == nom) return t;
        ADD_FAILURE() << "no task " << nom;
        return {};
    }

    // Built from the base fixture's directory, which exists before the members of this class.
    ProjetsService store{dir.file("projets.json")};
    std::string projet;
    // Empty until the page finishes, which tells a page still open from one that ended with false.
    std::optional<bool> result;
};

TEST_F(TacheFormScreenTest, ANewMilestoneHasNoEndDateAndNoRealCost) {
    // An empty column list leaves the form without a status, so a name alone is not enough to
    // save.
    auto none = open(std::nullopt, std::nullopt, std::vector<ProjetStatut>{});
    none->findChild<QLineEdit*>("nom")->setText("T");
    save(*none);
    EXPECT_EQ(MessageBar::of(none.get())->text(), "Veuillez sélectionner un statut");

    auto s = open(std::nullopt);
    EXPECT_EQ(s->findChild<QLabel*>("title")->text(), "Nouvelle tâche");
    EXPECT_TRUE(s->findChild<QLineEdit*>("coutReel")->isReadOnly());
    EXPECT_NE(s->findChild<QLabel*>("coutReelNote"), nullptr);
    s->findChild<QLineEdit*>("nom")->setText(" Réception ");
    s->setDateFin(DateTime::local(2025, 5, 1));
    s->setJalon(true);
    // isVisibleTo is asked because the page is never shown, and isVisible would be false for every
    // widget on it.
    EXPECT_FALSE(s->findChild<QPushButton*>("dateFin")->isVisibleTo(s.get()));
    s->setJalon(false);
    EXPECT_EQ(s->findChild<QPushButton*>("dateFin")->text(), "01/05/2025") << "the hidden date is not forgotten";
    s->setJalon(true);
    s->findChild<QLineEdit*>("coutEstime")->setText("12,5");
    // setText gets past the read-only state, so this shows that a real cost in the field does not
    // reach a created task.
    s->findChild<QLineEdit*>("coutReel")->setText("99");
    save(*s);
    EXPECT_EQ(result, std::optional<bool>(true));
    // Found under the trimmed name, without the spaces typed around it.
    const Tache t = stored("Réception");
    EXPECT_TRUE(t.estJalon);
    EXPECT_FALSE(t.dateFin);
    EXPECT_DOUBLE_EQ(t.coutEstime, 12.5);
    EXPECT_DOUBLE_EQ(t.coutReel, 0);
    EXPECT_FALSE(t.parentId);

    auto sub = open(std::nullopt, t.id);
    EXPECT_EQ(sub->findChild<QLabel*>("title")->text(), "Nouvelle sous-tâche");
    sub->findChild<QLineEdit*>("nom")->setText("Sous");
    save(*sub);
    EXPECT_EQ(stored("Sous").parentId, std::optional<std::string>(t.id));
}

TEST_F(TacheFormScreenTest, EditingKeepsWhatItCannotShowAndTheUntouchedProgress) {
    // The status id matches none of the columns offered, hence the index of -1 further down. This
    // first copy is kept to compare the order after saving.
    const Tache seule = store.createTache({.projetId = projet, .nom = "Seule", .statutId = "statut_efface"});
    Tache t = seule;
    // Between two slider steps: 0.339 times 20 is 6.78, so any write-back from the slider would
    // turn it into 0.35.
    t.pourcentageAcheve = 0.339;
    t.description = "à effacer";
    t.dateFin = DateTime::local(2025, 6, 1);
    // Staff member 12 was not added and no task has the predecessor's id, so neither gets a widget
    // and both must survive the save.
    t.assigneIds = {1, 12};
    t.predecesseurIds = {"tache_partie"};
    t.coutReel = 3;
    // Stored before the form opens, so the opened copy and the stored task agree and the form's
    // own changes are the only differences.
    projets::testing::ecrireTache(store, t);

    auto s = open(t);
    EXPECT_EQ(s->findChild<QLabel*>("title")->text(), "Modifier la tâche");
    EXPECT_EQ(s->findChild<QLabel*>("avancement")->text(), "Avancement : 33 %");
    EXPECT_EQ(s->findChild<QComboBox*>("statut")->currentIndex(), -1);
    EXPECT_FALSE(s->findChild<QLabel*>("predCaption")->isVisibleTo(s.get())) << "never its own predecessor";
    EXPECT_FALSE(s->findChild<QLineEdit*>("coutReel")->isReadOnly());
    s->findChild<QPlainTextEdit*>("description")->setPlainText("");
    s->findChild<QLineEdit*>("coutReel")->setText("4,25");
    s->setJalon(true);
    save(*s);
    Tache saved = stored("Seule");
    EXPECT_DOUBLE_EQ(saved.pourcentageAcheve, 0.339);
    EXPECT_EQ(saved.statutId, "statut_efface");
    EXPECT_FALSE(saved.description);
    EXPECT_FALSE(saved.dateFin);
    EXPECT_EQ(saved.assigneIds, (std::vector<std::int64_t>{1, 12}));
    EXPECT_EQ(saved.predecesseurIds, (std::vector<std::string>{"tache_partie"}));
    EXPECT_DOUBLE_EQ(saved.coutReel, 4.25);
    EXPECT_EQ(saved.ordre, seule.ordre);

    // Two tasks in the project, less the one being edited, leave a single choice.
    store.createTache({.projetId = projet, .nom = "Autre", .statutId = "statut_todo"});
    auto e = open(saved);
    EXPECT_EQ(e->predecessorChoices(), 1u);
    // The handle already rests on step 7, and setting the same value emits no signal. Going
    // through 6 makes the second call a real move, giving 7 / 20 = 0.35.
    e->findChild<QSlider*>("avancementSlider")->setValue(6);
    e->findChild<QSlider*>("avancementSlider")->setValue(7);
    EXPECT_EQ(e->findChild<QLabel*>("avancement")->text(), "Avancement : 35 %");
    save(*e);
    EXPECT_DOUBLE_EQ(stored("Seule").pourcentageAcheve, 0.35);
}

TEST_F(TacheFormScreenTest, ARefusedWriteKeepsThePageAndASecondTapIsIgnored) {
    { Preferences(dir.file("projets.json")).setString("projets_taches", "{}"); }
    // Opened after the block above has closed its Preferences, so it meets the replaced task
    // entry. The columns still come from the fixture's store.
    ProjetsService broken(dir.file("projets.json"));
    auto s = std::make_unique<TacheFormScreen>(projet, std::nullopt, std::nullopt, store.getStatuts(),
                                               TacheFormServices{.store = &broken, .database = service.get()});
    s->onFinished = [this](bool saved) { result = saved; };
    ventes::LatestLoad::waitForTests();
    s->findChild<QLineEdit*>("nom")->setText("X");
    // Clicked without the waiting helper, because the saving state must be seen before the write
    // is settled.
    s->findChild<QPushButton*>("enregistrer")->click();
    EXPECT_TRUE(s->saving());
    // Stands for the second press while the first save is still running.
    s->enregistrer();
    ventes::LatestLoad::waitForTests();
    // Still empty: the page did not finish at all, and its button is enabled again for another
    // try.
    EXPECT_FALSE(result);
    EXPECT_TRUE(s->findChild<QPushButton*>("enregistrer")->isEnabled());
    EXPECT_TRUE(MessageBar::of(s.get())->text().startsWith("Erreur: "));
}

// Another screen moves the task while the form is open: the form writes only
// what was typed. The same field changed on both sides is refused with its
// stored value, nothing written, and the next press applies the typing.
TEST_F(TacheFormScreenTest, AnEditKeepsAColumnDraggedMeanwhileAndRefusesANameChangedOnBothSides) {
    const auto colonnes = store.getStatuts();
    // Stops the test here if there are fewer than two columns, since colonnes[1] is read below.
    ASSERT_GE(colonnes.size(), 2u);
    const Tache t = store.createTache({.projetId = projet, .nom = "Poser", .statutId = colonnes[0].id});
    auto s = open(t);
    // Done after the form has opened, so the form still holds the first column and the old
    // progress. Writing its whole state would undo both changes.
    projets::testing::ecrireTache(store, stored("Poser").copyWith({.statutId = colonnes[1].id, .pourcentageAcheve = 0.5}));
    s->findChild<QLineEdit*>("nom")->setText("Poser le carrelage");
    save(*s);
    EXPECT_EQ(result, true);
    const Tache apres = stored("Poser le carrelage");
    EXPECT_EQ(apres.statutId, colonnes[1].id);
    EXPECT_EQ(apres.pourcentageAcheve, 0.5);

    // The first save left true here, which would hide whether the next one was refused.
    result.reset();
    auto s2 = open(apres);
    // The name now has three values: "Poser le carrelage" as opened, "Autre" as stored and "Ma
    // saisie" as typed next.
    projets::testing::ecrireTache(store, apres.copyWith({.nom = "Autre"}));
    s2->findChild<QLineEdit*>("nom")->setText("Ma saisie");
    save(*s2);
    EXPECT_FALSE(result.value_or(false));
    EXPECT_NE(MessageBar::of(s2.get())->text().toStdString().find(
                  "Ce champ a été modifié entre-temps (Nom : Autre). Enregistrer à nouveau remplace cette valeur par "
                  "la vôtre."),
              std::string::npos)
        << MessageBar::of(s2.get())->text().toStdString();
    // Finding the task under this name shows that the refused save left the stored one in place.
    EXPECT_EQ(stored("Autre").statutId, colonnes[1].id);
    // Pressed again on the same page without retyping: the stored name has been shown once, so the
    // typed one now replaces it, and the dragged column still stays.
    save(*s2);
    EXPECT_EQ(result, true);
    EXPECT_EQ(stored("Ma saisie").statutId, colonnes[1].id);
}

}  // namespace
}  // namespace tavrin::projets
