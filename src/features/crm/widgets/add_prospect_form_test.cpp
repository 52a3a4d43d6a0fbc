/*
 * Tests the manual prospect form, and the choice dialog before it, over real storage. The checks
 * look at two places: service for what was stored and prospects for the list that the opener
 * holds, since a save must reach both or neither. Saves end after saveProspect() returns, so
 * crmWait() comes before the checks on their outcome.
 */
#include "features/crm/widgets/add_prospect_form.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

#include "core/database/isar_models/crm/prospect_isar.h"
#include "core/theme/lumo_text_field.h"
#include "features/crm/screens/crm_screens_test_support.h"
#include "features/crm/services/prospect_service.h"
#include "features/crm/widgets/add_prospect_dialog.h"
#include "features/crm/widgets/import_prospects_excel.h"
#include "platform/sqlite.h"

namespace tavrin::crm::add_prospect_form_testing {
namespace {

using namespace tavrin::testing::crm_screens;

// The form is opened over *prospects, as an opening screen would do with its own service.
class ProspectFormTest : public CrmProspectsTest {
protected:
    std::unique_ptr<AddProspectForm> open() {
        auto f = std::make_unique<AddProspectForm>(*prospects, pile->top());
        f->show();
        return f;
    }
    // Finds an input by object name. A wrong name gives null and the call on it crashes the test,
    // so the names here must follow the form's.
    static LumoTextField* field(QWidget* f, const char* name) { return f->findChild<LumoTextField*>(name); }
    // Gives the five required fields values that pass, so that a test can then spoil just one of
    // them.
    static void fill(QWidget* f) {
        field(f, "prenomField")->setText("Awa");
        field(f, "nomField")->setText("Diallo");
        field(f, "entrepriseField")->setText("Sahel SARL");
        field(f, "emailField")->setText("awa@sahel.sn");
        field(f, "telephoneField")->setText("690123456");
    }
};

// The messages of the required fields are there as soon as the form opens, before any save.
TEST_F(ProspectFormTest, RequiredFieldsAndTheAtSignRule) {
    auto f = open();
    for (const char* n : {"prenomField", "nomField", "entrepriseField", "emailField", "telephoneField"})
        EXPECT_EQ(field(f.get(), n)->errorText(), "Ce champ est requis") << n;
    for (const char* n : {"adresseField", "villeField", "paysField", "secteurField", "valeurField", "scoreField", "notesField"})
        EXPECT_TRUE(field(f.get(), n)->errorText().isEmpty()) << n;
    fill(f.get());
    // Every other field is valid, so the missing at sign alone holds back the save.
    field(f.get(), "emailField")->setText("awa.sahel.sn");
    f->saveProspect();
    crmWait();
    EXPECT_EQ(field(f.get(), "emailField")->errorText(), "Email invalide");
    EXPECT_TRUE(service->getProspects().empty());
    // The rule asks for the sign and nothing more, so this one character is enough.
    field(f.get(), "emailField")->setText("@");
    field(f.get(), "prenomField")->setText("   ");
    f->saveProspect();
    crmWait();
    EXPECT_EQ(f->result(), QDialog::Accepted);
    const auto stored = service->getProspects();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].prenom, "") << "a first name of blanks passes and is saved empty";
    // Status and source were not touched, so these are the values the form opens with.
    EXPECT_EQ(stored[0].statut, ProspectStatut::froid);
    EXPECT_EQ(stored[0].source, "Web");
    EXPECT_FALSE(stored[0].ville);
    EXPECT_TRUE(stored[0].id.starts_with("pros_"));
    EXPECT_EQ(message(), "Prospect créé avec succès");
    ASSERT_EQ(prospects->prospects().size(), 1u) << "the opener's list holds it";
}

// The fields stay where they are as their messages go, so that a click aimed
// at the next field lands on it.
TEST_F(ProspectFormTest, FieldsStayStillAsTheirMessagesGo) {
    auto f = open();
    // Lets the pending layout finish before the positions are measured.
    QApplication::processEvents();
    std::vector<QPoint> before;
    const char* names[] = {"prenomField", "nomField", "entrepriseField", "emailField", "telephoneField", "adresseField"};
    // Positions are taken relative to the form, so a shift of any wrapper in between shows up.
    for (const char* n : names) before.push_back(field(f.get(), n)->mapTo(f.get(), QPoint(0, 0)));
    // Typed key by key into the inner editor, so that the message goes the way it does for a user.
    // The last three fields measured lie below and would move if the space of a message closed up.
    QTest::keyClicks(field(f.get(), "prenomField")->editor(), "Awa");
    QTest::keyClicks(field(f.get(), "nomField")->editor(), "Diallo");
    QApplication::processEvents();
    EXPECT_TRUE(field(f.get(), "nomField")->errorText().isEmpty());
    for (std::size_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(field(f.get(), names[i])->mapTo(f.get(), QPoint(0, 0)), before[i]) << names[i];
}

// The value and the score read the French way; a text that does not read
// stops the save at its field.
TEST_F(ProspectFormTest, NumbersReadAsTyped) {
    struct Case {
        const char* valeur;
        const char* score;
        double v;
        std::int64_t s;
    };
    // Each refused text gets a new form, so lastBuilt() can only come from that text. Being empty,
    // it shows that the save stopped before a record was built.
    for (const char* refuse : {"abc", "1.500"}) {
        auto f = open();
        fill(f.get());
        field(f.get(), "valeurField")->setText(refuse);
        f->saveProspect();
        crmWait();
        EXPECT_FALSE(f->lastBuilt()) << refuse;
        EXPECT_FALSE(field(f.get(), "valeurField")->errorText().isEmpty()) << refuse;
    }
    // A dot or a comma may mark the decimals and a blank may part the thousands: "1 500,5" is
    // 1500.5. Empty fields give 0, and blanks around a number are ignored.
    for (const Case& c : std::vector<Case>{{"1500.5", "150", 1500.5, 150},
                                           {"1 500,5", "-3", 1500.5, -3},
                                           {"", "", 0, 0},
                                           {" 42 ", "80", 42, 80}}) {
        auto f = open();
        fill(f.get());
        field(f.get(), "valeurField")->setText(c.valeur);
        field(f.get(), "scoreField")->setText(c.score);
        // Blanks alone, so the built prospect must have no notes at all.
        field(f.get(), "notesField")->setText("   ");
        f->findChild<QComboBox*>("statutCombo")->setCurrentText("Qualifié");
        f->findChild<QComboBox*>("sourceCombo")->setCurrentText("Publicité");
        f->saveProspect();
        crmWait();
        ASSERT_TRUE(f->lastBuilt()) << c.valeur;
        EXPECT_DOUBLE_EQ(f->lastBuilt()->valeurEstimee, c.v) << c.valeur;
        EXPECT_EQ(f->lastBuilt()->noteQualification, c.s) << c.score;
        EXPECT_FALSE(f->lastBuilt()->notes);
        EXPECT_EQ(f->lastBuilt()->statut, ProspectStatut::qualifie);
        EXPECT_EQ(f->lastBuilt()->source, "Publicité");
    }
    // One prospect for each of the four accepted cases; the two refused texts added none.
    EXPECT_EQ(service->getProspects().size(), 4u);
}

TEST_F(ProspectFormTest, AFormClosedDuringItsSaveStillAddsToTheOpenersList) {
    auto f = open();
    fill(f.get());
    f->saveProspect();
    // Destroys the form while its save is under way; only then does crmWait() let the save finish.
    f.reset();
    crmWait();
    EXPECT_EQ(service->getProspects().size(), 1u);
    EXPECT_EQ(prospects->prospects().size(), 1u);
    EXPECT_NE(message(), "Prospect créé avec succès") << "no message from a closed form";
}

TEST_F(ProspectFormTest, AStoreFailureKeepsTheFormForAnotherTry) {
    // The trigger makes every insert into the prospect table fail, so the error comes from the
    // database itself and not from a rule of the form.
    service->isar().withWriteConnection([](SqliteConnection& c) {
        c.exec("CREATE TRIGGER prosFormFail BEFORE INSERT ON " + quoteIdentifier(ProspectIsar::schema().name()) +
               " BEGIN SELECT RAISE(ABORT, 'disque plein'); END;");
    });
    auto f = open();
    fill(f.get());
    f->saveProspect();
    crmWait();
    EXPECT_TRUE(message().startsWith("Erreur: ")) << message().toStdString();
    EXPECT_TRUE(f->isVisible());
    EXPECT_TRUE(f->findChild<QPushButton*>("prospectFormCreate")->isEnabled());
    // The list is filled only after a successful write, so it stays empty here.
    EXPECT_TRUE(prospects->prospects().empty());
}

TEST_F(ProspectFormTest, TheChoiceDialogOpensTheChosenOneOverTheSameService) {
    // run() blocks in exec(), so the handler is set up before the call. The one for the second
    // dialog is set from inside the first, before run() gets to open the import.
    auto chosen = crmOnNextModal("addProspectDialog", [](QWidget* w) {
        QTest::mouseClick(w->findChild<QPushButton*>("optionImport"), Qt::LeftButton);
        crmOnNextModal("importProspectsExcel", [](QWidget* next) {
            EXPECT_TRUE(qobject_cast<ImportProspectsExcel*>(next));
            static_cast<QDialog*>(next)->reject();
        });
    });
    EXPECT_FALSE(AddProspectDialog::run(pile->top(), *prospects)) << "a cancelled import answers nothing";
    // Shows that the choice dialog did open; without this check, a run() that returned false at
    // once would pass.
    EXPECT_TRUE(*chosen);
}

}  // namespace
}  // namespace tavrin::crm::add_prospect_form_testing
