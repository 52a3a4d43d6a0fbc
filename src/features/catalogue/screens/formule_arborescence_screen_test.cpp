/*
 * Checks the family and category tree against a seeded store: how it sorts and counts, which
 * deletions go through, what creation and edit stamp on a record, and that every write is refused
 * to a user without the right. Each test seeds its records first and then builds the screen, so
 * the loaded tree already holds them. Dialog answers are set up before the call that opens the
 * dialog, and settle() follows the screen's writes before the store is read.
 */
#include "features/catalogue/screens/formule_arborescence_screen.h"

#include "features/catalogue/screens/formule_screens_test_fixture.h"

namespace tavrin::formules_testing {

namespace {

class FormuleArborescenceTest : public FormuleScreensTest {
protected:
    std::unique_ptr<FormuleArborescenceScreen> tree() {
        auto s = std::make_unique<FormuleArborescenceScreen>(fservices());
        s->resize(1280, 800);
        s->show();
        settle();
        return s;
    }
    // Writes straight to the service, past the screen and its check of the right. The fixed
    // creator, description and dates give an edit known old values to keep or replace.
    void famille(const std::string& id, const std::string& nom, std::int64_t ordre = 0) {
        service->addFormuleFamille(FormuleFamille{.id = id, .code = "X", .nom = nom, .description = "Ancienne", .ordre = ordre,
                                                  .createdAt = DateTime::local(2026, 1, 1), .updatedAt = DateTime::local(2026, 1, 1),
                                                  .createdBy = "u0", .createdByName = "Zoe"});
    }
    void categorie(const std::string& id, const std::string& fam, bool actif = true) {
        service->addFormuleCategorie(FormuleCategorie{.id = id, .formuleFamilleId = fam, .code = "C", .nom = "Cat " + id,
                                                      .actif = actif, .createdAt = DateTime::local(2026, 1, 1),
                                                      .updatedAt = DateTime::local(2026, 1, 1)});
    }
    // Fills the next family or category dialog and submits it.
    void answer(const char* dialog, QString nom, QString code, QString desc) {
        // The strings are captured by value because the callback runs only after answer() has
        // returned, when the screen opens the dialog.
        whenDialog(dialog, [nom, code, desc](QDialog* d) {
            d->findChild<QLineEdit*>("nomField")->setText(nom);
            d->findChild<QLineEdit*>("codeField")->setText(code);
            d->findChild<QPlainTextEdit*>("descriptionField")->setPlainText(desc);
            clickIn(d, "submitButton");
        });
    }
    // Copies the match into stored and returns its address, so a second successful call overwrites
    // what the first pointer shows. Keep a copy, as the edit test does with midi, when the record
    // is needed later. Returns null when no name matches.
    const FormuleFamille* find(const std::string& nom) {
        for (const auto& f : service->getFormuleFamilles())
            if (f.nom == nom) return (stored = f, &stored);
        return nullptr;
    }
    FormuleFamille stored;
};

TEST_F(FormuleArborescenceTest, FamiliesSortInPlainOrderAndCountTheirCategories) {
    famille("ffam_z", q("zèbre").toStdString());
    famille("ffam_a", "abricot");
    famille("ffam_Z", "Zone");
    categorie("fcat_1", "ffam_a");
    auto s = tree();
    QStringList noms = visibleTexts(s.get(), "familleNom");
    // Plain order compares character codes: 'Z' (0x5A) comes before 'a' (0x61), which comes before
    // 'z' (0x7A). A locale-aware sort would put abricot first.
    EXPECT_EQ(noms, (QStringList{"Zone", "abricot", q("zèbre")}));
    EXPECT_EQ(visibleTexts(s.get(), "categoriesCount"), (QStringList{q("0 catégories"), q("1 catégorie"), q("0 catégories")}));
    s->toggleExpanded("ffam_Z");
    EXPECT_EQ(visibleTexts(s.get(), "aucuneCategorie"), QStringList{q("Aucune catégorie — cliquez + pour en ajouter")});
    s->toggleExpanded("ffam_a");
    EXPECT_EQ(visibleTexts(s.get(), "categorieNom"), QStringList{"Cat fcat_1"});
    snap(s.get(), "formule_arborescence");
}

TEST_F(FormuleArborescenceTest, AFamilyWithEvenAnInactiveCategoryIsNotDeleted) {
    famille("ffam_1", "Midi");
    // The category is inactive, so a check that looked only at active ones would let the family
    // go.
    categorie("fcat_1", "ffam_1", false);
    auto s = tree();
    QStringList asked;
    whenDialog("confirmDeleteDialog", [&asked](QDialog* d) {
        asked << d->findChild<QLabel*>("confirmText")->text();
        clickIn(d, "confirmButton");
    });
    // No confirmation may open here: the refusal comes first, which the single entry in asked
    // proves at the end.
    s->deleteFamille(s->familles().front());
    settle();
    EXPECT_EQ(bar(s.get()), q("Impossible : cette famille contient des catégories."));
    EXPECT_EQ(service->getFormuleFamilles().size(), 1u);

    // The one confirmation asked is the category's.
    s->deleteCategorie(s->categories().front());
    settle();
    EXPECT_EQ(asked, QStringList{q("Supprimer la catégorie \"Cat fcat_1\" ? Cette action est irréversible.")});
    EXPECT_TRUE(service->getFormuleCategories().empty());
}

TEST_F(FormuleArborescenceTest, CreationAndEditStampCodesOrdersAndDescriptions) {
    famille("ffam_1", "Midi", 7);
    auto s = tree();
    answer("familleDialog", "  Menu midi ", "", "");
    s->editFamille(nullptr);
    settle();
    const FormuleFamille* f = find("Menu midi");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->code, "MENU_MIDI");
    // The order is 0 although the family already there has 7: creation does not continue from the
    // highest.
    EXPECT_EQ(f->ordre, 0);
    EXPECT_TRUE(f->id.starts_with("ffam_")) << f->id;
    EXPECT_EQ(f->id.size(), 5u + 36u);
    EXPECT_EQ(f->createdBy, "u-admin");
    EXPECT_EQ(f->createdByName, "Ada Admin");
    EXPECT_FALSE(f->description);

    // Another user makes the edit, so the creator kept and the updater stamped can be told apart.
    users->setCurrentUser(avecDroit());
    // A copy is needed, since the next find() reuses stored.
    const FormuleFamille midi = *find("Midi");
    answer("familleDialog", "Midi plus", "", "");  // code emptied, description emptied
    s->editFamille(&midi);
    settle();
    const FormuleFamille* e = find("Midi plus");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->id, "ffam_1");
    EXPECT_EQ(e->code, "MIDI_PLUS") << "an emptied code is made again from the name";
    EXPECT_EQ(e->ordre, 7) << "the order stays on edit";
    EXPECT_FALSE(e->description) << "an emptied description is cleared";
    EXPECT_EQ(e->createdByName, "Zoe");
    EXPECT_EQ(e->updatedByName, "Awa Diallo");

    answer("categorieDialog", "Plats", "pl", "Chauds");
    s->editCategorie("ffam_1", nullptr);
    settle();
    ASSERT_EQ(service->getFormuleCategories().size(), 1u);
    const FormuleCategorie c = service->getFormuleCategories().front();
    EXPECT_EQ(c.formuleFamilleId, "ffam_1");
    // Typed as "pl": a code given by hand is put in upper case too.
    EXPECT_EQ(c.code, "PL");
    EXPECT_EQ(c.description, "Chauds");
    EXPECT_TRUE(c.id.starts_with("fcat_"));
}

TEST_F(FormuleArborescenceTest, EveryWriteIsRefusedWithoutTheRight) {
    famille("ffam_1", "Midi");
    categorie("fcat_1", "ffam_1");
    users->setCurrentUser(sansDroit());
    auto s = tree();
    // Copies, because the delete calls take references and a reload may replace the screen's
    // vectors.
    const auto fam = s->familles().front();
    const auto cat = s->categories().front();
    s->editFamille(nullptr);
    s->editFamille(&fam);
    s->editCategorie("ffam_1", nullptr);
    s->editCategorie("ffam_1", &cat);
    s->deleteCategorie(cat);
    s->deleteFamille(fam);
    settle();
    EXPECT_EQ(bar(s.get()), q(kFormuleDroitRefuse));
    EXPECT_EQ(service->getFormuleFamilles().size(), 1u);
    EXPECT_EQ(service->getFormuleCategories().size(), 1u);
    EXPECT_EQ(service->getFormuleFamilles().front().nom, "Midi");
}

}  // namespace

}  // namespace tavrin::formules_testing
