/*
 * Drives the category and family forms as a user would, by typing, clicking and picking, then
 * reads the stored record to see what was saved. Dialogs are opened without blocking through open,
 * except where a test calls the form's own run. Dialogs that block their caller, such as the
 * confirmation, are answered by a handler that whenDialog sets up beforehand. Rights are tested by
 * changing the signed-in user between dialogs.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QKeyEvent>
#include <QTest>
#include <QToolButton>

#include "features/catalogue/screens/familles_categories_test_fixture.h"
#include "features/catalogue/widgets/categorie_form_dialog.h"
#include "features/catalogue/widgets/famille_form_dialog.h"

namespace tavrin::catalogue {
namespace {

using famcat_testing::FamillesCategoriesTest;
using users::PermissionMap;

// Adds to the family and category fixture the few gestures these tests repeat: open a form, type
// its name, save, and read the result.
class CatalogueFormDialogsTest : public FamillesCategoriesTest {
protected:
    // The form's own arguments come between the null parent and the services. It is shown, not
    // executed, so the call returns with the dialog still open and the test can go on working with
    // it.
    template <class D, class... A>
    D* open(A&&... args) {
        auto* d = new D(nullptr, std::forward<A>(args)..., dialogServices());
        d->show();
        windows.emplace_back(d);
        settle();
        return d;
    }
    // Replaces the name with one key press per character, so the form's handling of typed text
    // takes part, which setting the text directly could bypass.
    static void type(QDialog* d, const QString& text) {
        auto* field = d->findChild<QLineEdit*>("nomField");
        field->clear();
        field->setFocus();
        // Key events carrying their text: accented letters included.
        for (QChar ch : text) {
            // The key code is 0 because only the text carried by the event matters. sendEvent
            // delivers at once, so the field is up to date when the loop ends.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(field, &press);
        }
    }
    static void saveAndSettle(QDialog* d) {
        click(d, "saveButton");
        settle();
    }
    // Both halves count: a dialog that refused a save is still visible, and one closed by
    // cancelling is hidden without the Accepted result.
    static bool accepted(QDialog* d) { return !d->isVisible() && d->result() == QDialog::Accepted; }
    // The category must exist, as the result is dereferenced unchecked.
    Categorie stored(const std::string& id) { return *service->getCategorieById(id); }

    // A user who is not an administrator, holding exactly the rights given.
    users::User vendeur(PermissionMap rights) {
        return users::User{.id = "u-2", .username = "koffi", .firstName = "Koffi", .lastName = "Mensah",
                           .directPermissions = std::move(rights)};
    }
};

TEST_F(CatalogueFormDialogsTest, ANewCategoryIsUpperCasedCodedAndStoredWithItsDefaults) {
    auto* d = open<CategorieFormDialog>(std::nullopt, std::nullopt);
    EXPECT_EQ(d->findChild<QLabel*>("dialogTitle")->text(), QString::fromUtf8("Créer une catégorie"));
    // Nothing is stored yet, so there is nothing to delete.
    EXPECT_EQ(d->findChild<QWidget*>("deleteButton"), nullptr);
    EXPECT_EQ(d->findChild<QComboBox*>("familleDropdown")->currentText(), QString::fromUtf8("Sélectionner une famille"));
    EXPECT_TRUE(d->findChild<QCheckBox*>("actifSwitch")->isChecked());
    EXPECT_TRUE(d->findChild<QCheckBox*>("visibleAuPosSwitch")->isChecked());
    EXPECT_TRUE(d->findChild<QToolButton*>("quickColor0")->isChecked()) << "the default blue marks the first swatch";
    EXPECT_TRUE(d->findChild<QToolButton*>("icon_category")->isChecked());

    // Typed in small letters; the capitals appear in the field itself, before any save.
    type(d, QString::fromUtf8("thé vert"));
    EXPECT_EQ(d->findChild<QLineEdit*>("nomField")->text(), QString::fromUtf8("THÉ VERT"));
    saveAndSettle(d);
    ASSERT_TRUE(accepted(d));
    const Categorie c = *static_cast<CategorieFormDialog*>(d)->savedCategorie();
    EXPECT_EQ(stored(c.id).nom, c.nom);
    // rfind with position 0 only tests whether the id starts with "cat-".
    EXPECT_EQ(c.id.rfind("cat-", 0), 0u) << c.id;
    EXPECT_EQ(c.nom, "THÉ VERT");
    // The accented É and the space are passed over, so "THÉ VERT" gives T, H, V.
    EXPECT_EQ(c.code, "THV");
    EXPECT_EQ(c.familleId, "");
    EXPECT_EQ(c.description, std::optional<std::string>(""));
    EXPECT_EQ(c.couleur, std::optional<std::string>("0xFF006699"));
    EXPECT_EQ(c.icone, std::optional<std::string>("category"));
    EXPECT_EQ(c.ordre, 0);
    EXPECT_EQ(c.createdBy, "u-admin");
    EXPECT_EQ(c.createdByName, "Awa Diallo");
    // A creation fills the author's fields and leaves those of an update empty.
    EXPECT_FALSE(c.updatedBy);
}

// Accented letters do not count, so "été" keeps only its T. A name with no plain letter or digit
// gives an empty code, and a short one gives fewer than three characters.
TEST_F(CatalogueFormDialogsTest, CodesKeepOnlyTheFirstThreeLettersOrDigits) {
    const struct {
        const char* nom;
        const char* code;
    } cases[] = {{"thé vert", "THV"}, {"!!! ...", ""}, {"", ""}, {"7 up", "7UP"}, {"ab", "AB"}, {"été", "T"}};
    for (const auto& c : cases) EXPECT_EQ(codeFromName(c.nom), c.code) << c.nom;
}

TEST_F(CatalogueFormDialogsTest, ABlankNamePassesAndAnEmptyOneIsRefusedInPlace) {
    auto* d = open<CategorieFormDialog>(std::nullopt, std::nullopt);
    // Saved with the name never filled in: the error shows under the field and nothing is stored.
    saveAndSettle(d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_FALSE(d->findChild<QLabel*>("nomError")->isHidden());
    EXPECT_TRUE(service->getCategories().empty());

    // Spaces are enough for a category, whose name is stored untrimmed. They hold no letter or
    // digit, so the code is empty.
    type(d, "   ");
    saveAndSettle(d);
    ASSERT_TRUE(accepted(d));
    EXPECT_EQ(service->getCategories().at(0).nom, "   ");
    EXPECT_EQ(service->getCategories().at(0).code, "");
}

// The category holds values the form cannot show: a family that does not exist, a colour written
// in another way and an icon outside its list. Changing only the name must save all of them as
// they were.
TEST_F(CatalogueFormDialogsTest, EditingKeepsCodeOrderUnknownFamilyAndAnIconOutsideTheEight) {
    famille("f1", "Boissons");
    Categorie c{.id = "c1", .familleId = "fam-partie", .code = "ANC", .nom = "ANCIEN", .ordre = 7,
                .couleur = "#006699", .icone = "local_cafe", .createdAt = DateTime::utc(2026, 1, 2),
                .updatedAt = DateTime::utc(2026, 1, 2), .createdBy = "u-0", .createdByName = "Fondateur"};
    service->addCategorie(c);
    // The family f1 passed beside the category does not replace the one the category already has,
    // even though that one is unknown.
    auto* d = open<CategorieFormDialog>(c, std::optional<std::string>("f1"));
    auto* dialog = static_cast<CategorieFormDialog*>(d);
    EXPECT_EQ(d->findChild<QLabel*>("dialogId")->text(), "ID: c1");
    // Two entries: the prompt "Sélectionner une famille" and Boissons.
    EXPECT_EQ(d->findChild<QComboBox*>("familleDropdown")->count(), 2) << "the families arrived";
    EXPECT_EQ(d->findChild<QComboBox*>("familleDropdown")->currentIndex(), 0) << "an unknown family shows none";
    // "#006699" is the same colour as the default blue, as the parse below shows, yet no swatch is
    // marked: the written text has to match, not just the colour.
    for (int i = 0; i < 12; ++i)
        EXPECT_FALSE(d->findChild<QToolButton*>(QString("quickColor%1").arg(i))->isChecked()) << "#006699 marks no swatch";
    EXPECT_EQ(CategorieFormDialog::parseColorFromHex("#006699").rgba(), 0xFF006699u);
    for (const char* name : CategorieFormDialog::iconNames())
        EXPECT_FALSE(d->findChild<QToolButton*>(QString("icon_") + name)->isChecked()) << name;

    type(d, "NOUVEAU NOM");
    saveAndSettle(d);
    ASSERT_TRUE(accepted(d));
    const Categorie after = stored("c1");
    EXPECT_EQ(after.nom, "NOUVEAU NOM");
    EXPECT_EQ(after.code, "ANC");
    EXPECT_EQ(after.ordre, 7) << "an edit keeps the category's place";
    // The dropdown stands on the prompt, but that is not taken for a choice of no family.
    EXPECT_EQ(after.familleId, "fam-partie") << "kept when the dropdown was not touched";
    EXPECT_EQ(after.icone, std::optional<std::string>("local_cafe"));
    EXPECT_EQ(after.couleur, std::optional<std::string>("#006699"));
    EXPECT_EQ(after.createdBy, "u-0");
    EXPECT_EQ(after.createdAt.millisecondsSinceEpoch(), c.createdAt.millisecondsSinceEpoch());
    EXPECT_EQ(after.updatedBy, std::optional<std::string>("u-admin"));

    // Choosing "Sélectionner une famille" stores no family; a picked colour is written in full.
    auto* again = open<CategorieFormDialog>(after, std::nullopt);
    auto* combo = again->findChild<QComboBox*>("familleDropdown");
    combo->setCurrentIndex(1);
    // Qt emits activated only when a user picks an entry, so after setting the index in code the
    // test has to emit it.
    emit combo->activated(1);
    EXPECT_EQ(static_cast<CategorieFormDialog*>(again)->selectedFamilleId(), std::optional<std::string>("f1"));
    // Going back to the prompt after a pick is now a choice, unlike above, and the save empties
    // the family.
    combo->setCurrentIndex(0);
    emit combo->activated(0);
    again->findChild<QToolButton*>("quickColor1")->click();
    again->findChild<QToolButton*>("icon_fastfood")->click();
    saveAndSettle(again);
    EXPECT_EQ(stored("c1").familleId, "");
    EXPECT_EQ(stored("c1").couleur, std::optional<std::string>("0xFF0F7B0F"));
    EXPECT_EQ(stored("c1").icone, std::optional<std::string>("fastfood"));
    (void)dialog;
}

// Six digits get full opacity, so "0x0F7B0F" reads 0xFF0F7B0F. The prefix may be "0x" or "#",
// small and capital digits read alike, and a text that is no colour gives the default blue.
TEST_F(CatalogueFormDialogsTest, ColourReadersAndContrast) {
    const struct {
        const char* text;
        QRgb rgba;
    } cases[] = {{"0xFF006699", 0xFF006699}, {"#006699", 0xFF006699}, {"0x0F7B0F", 0xFF0F7B0F},
                 {"#0xff0f7b0f", 0xFF0F7B0F}, {"red", 0xFF006699},      {"", 0xFF006699}};
    for (const auto& c : cases) EXPECT_EQ(CategorieFormDialog::parseColorFromHex(c.text).rgba(), c.rgba) << c.text;
    EXPECT_EQ(CategorieFormDialog::colourTextOf(0xFF0f7b0f), "0xFF0F7B0F");
    // Black text goes on the light yellow and white text on the dark blue.
    EXPECT_EQ(CategorieFormDialog::contrastColor(QColor(0xFFFFEB3B)), QColor(Qt::black));
    EXPECT_EQ(CategorieFormDialog::contrastColor(QColor(0xFF006699)), QColor(Qt::white));

    auto* d = static_cast<CategorieFormDialog*>(open<CategorieFormDialog>(std::nullopt, std::nullopt));
    d->setColourText("0xFF0F7B0F");
    EXPECT_TRUE(d->findChild<QToolButton*>("quickColor1")->isChecked());
    // Set up before the call, because the picker is opened and answered inside
    // showColorPickerDialog.
    whenDialog("colorPickerDialog", [](QDialog* p) { p->findChild<QToolButton*>("pickerColor35")->click(); });
    d->showColorPickerDialog();
    EXPECT_EQ(d->colourText(), "0xFF9E9E9E");
}

// The missing user is noticed on saving, not on opening. The typed name must still be in the field
// afterwards, so nothing entered is lost.
TEST_F(CatalogueFormDialogsTest, WithoutAUserTheDialogSaysSoAndStaysOpen) {
    users->logout();
    auto* d = open<CategorieFormDialog>(std::nullopt, std::nullopt);
    type(d, "JUS");
    saveAndSettle(d);
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(bar(d), QString::fromUtf8("Erreur: Utilisateur non connecté"));
    EXPECT_EQ(d->findChild<QLineEdit*>("nomField")->text(), "JUS");
    EXPECT_TRUE(service->getCategories().empty());
}

// Runs the same gestures under two users, each holding the right for one kind only, and expects
// each form to refuse the user who holds the other.
TEST_F(CatalogueFormDialogsTest, EachDialogChecksTheRightOfItsKindTheArticleFormRoadIncluded) {
    const Famille f = famille("f1", "Boissons");
    const Categorie c = categorie("c1", "Jus", "f1");
    const QString refus = QString::fromUtf8("Erreur: Vous n'avez pas la permission d'effectuer cette action");

    users->setCurrentUser(vendeur(PermissionMap{{"catalogue", {"gerer_familles"}}}));
    // The article form opens the category dialog with no category and no family.
    whenDialog("categorieFormDialog", [&](QDialog* d) {
        type(d, "SODAS");
        click(d, "saveButton");
        settle();
        EXPECT_EQ(bar(d), refus);
        EXPECT_TRUE(d->isVisible());
        // The refused form stays open, so it has to be closed here for run to return.
        d->reject();
    });
    // A cancelled form gives no category back.
    EXPECT_FALSE(CategorieFormDialog::run(nullptr, std::nullopt, std::nullopt, dialogServices()));
    auto* edit = open<CategorieFormDialog>(c, std::nullopt);
    click(edit, "deleteButton");  // refused before any question
    settle();
    EXPECT_EQ(bar(edit), refus);
    // Neither the refused creation nor the refused deletion changed anything.
    EXPECT_EQ(service->getCategories().size(), 1u);
    auto* fam = open<FamilleFormDialog>(f);
    type(fam, "BOISSONS FRAICHES");
    saveAndSettle(fam);
    EXPECT_TRUE(accepted(fam)) << "the family right is held";

    // The rights are swapped: this user manages categories but not families.
    users->setCurrentUser(vendeur(PermissionMap{{"catalogue", {"gerer_categories"}}}));
    // Read again from the database, since the family was renamed just above.
    auto* famEdit = open<FamilleFormDialog>(service->getFamilles().at(0));
    saveAndSettle(famEdit);
    EXPECT_EQ(bar(famEdit), refus);
    click(famEdit, "deleteButton");
    settle();
    EXPECT_EQ(service->getFamilles().size(), 1u);
    // No reject is needed this time, as an accepted save closes the form.
    whenDialog("categorieFormDialog", [&](QDialog* d) {
        type(d, "SODAS");
        click(d, "saveButton");
    });
    const auto made = CategorieFormDialog::run(nullptr, std::nullopt, std::nullopt, dialogServices());
    ASSERT_TRUE(made);
    EXPECT_EQ(made->nom, "SODAS");
    EXPECT_EQ(service->getCategories().size(), 2u);
}

TEST_F(CatalogueFormDialogsTest, TheFamilyDialogTrimsAndKeepsOrderAndCodeOnEdit) {
    auto* d = open<FamilleFormDialog>(std::nullopt);
    EXPECT_EQ(d->findChild<QLabel*>("dialogTitle")->text(), QString::fromUtf8("Créer une famille"));
    // The family form trims the name, so the code is taken from "BOISSONS".
    type(d, "  boissons  ");
    saveAndSettle(d);
    ASSERT_TRUE(accepted(d));
    Famille f = service->getFamilles().at(0);
    EXPECT_EQ(f.nom, "BOISSONS");
    EXPECT_EQ(f.code, "BOI");
    EXPECT_EQ(f.id.rfind("fam-", 0), 0u);
    EXPECT_FALSE(f.description) << "an empty description is none";

    // The place is changed in the database and in the copy handed to the form, so the edit starts
    // from what is stored.
    f.ordre = 4;
    service->updateFamille(f);
    auto* e = open<FamilleFormDialog>(f);
    EXPECT_EQ(e->findChild<QLabel*>("dialogTitle")->text(), "Modifier la famille");
    type(e, "DESSERTS");
    e->findChild<QPlainTextEdit*>("descriptionField")->setPlainText("   ");
    e->findChild<QCheckBox*>("actifSwitch")->setChecked(false);
    saveAndSettle(e);
    ASSERT_TRUE(accepted(e));
    const Famille after = service->getFamilles().at(0);
    EXPECT_EQ(after.nom, "DESSERTS");
    // The new name would give "DES", but an edit leaves the first code in place.
    EXPECT_EQ(after.code, "BOI");
    EXPECT_EQ(after.ordre, 4);
    // An edit that clears the description stores an empty text, whereas the creation above stored
    // none.
    EXPECT_EQ(after.description, std::optional<std::string>("")) << "blanks are stored as an empty text";
    EXPECT_FALSE(after.actif);
    EXPECT_EQ(after.updatedByName, std::optional<std::string>("Awa Diallo"));

    // Blanks are accepted here as in the category form, but they are trimmed, so the stored name
    // is empty.
    auto* blank = open<FamilleFormDialog>(std::nullopt);
    type(blank, "   ");
    saveAndSettle(blank);
    ASSERT_TRUE(accepted(blank));
    EXPECT_EQ(static_cast<FamilleFormDialog*>(blank)->savedFamille()->nom, "");
}

TEST_F(CatalogueFormDialogsTest, DeletingAFamilyInItsDialogLeavesItsCategoriesFamilyId) {
    const Famille f = famille("f1", "Boissons");
    categorie("c1", "Jus", "f1");
    auto* d = open<FamilleFormDialog>(f);
    // Has to be in place before the click, because the question is asked while the click is being
    // handled.
    whenDialog("confirmDeleteDialog", [](QDialog* c) {
        EXPECT_EQ(c->findChild<QLabel*>("confirmText")->text(),
                  QString::fromUtf8("Voulez-vous supprimer \"Boissons\" ? Cette action est irréversible."));
        click(c, "confirmDelete");
    });
    click(d, "deleteButton");
    settle();
    ASSERT_TRUE(accepted(d));
    EXPECT_TRUE(static_cast<FamilleFormDialog*>(d)->wasDeleted());
    EXPECT_TRUE(service->getFamilles().empty());
    // The deletion does not reach the categories: "Jus" still names f1, a family that no longer
    // exists. The dropdown shows none for such an id.
    EXPECT_EQ(stored("c1").familleId, "f1");
    // Deleting a family from its form adds no entry to the operation journal.
    EXPECT_TRUE(journalEntries().empty());
}

}  // namespace
}  // namespace tavrin::catalogue
