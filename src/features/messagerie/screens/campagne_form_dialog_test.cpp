/*
 * Exercises the campaign form dialog as a user would, finding its widgets by object name, clicking
 * or typing, then reading the visible text and the campaign held in result(). A shared fixture
 * supplies the same group, three clients and fixed clock to the dialog tests, so counts, ids and
 * dates can be compared exactly. The tests cover the opening mode, manual selection with filters,
 * placeholder insertion, saving and file import. The token colouring is checked separately, first
 * as plain runs of text and then as formats in a real document. Renaming a widget in the dialog
 * breaks these lookups, since findChild then returns null.
 */
#include "features/messagerie/screens/campagne_form_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>

#include "core/widgets/message_bar.h"
#include "platform/csv.h"
#include "temp_dir.h"

namespace tavrin::testing {
namespace {

using messagerie::Campagne;
using messagerie::CampagneFormDialog;
using messagerie::ColoredTextEditingController;
using Mode = CampagneFormDialog::Mode;

// Builds a client whose optional data sits in nested maps: the city under "adresses" then
// "maison", the phone under "telephones" then "mobile". An empty city or phone leaves its key out
// altogether instead of storing an empty string, so Gamma in the fixture has no address at all.
clients::Client formClient(std::string id, std::string nom, std::string groupe, std::string ville = {},
                           std::string tel = {}) {
    clients::Client c;
    c.id = std::move(id);
    c.nom = std::move(nom);
    c.groupeId = std::move(groupe);
    if (!ville.empty())
        c.champsPersonnalises.set("adresses",
                                  clients::MapChamps{{"maison", clients::MapChamps{{"ville", ville}, {"pays", "Congo"}}}});
    if (!tel.empty()) c.champsPersonnalises.set("telephones", clients::MapChamps{{"mobile", tel}});
    return c;
}

// Holds no state between tests; each call to input() builds fresh lists, so a dialog cannot affect
// the next one.
class CampagneFormTest : public ::testing::Test {
protected:
    // Alpha and Beta belong to g1, the one group listed. Gamma points to g2, which is not listed,
    // so "everyone" gives 3 recipients and the group gives 2. The clock is a constant, which makes
    // the new id and updatedAt predictable.
    CampagneFormDialog::Input input(std::optional<Campagne> c = std::nullopt, bool import = true) {
        return {.campagne = std::move(c),
                .groupes = {clients::Groupe{.id = "g1", .nom = "Fidèles"}},
                .clients = {formClient("c1", "Alpha", "g1", "POINTE-NOIRE", "06 111-22"),
                            formClient("c2", "Beta", "g1", "Brazzaville"), formClient("c3", "Gamma", "g2")},
                .peutImporter = import,
                .now = [] { return DateTime::utc(2026, 5, 4, 8, 0, 0); }};
    }
    // Callers compare the end of this text, so whatever precedes the count in the label is free to
    // change.
    static QString summary(CampagneFormDialog& d) { return d.findChild<QLabel*>("summary")->text(); }
    // Fills the three fields that saving requires and leaves the recipients alone, so a test that
    // then saves is deciding on recipients alone.
    static void fill(CampagneFormDialog& d) {
        d.findChild<QLineEdit*>("nomController")->setText("Soldes");
        d.findChild<QLineEdit*>("objetController")->setText("Promo");
        d.findChild<QPlainTextEdit*>("messageController")->setPlainText("Bonjour {{nom}}");
    }
};

// The opening mode is derived from the campaign: a group id gives groupe, neither group nor
// clients gives tous, a client list gives manuel. A new campaign starts in groupe with nothing
// chosen, hence 0 recipients and not 3.
TEST_F(CampagneFormTest, OpeningModesFollowTheEditedCampaign) {
    CampagneFormDialog fresh(input());
    EXPECT_EQ(fresh.findChild<QLabel*>("dialogTitle")->text(), "Nouvelle campagne");
    EXPECT_EQ(fresh.mode(), Mode::groupe);
    EXPECT_FALSE(fresh.groupeChoisi());
    EXPECT_TRUE(summary(fresh).endsWith("0 destinataire(s) sélectionné(s)"));
    EXPECT_TRUE(fresh.findChild<QToolButton*>("mode_groupe")->isChecked());

    Campagne c{.id = "camp_x", .nom = "N", .objet = "O", .message = "M", .groupeId = "g1"};
    CampagneFormDialog group(input(c));
    EXPECT_EQ(group.findChild<QLabel*>("dialogTitle")->text(), "Modifier la campagne");
    EXPECT_EQ(group.mode(), Mode::groupe);
    EXPECT_EQ(group.findChild<QComboBox*>("groupeDropdown")->currentText(), "Fidèles  ·  2 client(s)");
    EXPECT_TRUE(summary(group).endsWith("2 destinataire(s) sélectionné(s)"));

    // The campaign refers to a group that has been removed. The dropdown says so, but the id stays
    // chosen, so opening the form does not silently turn the campaign into one without a group.
    c.groupeId = "g-parti";
    CampagneFormDialog gone(input(c));
    EXPECT_EQ(gone.findChild<QComboBox*>("groupeDropdown")->currentText(), "Inconnu");
    EXPECT_EQ(gone.groupeChoisi(), "g-parti");

    c.groupeId.reset();
    EXPECT_EQ(CampagneFormDialog(input(c)).mode(), Mode::tous);
    c.clientIds = {"c2"};
    CampagneFormDialog manual(input(c));
    EXPECT_EQ(manual.mode(), Mode::manuel);
    auto* list = manual.findChild<QListView*>("clientList");
    // Row 1 is Beta, the second client of the fixture and the "c2" of the campaign; row 0 is Alpha
    // and must stay unchecked.
    EXPECT_EQ(list->model()->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(list->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);

    // Without the import right the button is not created at all, so the lookup gives null; a
    // hidden button would still be found and fail here.
    EXPECT_FALSE(CampagneFormDialog(input(std::nullopt, false)).findChild<QToolButton*>("mode_import"));
}

// Follows one dialog through several mode changes, because what matters is what each change keeps
// or drops. Filtering hides rows without unchecking them, whereas leaving the manual mode empties
// the selection.
TEST_F(CampagneFormTest, ModesSelectionAndFilters) {
    CampagneFormDialog d(input());
    d.findChild<QToolButton*>("mode_manuel")->click();
    auto* model = d.findChild<QListView*>("clientList")->model();
    // Writing the check role through the model does what a click on a row's box does, without
    // needing the list on screen.
    for (int row = 0; row < 3; ++row) model->setData(model->index(row, 0), Qt::Checked, Qt::CheckStateRole);
    EXPECT_TRUE(summary(d).endsWith("3 destinataire(s) sélectionné(s)"));
    EXPECT_EQ(model->index(0, 0).data().toString(), "Alpha\n06 111-22");

    // A city typed in lower case finds capitals anywhere in the name; the
    // client without an address never passes; the selection stays.
    d.findChild<QLineEdit*>("villeFilter")->setText("noire");
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(d.findChild<QLabel*>("filterCount")->text(), "1 client(s)");
    EXPECT_TRUE(summary(d).endsWith("3 destinataire(s) sélectionné(s)"));
    d.findChild<QLineEdit*>("villeFilter")->setText("zzz");
    EXPECT_EQ(model->rowCount(), 0);
    // The dialog has not been shown, so isVisible() would be false for every child. isVisibleTo
    // asks whether the label would appear if the dialog did.
    EXPECT_EQ(d.findChild<QLabel*>("aucunClient")->isVisibleTo(&d), true);
    d.findChild<QLineEdit*>("paysFilter")->setText("con");
    // One click must empty both fields as well as bring the three rows back; a filter left in a
    // field would no longer match the list.
    d.findChild<QPushButton*>("clearFilters")->click();
    EXPECT_EQ(model->rowCount(), 3);
    EXPECT_EQ(d.findChild<QLineEdit*>("villeFilter")->text(), "");
    EXPECT_EQ(d.findChild<QLineEdit*>("paysFilter")->text(), "");

    d.findChild<QToolButton*>("mode_groupe")->click();
    EXPECT_TRUE(d.selection().empty());
    d.findChild<QToolButton*>("mode_manuel")->click();
    // Going back to the manual mode starts from nothing: the three boxes checked earlier are not
    // restored.
    EXPECT_EQ(model->index(0, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);

    // "Tous" forgets group, selection and filters; a save stores none of them.
    model->setData(model->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    d.findChild<QToolButton*>("mode_groupe")->click();
    // Index 0 is the single group g1. Together with the box checked above, it gives "Tous" both a
    // group and a selection to forget.
    d.findChild<QComboBox*>("groupeDropdown")->setCurrentIndex(0);
    d.findChild<QToolButton*>("mode_tous")->click();
    EXPECT_TRUE(summary(d).endsWith("3 destinataire(s) sélectionné(s)"));
    fill(d);
    d.enregistrer();
    // An assertion that stops the test, because the next lines dereference the optional result.
    ASSERT_TRUE(d.result());
    EXPECT_FALSE(d.result()->groupeId);
    EXPECT_TRUE(d.result()->clientIds.empty());
}

// A chip inserts its token at one of three places: at the end while the caret has not been placed,
// at the caret, or over the selected text. The dialog is really shown here because focus is part
// of what is tested.
TEST_F(CampagneFormTest, PlaceholderChipsInsertAtTheCaretOrOverTheSelection) {
    CampagneFormDialog d(input());
    d.show();
    auto* message = d.findChild<QPlainTextEdit*>("messageController");
    message->setPlainText("Bonjour !");
    d.findChild<QPushButton*>("chip_nom")->click();
    EXPECT_EQ(message->toPlainText(), "Bonjour !{{nom}}") << "never placed: at the end";

    message->setFocus();
    // Lets the focus change reach the field before the caret is moved.
    QApplication::processEvents();
    message->setPlainText("Bonjour !");
    QTextCursor c = message->textCursor();
    // "Bonjour " is 8 characters, so position 8 lies just before the exclamation mark.
    c.setPosition(8);
    message->setTextCursor(c);
    d.findChild<QPushButton*>("chip_prenom")->click();
    EXPECT_EQ(message->toPlainText(), "Bonjour {{prenom}}!");
    // The caret must land after the inserted token so that typing goes on from there: 8 plus the
    // 10 characters of {{prenom}} makes 18.
    EXPECT_EQ(message->textCursor().position(), 18);
    EXPECT_FALSE(message->textCursor().hasSelection());

    c.setPosition(0);
    // The first setPosition moves the anchor too; this one leaves it at 0, so characters 0 to 7,
    // the word "Bonjour", are selected. The space after it is outside the selection and survives.
    c.setPosition(7, QTextCursor::KeepAnchor);
    message->setTextCursor(c);
    d.findChild<QPushButton*>("chip_ville")->click();
    EXPECT_EQ(message->toPlainText(), "{{ville}} {{prenom}}!");
}

// Each case gives a text and the runs it must be cut into. The edge cases are an empty text, which
// still yields one empty run, an empty key and a missing closing pair, which stay plain, and two
// touching tokens, which must not merge.
TEST(ColoredTextEditingController, HighlightsTokensOnlyWithAKeyAndBothClosingBraces) {
    using Run = ColoredTextEditingController::Run;
    struct Case {
        const char* text;
        std::vector<Run> runs;
    };
    for (const Case& k : std::vector<Case>{
             {"", {{"", false}}},
             {"Bonjour {{nom}} de {{inconnu}}!",
              {{"Bonjour ", false}, {"{{nom}}", true}, {" de ", false}, {"{{inconnu}}", true}, {"!", false}}},
             {"vide {{}} ici", {{"vide {{}} ici", false}}},
             {"ouvert {{nom", {{"ouvert {{nom", false}}},
             {"{{a}}{{b}}", {{"{{a}}", true}, {"{{b}}", true}}},
         }) {
        SCOPED_TRACE(k.text);
        const auto runs = ColoredTextEditingController::runs(QString::fromUtf8(k.text));
        EXPECT_EQ(runs, k.runs);
        // Joining the runs back must give the input, which catches a character lost or doubled at
        // a cut.
        QString joined;
        for (const auto& r : runs) joined += r.text;
        EXPECT_EQ(joined, QString::fromUtf8(k.text)) << "the characters stay the text's own";
    }
    // The field shows the same in colour.
    QPlainTextEdit edit;
    ColoredTextEditingController highlighter(CampagneFormDialog::parametres(), edit.document());
    edit.setPlainText("a {{x}} b");
    // The document keeps a format range just for the coloured part. In "a {{x}} b" the token
    // starts at index 2 and is 5 characters long, and the plain text on either side adds no range.
    const auto formats = edit.document()->firstBlock().layout()->formats();
    ASSERT_EQ(formats.size(), 1);
    EXPECT_EQ(formats[0].start, 2);
    EXPECT_EQ(formats[0].length, 5);
    EXPECT_EQ(formats[0].format.foreground().color().rgba(), ColoredTextEditingController::kTokenColor);
    EXPECT_EQ(formats[0].format.fontWeight(), QFont::Bold);
}

// Covers saving in three stages: missing fields are refused, then a missing recipient, then a
// complete form is accepted. The last part edits an existing campaign and checks that the fields
// the form does not show come through unchanged.
TEST_F(CampagneFormTest, SaveValidatesKeepsTheEditedFieldsAndRefusesNoRecipient) {
    CampagneFormDialog empty(input());
    empty.enregistrer();
    EXPECT_FALSE(empty.result());
    for (const char* name : {"nomError", "objetError", "messageError"}) {
        auto* label = empty.findChild<QLabel*>(name);
        EXPECT_TRUE(label->isVisibleTo(&empty)) << name;
        EXPECT_EQ(label->text(), "Requis");
    }

    fill(empty);
    empty.enregistrer();
    EXPECT_FALSE(empty.result()) << "a group mode without a group would reach everyone";
    EXPECT_EQ(MessageBar::of(&empty)->text(), "Sélectionnez au moins un destinataire");
    empty.findChild<QComboBox*>("groupeDropdown")->setCurrentIndex(0);
    empty.enregistrer();
    ASSERT_TRUE(empty.result());
    // The id is the prefix, the clock's milliseconds and a further part after the second
    // underscore. That last part is not compared, as the test does not know it.
    EXPECT_TRUE(empty.result()->id.starts_with("camp_" + std::to_string(DateTime::utc(2026, 5, 4, 8, 0, 0).millisecondsSinceEpoch()) + "_"));
    EXPECT_EQ(empty.result()->statut, messagerie::StatutCampagne::brouillon);
    EXPECT_EQ(empty.result()->groupeId, "g1");
    EXPECT_EQ(empty.result()->message, "Bonjour {{nom}}");

    // The values are chosen to differ from those of a new draft, so a field reset by the form
    // would show. The clients are listed as c3 then c1, the reverse of the fixture's order, to
    // catch a list rebuilt from the rows.
    const Campagne sent{.id = "camp_1",
                        .nom = "Ancienne",
                        .objet = "O",
                        .message = "M",
                        .canal = messagerie::CanalDiffusion::sms,
                        .statut = messagerie::StatutCampagne::envoyee,
                        .clientIds = {"c3", "c1"},
                        .envoyesCount = 4,
                        .erreursCount = 1,
                        .dateEnvoi = DateTime::utc(2026, 2, 1, 0, 0, 0),
                        .dateProgrammee = DateTime::utc(2026, 2, 2, 0, 0, 0),
                        .createdAt = DateTime::utc(2026, 1, 1, 0, 0, 0),
                        .updatedAt = DateTime::utc(2026, 2, 1, 0, 0, 0)};
    CampagneFormDialog edited(input(sent));
    edited.findChild<QLineEdit*>("nomController")->setText("Nouvelle");
    edited.enregistrer();
    ASSERT_TRUE(edited.result());
    const Campagne& r = *edited.result();
    EXPECT_EQ(r.id, "camp_1");
    EXPECT_EQ(r.nom, "Nouvelle");
    EXPECT_EQ(r.canal, messagerie::CanalDiffusion::sms);
    EXPECT_EQ(r.statut, messagerie::StatutCampagne::envoyee);
    EXPECT_EQ(r.envoyesCount, 4);
    EXPECT_EQ(r.erreursCount, 1);
    EXPECT_EQ(r.clientIds, (std::vector<std::string>{"c3", "c1"}));
    EXPECT_EQ(r.dateEnvoi, sent.dateEnvoi);
    EXPECT_EQ(r.dateProgrammee, sent.dateProgrammee);
    EXPECT_EQ(r.createdAt, sent.createdAt);
    // updatedAt takes the fixture's clock while createdAt keeps its stored date.
    EXPECT_EQ(r.updatedAt, DateTime::utc(2026, 5, 4, 8, 0, 0));
}

// Imported rows are contacts, but a campaign stores client ids. A contact counts as a recipient
// when its phone matches a known client, and the others are listed without being counted.
TEST_F(CampagneFormTest, ImportedContactsReachTheCampaignAsTheirMatchedClients) {
    TempDir dir;
    const auto csvPath = dir.file("contacts.csv");
    // 0611122 is Alpha's "06 111-22" without the space and dash, so the match must ignore such
    // separators. 099 belongs to nobody in the fixture.
    csv::writeFileBytes(csvPath, "Telephone;Nom\n0611122;Ali\n099;Inconnu\n");
    const auto jsonPath = dir.file("contacts.json");
    csv::writeFileBytes(jsonPath, R"([{"nom":"X","telephone":"099"}])");
    std::optional<std::filesystem::path> next = csvPath;
    auto in = input();
    // The picker reads `next` by reference at each click, so the test changes the chosen file by
    // assigning to it. `next` is declared before the dialog and so outlives it.
    in.pickFile = [&] { return next; };
    CampagneFormDialog d(std::move(in));
    d.findChild<QToolButton*>("mode_import")->click();
    fill(d);
    d.enregistrer();
    EXPECT_FALSE(d.result()) << "nothing imported yet";

    auto* button = d.findChild<QPushButton*>("importButton");
    EXPECT_EQ(button->text(), "Choisir un fichier");
    button->click();
    EXPECT_EQ(d.findChild<QLabel*>("importCount")->text(), "2 contact(s) importé(s)");
    auto* list = d.findChild<QListView*>("importList")->model();
    EXPECT_EQ(list->index(0, 0).data().toString(), "Ali\n0611122");
    EXPECT_EQ(list->index(1, 0).data().toString(), "Inconnu\nAucune fiche client");
    EXPECT_TRUE(summary(d).endsWith("1 destinataire(s) sélectionné(s)"));
    EXPECT_EQ(button->text(), "Modifier le fichier");

    // A file with no known client and an unreadable one: the list stays.
    next = dir.file("absent.csv");
    button->click();
    EXPECT_EQ(MessageBar::of(&d)->text(), "Impossible de lire le fichier");
    EXPECT_EQ(d.contactsImportes().size(), 2u);
    // An empty optional stands for a file picker closed without a choice.
    next.reset();
    button->click();
    EXPECT_EQ(d.contactsImportes().size(), 2u) << "nothing chosen, nothing changes";

    d.enregistrer();
    ASSERT_TRUE(d.result());
    EXPECT_EQ(d.result()->clientIds, (std::vector<std::string>{"c1"}));
    EXPECT_FALSE(d.result()->groupeId);

    next = jsonPath;
    CampagneFormDialog other(input());
    // Loading succeeds although its one contact matches no client: reading the file and finding
    // recipients are separate results. This dialog has no picker and is given the path directly.
    EXPECT_TRUE(other.importerFichier(jsonPath));
    other.setMode(Mode::import);
    EXPECT_TRUE(summary(other).endsWith("0 destinataire(s) sélectionné(s)"));
}

// Pictures for a look by eye, written only when TAVRIN_SHOTS_DIR names a folder.
TEST_F(CampagneFormTest, Screenshot) {
    // An unset variable and an empty one both read as an empty string, and either skips the test.
    const QString folder = qEnvironmentVariable("TAVRIN_SHOTS_DIR");
    if (folder.isEmpty()) GTEST_SKIP();
    CampagneFormDialog d(input());
    fill(d);
    // Replaces the text set by fill() with one that shows known tokens, an unknown one and an
    // empty pair of braces side by side.
    d.findChild<QPlainTextEdit*>("messageController")->setPlainText("Bonjour {{nom}} de {{ville}}, {{inconnu}} {{}}");
    d.findChild<QToolButton*>("mode_manuel")->click();
    auto* model = d.findChild<QListView*>("clientList")->model();
    model->setData(model->index(0, 0), Qt::Checked, Qt::CheckStateRole);
    d.resize(700, 700);
    d.show();
    // Layout and painting wait in the event queue after show(); they must run before the picture
    // is taken.
    QApplication::processEvents();
    d.grab().save(QDir(folder).filePath("campagne_form.png"));
}

}  // namespace
}  // namespace tavrin::testing
