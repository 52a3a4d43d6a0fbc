// The teams and status-column pages of the projects module over a real
// store file and real staff: member chips and the gone member kept, the
// dialogs' saves, cancel still reloading, drags stored in one write, and the
// colour discs.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include "database_service_fixture.h"
#include "features/projets/screens/equipes_projets_screen.h"
#include "features/projets/screens/statuts_projets_screen.h"
#include "features/projets/services/projets_service.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::projets {
namespace {

class EquipesStatutsScreensTest : public tavrin::testing::DatabaseServiceTest {
protected:
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        personnel::Personnel p;
        p.id = 1;
        p.prenom = "Awa";
        p.nom = "Ndiaye";
        p.email = "awa@site.test";
        p.statut = "Actif";
        service->addPersonnel(p);
    }
    static void settle() { ventes::LatestLoad::waitForTests(); }
    static QStringList texts(QWidget* w, const char* name) {
        QStringList out;
        for (auto* l : w->findChildren<QLabel*>(name)) out << l->text();
        return out;
    }
    ProjetsService store{dir.file("projets.json")};
};

TEST_F(EquipesStatutsScreensTest, TeamsShowTheirMembersAndKeepAGoneOneOnSave) {
    const EquipeProjet vide = store.createEquipe("Vide", {}, std::string(""));
    store.createEquipe("Comptoir", {1, 12}, std::string("Service du midi"));
    store.createEquipe("Comptoir", {1});  // a second team of one name is allowed
    EquipesProjetsScreen page({.store = &store, .database = service.get()});
    settle();
    EXPECT_EQ(texts(&page, "equipeNom"), (QStringList{"Vide", "Comptoir", "Comptoir"}));
    EXPECT_EQ(texts(&page, "aucunMembre"), QStringList{"Aucun membre"});
    EXPECT_EQ(texts(&page, "equipeDescription"), QStringList{"Service du midi"}) << "an empty description shows no line";
    EXPECT_EQ(texts(&page, "membreChip"), (QStringList{"Awa Ndiaye", "#12", "Awa Ndiaye"}));

    // Edited: the gone member has no line to untick and stays; a cleared description goes.
    QDialog* d = page.openDialog(page.equipes()[1]);
    auto ticks = d->findChildren<QCheckBox*>("membre");
    ASSERT_EQ(ticks.size(), 1);
    EXPECT_TRUE(ticks.front()->isChecked());
    d->findChild<QPlainTextEdit*>("description")->setPlainText(" ");
    d->findChild<QPushButton*>("enregistrer")->click();
    settle();
    settle();
    const auto saved = store.getEquipes()[1];
    EXPECT_EQ(saved.personnelIds, (std::vector<std::int64_t>{1, 12}));
    EXPECT_FALSE(saved.description);

    // A blank name saves nothing and keeps the dialog; cancel still reloads.
    QDialog* n = page.openDialog(std::nullopt);
    n->findChild<QPushButton*>("enregistrer")->click();
    settle();
    EXPECT_EQ(store.getEquipes().size(), 3u);
    store.createEquipe("Ajoutée ailleurs", {});
    n->findChild<QPushButton*>("annuler")->click();
    settle();
    EXPECT_EQ(page.equipes().size(), 4u);

    page.askDelete(vide)->findChild<QPushButton*>("confirmerSuppression")->click();
    settle();
    settle();
    EXPECT_EQ(store.getEquipes().size(), 3u);
}

TEST_F(EquipesStatutsScreensTest, ColumnsMoveInOneWriteAndANewOneTakesTheCount) {
    StatutsProjetsScreen page(&store);
    settle();
    ASSERT_EQ(page.statuts().size(), 6u);
    EXPECT_TRUE(page.list()->item(4)->data(Qt::UserRole + 2).toBool()) << "Terminé is final";

    page.moveRow(5, 0);  // the last row dragged to the top
    settle();
    auto stored = store.getStatuts();
    EXPECT_EQ(stored.front().id, "statut_cancelled");
    EXPECT_EQ(stored.front().ordre, 0);
    for (std::size_t i = 0; i < stored.size(); ++i) EXPECT_EQ(stored[i].ordre, std::int64_t(i));
    page.moveRow(0, 2);  // counted before the row is taken out: lands second
    settle();
    EXPECT_EQ(store.getStatuts()[1].id, "statut_cancelled");

    page.askDelete(page.statuts()[0])->findChild<QPushButton*>("confirmerSuppression")->click();
    settle();
    settle();
    ASSERT_EQ(page.statuts().size(), 5u);

    auto* d = static_cast<StatutFormDialog*>(page.openDialog(std::nullopt));
    EXPECT_EQ(d->markedDisc(), 1) << "a new column starts blue";
    d->findChild<QLineEdit*>("nom")->setText("  Bloqué ");
    d->findChildren<QToolButton*>("couleur").at(7)->click();
    EXPECT_EQ(d->colour(), 0xFF795548u);
    d->findChild<QCheckBox*>("statutFinal")->setChecked(true);
    d->findChild<QPushButton*>("enregistrer")->click();
    settle();
    settle();
    const auto cols = store.getStatuts();
    ASSERT_EQ(cols.size(), 6u);
    EXPECT_EQ(cols.back().nom, "Bloqué");
    EXPECT_EQ(cols.back().ordre, 5);
    EXPECT_TRUE(cols.back().estFinal);
    EXPECT_TRUE(cols.back().id.starts_with("statut_"));

    ProjetStatut odd = cols.front();
    odd.couleur = 0xFF123456;
    auto* e = static_cast<StatutFormDialog*>(page.openDialog(odd));
    EXPECT_EQ(e->markedDisc(), -1) << "a colour outside the twelve marks no disc";
    e->reject();
}

}  // namespace
}  // namespace tavrin::projets
