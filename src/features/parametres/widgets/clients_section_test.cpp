/*
 * Checks the client settings section through its real widgets: a test prepares stored settings,
 * shows the section, clicks or types, then reads storage and the shown message back. Two tests
 * need no widget and call the list rules directly. The section loads storage when it is
 * constructed, so stored data has to be edited before show(). Dialogs and rows are found by object
 * name, which makes those names part of what is tested.
 */
#include "features/parametres/widgets/clients_section.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>

#include "features/parametres/widgets/section_test_fixture.h"

namespace tavrin::parametres {
namespace {

using clients::ChampPersonnalise;
using clients::TypeChamp;

// Adds shortcuts for the "clients" module entry and its custom fields to the shared settings
// fixture.
class ClientsSectionTest : public SettingsSectionTest {
protected:
    // Edits the stored entry in place. The result of find() is dereferenced directly, so the entry
    // must already exist.
    void setClientsParams(const std::function<void(Json&)>& edit) {
        editModules([&](ParametresModules& m) { edit(find(m, "clients")->parametresSpecifiques); });
    }
    // A field definition with valid dates, which the section can read; tests add further keys to
    // it as needed.
    static Json champJson(const std::string& id, const std::string& label) {
        return Json{{"id", id},
                    {"label", label},
                    {"type", "texte"},
                    {"ordre", 0},
                    {"createdAt", "2024-01-15T10:00:00.000"},
                    {"updatedAt", "2024-01-15T10:00:00.000"}};
    }
    Json storedChamps() { return storedModule("clients")->parametresSpecifiques["champsPersonnalises"]; }
    // Without an index the editor adds a field; with one it edits the field at that position in
    // the list.
    ChampPersonnaliseDialog* openEditor(ClientsSection& s, std::optional<std::size_t> index = std::nullopt) {
        auto* d = s.champsCard()->ajouterOuModifierChamp(index);
        settle();
        return d;
    }
};

// "securite_sociale" and "  Mutuelle " normalise to built-ins and vanish, null adds nothing and 12
// becomes text. "Cantine" and "cantine" both stay, as loading compares with case.
TEST(ClientsSectionRules, PayerKindsLoadNormalisedAfterTheBuiltIns) {
    const Json stored = Json::array({"securite_sociale", "  Mutuelle ", "Cantine", nullptr, "cantine", 12});
    EXPECT_EQ(ClientsSection::loadTypesOrganismes(&stored),
              (QStringList{"Mutuelle", "Assurance", "Sécurité sociale", "Entreprise", "Autre", "Cantine", "cantine",
                           "12"}));
    EXPECT_EQ(ClientsSection::loadTypesOrganismes(nullptr), ClientsSection::builtinTypesOrganismes());
}

// The next id is the highest number found in ids of the exact form plus one. The default fields
// carry no such id, so counting starts at 1.
TEST(ClientsSectionRules, NextFieldIdCountsOnlyTheSixDigitForm) {
    auto entry = [](const std::string& id) {
        ChampPersonnalise c;
        c.id = id;
        c.label = id;
        return ChampEntry{.champ = c};
    };
    std::vector<ChampEntry> list = defaultChampsPersonnalises(DateTime::now());
    EXPECT_EQ(nextChampId(list), "champ_000001");
    for (int i = 1; i <= 7; ++i) list.push_back(entry("champ_00000" + std::to_string(i)));
    // None of these three counts: five digits, seven digits and a capital C. Were one accepted,
    // the result would be far above 8.
    list.push_back(entry("champ_12345"));
    list.push_back(entry("champ_0000099"));
    list.push_back(entry("Champ_000050"));
    EXPECT_EQ(nextChampId(list), "champ_000008");
    // The number comes from the raw JSON here, since the entry has no parsed field. Ignoring it
    // could hand out an id that is still in storage.
    list.push_back(ChampEntry{.champ = std::nullopt, .stored = Json{{"id", "champ_000020"}}});
    EXPECT_EQ(nextChampId(list), "champ_000021") << "an unreadable definition keeps its number";
}

TEST_F(ClientsSectionTest, PayerKindsRefuseDuplicatesIgnoringCaseAndOnlyAddedOnesGo) {
    setClientsParams([](Json& p) { p["typesOrganismesTiersPayant"] = Json::array({"securite_sociale"}); });
    auto& s = show(new ClientsSection(*settings));
    EXPECT_EQ(s.typesOrganismes(), ClientsSection::builtinTypesOrganismes());

    // QPointer, because the dialog deletes itself after closing and a plain pointer would dangle
    // in the checks below.
    QPointer<TypeOrganismeDialog> d = s.ajouterTypeOrganisme();
    settle();
    click(d->findChild<QPushButton*>("ajouter"));
    EXPECT_EQ(shown(d), "Veuillez saisir un libellé");
    d->libelleField()->setText("mutuelle");
    click(d->findChild<QPushButton*>("ajouter"));
    EXPECT_EQ(shown(d), "Ce type existe déjà");
    // Differs from the built-in by its accents, which the duplicate check does not ignore, and the
    // outer blanks are trimmed.
    d->libelleField()->setText(" securite sociale ");
    click(d->findChild<QPushButton*>("ajouter"));
    // Accepts both states, hidden but not yet deleted, or already gone.
    EXPECT_TRUE(!d || !d->isVisible()) << "closed";
    EXPECT_EQ(shown(&s), "Type d'organisme ajouté avec succès");
    EXPECT_EQ(storedModule("clients")->parametresSpecifiques["typesOrganismesTiersPayant"],
              Json::array({"Mutuelle", "Assurance", "Sécurité sociale", "Entreprise", "Autre", "securite sociale"}))
        << "stored as typed; the built-ins are written too";

    EXPECT_FALSE(s.findChild<QWidget*>("type_Mutuelle")->findChild<QPushButton*>("supprimer"));
    click(s.findChild<QWidget*>("type_securite sociale")->findChild<QPushButton*>("supprimer"));
    EXPECT_EQ(shown(&s), "Type d'organisme supprimé");
    // Back to the five built-ins, which remain in storage.
    EXPECT_EQ(storedModule("clients")->parametresSpecifiques["typesOrganismesTiersPayant"].size(), 5u);
}

TEST_F(ClientsSectionTest, TheModuleSaveKeepsEveryOtherKeyEntryAndHiddenList) {
    setClientsParams([](Json& p) {
        // A view no button offers, a key the section does not know and a missing field list: the
        // save must keep the first two and fill in the third.
        p["affichage"] = "tables";
        p["programmeFidelite"] = Json{{"points", 3}};
        p.erase("champsPersonnalises");
    });
    editModules([](ParametresModules& m) { m.hiddenModuleCodes = {"crm"}; });
    const auto posBefore = storedModule("pos");
    auto& s = show(new ClientsSection(*settings));
    for (const char* v : {"grille", "liste", "kanban"})
        EXPECT_FALSE(s.findChild<QPushButton*>(QString("affichage_") + v)->property("selected").toBool()) << v;

    // Any module save would do here; the switch is used because it changes nothing else in the
    // entry.
    flip(&s, "moduleActif");
    auto clients = storedModule("clients");
    EXPECT_FALSE(clients->active);
    EXPECT_EQ(clients->parametresSpecifiques["affichage"], "tables") << "kept until a view is tapped";
    EXPECT_EQ(clients->parametresSpecifiques["programmeFidelite"], (Json{{"points", 3}}));
    EXPECT_EQ(clients->parametresSpecifiques["champsPersonnalises"].size(), 4u) << "the defaults reach storage";
    EXPECT_EQ(storedModule("pos"), posBefore);
    EXPECT_EQ(service->getParametresModules()->hiddenModuleCodes, std::vector<std::string>{"crm"});
    EXPECT_EQ(shown(&s), ClientsSection::kModuleSaved);

    click(s.findChild<QPushButton*>("affichage_kanban"));
    EXPECT_EQ(storedModule("clients")->parametresSpecifiques["affichage"], "kanban");
}

TEST_F(ClientsSectionTest, TheWelcomeMessageTravelsWithEveryGeneralSaveButNotWithTheModuleSwitch) {
    auto& s = show(new ClientsSection(*settings));
    // Setting the text by code gives the field no focus, so the section still treats its cursor as
    // not placed.
    s.messageEdit()->setPlainText("Bienvenue ");
    s.insertVariable("{nom}");  // no cursor placed yet: at the end
    EXPECT_EQ(s.messageEdit()->toPlainText(), "Bienvenue {nom}");
    flip(&s, "moduleActif");
    EXPECT_FALSE(service->getParametres()->clients.messageCreationClient);
    // Clears the message left by the module save; otherwise the last check of this test could see
    // it.
    MessageBar::of(&s)->dismiss();

    // An unrelated general option carries the typed message into storage without a click on the
    // save button.
    flip(&s, "gestionTables");
    auto stored = service->getParametres()->clients;
    EXPECT_TRUE(stored.gestionTables);
    EXPECT_EQ(stored.messageCreationClient, "Bienvenue {nom}");

    click(s.findChild<QPushButton*>("reinitialiserMessage"));
    EXPECT_FALSE(service->getParametres()->clients.messageCreationClient) << "the client form falls back to its text";
    EXPECT_FALSE(MessageBar::of(&s)->isShowing()) << "a general save says nothing when it works";
}

TEST_F(ClientsSectionTest, AVariableReplacesTheSelection) {
    auto& s = show(new ClientsSection(*settings));
    // Focus marks the cursor as placed by the user, so the variable goes to the selection and not
    // to the end.
    s.messageEdit()->setFocus();
    QTest::keyClicks(s.messageEdit(), "Code X fin");
    QTextCursor c = s.messageEdit()->textCursor();
    // Selects the "X": in "Code X fin" it lies between positions 5 and 6.
    c.setPosition(5);
    c.setPosition(6, QTextCursor::KeepAnchor);
    s.messageEdit()->setTextCursor(c);
    click(s.findChild<QPushButton*>("variable_code"));
    EXPECT_EQ(s.messageEdit()->toPlainText(), "Code {code} fin");
    // The insertion starts at 5 and "{code}" has six characters, so the cursor ends at 11.
    EXPECT_EQ(s.messageEdit()->textCursor().position(), 11);
}

TEST_F(ClientsSectionTest, AFieldAddedToTheDefaultsIsTheFifthAndStoredAfterTheSave) {
    // An empty list is treated like a missing one, hence the four default fields.
    setClientsParams([](Json& p) { p["champsPersonnalises"] = Json::array(); });
    auto& s = show(new ClientsSection(*settings));
    ASSERT_EQ(s.champs().size(), 4u);
    auto* d = openEditor(s);
    ASSERT_TRUE(d);
    click(d->findChild<QPushButton*>("valider"));
    EXPECT_EQ(shown(d), "Le nom du champ est requis");
    d->labelField()->setText("Couleur");
    d->typeCombo()->setCurrentIndex(static_cast<int>(TypeChamp::liste));
    // setCurrentIndex() does not emit activated(), which Qt reserves for a choice by the user, so
    // the test emits it itself.
    emit d->typeCombo()->activated(static_cast<int>(TypeChamp::liste));
    // The second entry equals the first once trimmed and the third is empty, so two options
    // remain.
    for (const char* o : {"Rouge", " Rouge ", "", "Bleu"}) {
        d->optionField()->setText(o);
        QTest::keyClick(d->optionField(), Qt::Key_Return);
    }
    EXPECT_EQ(d->options(), (std::vector<std::string>{"Rouge", "Bleu"}));
    EXPECT_TRUE(d->isVisible()) << "Enter in the option field does not submit";
    d->ordreSlider()->setValue(1);  // shares the position of "Email"
    d->labelField()->setFocus();
    QTest::keyClick(d->labelField(), Qt::Key_Return);  // the dialog's main button
    settle();
    EXPECT_EQ(shown(&s), "Champ ajouté avec succès");

    const Json champs = storedChamps();
    ASSERT_EQ(champs.size(), 5u);
    EXPECT_EQ(champs[4]["id"], "champ_000001");
    EXPECT_EQ(champs[4]["options"], Json::array({"Rouge", "Bleu"}));
    EXPECT_EQ(champs[4]["ordre"], 1);
    auto* row = s.findChild<QWidget*>("champ_row_4");
    ASSERT_TRUE(row);
    // The stored order counts from 0 and the displayed position from 1, so order 1 reads "Position
    // 2".
    EXPECT_EQ(row->findChild<QLabel*>("details")->text(), "Liste de choix • Position 2 • Largeur complète");
}

TEST_F(ClientsSectionTest, EditingKeepsTheDefaultValueAndAnUnreadableFieldIsWrittenBackUnchanged) {
    Json typeClient = champJson("type_client", "Type de client");
    typeClient["type"] = "liste";
    typeClient["valeurDefaut"] = "Personne";
    typeClient["options"] = Json::array({"Personne", "Société"});
    // The creation date cannot be parsed, which makes the whole definition unreadable to the
    // section.
    const Json broken = Json{{"id", "champ_000009"}, {"label", "Ancien"}, {"createdAt", "pas une date"}};
    setClientsParams([&](Json& p) { p["champsPersonnalises"] = Json::array({typeClient, broken}); });
    auto& s = show(new ClientsSection(*settings));
    ASSERT_EQ(s.champs().size(), 2u);
    EXPECT_FALSE(s.findChild<QWidget*>("champ_row_1")) << "the unreadable field stays out of the editor";

    auto* d = openEditor(s, 0);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->options(), (std::vector<std::string>{"Personne", "Société"}));
    d->actifBox()->setChecked(false);
    click(d->findChild<QPushButton*>("valider"));
    EXPECT_EQ(shown(&s), "Champ modifié avec succès");
    Json champs = storedChamps();
    ASSERT_EQ(champs.size(), 2u);
    EXPECT_EQ(champs[0]["valeurDefaut"], "Personne");
    EXPECT_EQ(champs[0]["options"], Json::array({"Personne", "Société"})) << "unchanged options stay";
    EXPECT_EQ(champs[0]["actif"], false);
    // Saving the edited neighbour must leave the raw entry identical, down to its bad date.
    EXPECT_EQ(champs[1], broken);
    EXPECT_TRUE(s.findChild<QWidget*>("champ_row_0")->findChild<QLabel*>("badgeInactif"));

    // Changing the type away from a list must clear the options rather than leave them behind.
    d = openEditor(s, 0);
    d->typeCombo()->setCurrentIndex(static_cast<int>(TypeChamp::texte));
    emit d->typeCombo()->activated(static_cast<int>(TypeChamp::texte));
    d->actifBox()->setChecked(true);
    click(d->findChild<QPushButton*>("valider"));
    champs = storedChamps();
    EXPECT_TRUE(champs[0]["options"].is_null()) << "another type stores no options";
    EXPECT_EQ(champs[0]["actif"], true);

    d = openEditor(s);
    d->labelField()->setText("Nouveau");
    click(d->findChild<QPushButton*>("valider"));
    // The unreadable entry still holds number 9, so the new field gets 10. It is stored third,
    // after the two existing entries.
    EXPECT_EQ(storedChamps()[2]["id"], "champ_000010");
}

}  // namespace
}  // namespace tavrin::parametres
