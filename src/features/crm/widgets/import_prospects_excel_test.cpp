/*
 * Exercises the Excel import dialog from real files to stored records. The tests write a workbook
 * in the fixture's directory, open the dialog on it and wait for the worker, then check the parsed
 * list, the widgets and the error text; several go on to import and count what the store holds.
 * Since reading and storing both finish later, a wait has to stand between starting either one and
 * checking its result.
 */
#include "features/crm/widgets/import_prospects_excel.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <fstream>
#include <optional>
#include <set>

#include "core/database/isar_models/crm/prospect_isar.h"
#include "features/crm/screens/crm_screens_test_support.h"
#include "features/crm/services/crm_lan_test_fixture.h"
#include "features/crm/services/prospect_import.h"
#include "features/crm/services/prospect_service.h"
#include "platform/spreadsheet.h"
#include "platform/sqlite.h"

namespace tavrin::crm::import_prospects_testing {
namespace {

using namespace tavrin::testing::crm_screens;
using Row = std::vector<xlsx::Cell>;

xlsx::SheetToWrite importTestSheet(const std::string& name, std::vector<Row> rows) {
    std::vector<Row> all{{std::string("Prénom*"), std::string("Nom*")}};
    for (auto& r : rows) all.push_back(std::move(r));
    return xlsx::SheetToWrite{.name = name, .rows = std::move(all)};
}

// Fills only the first four columns; the cells after them do not exist, which is how the tests
// reach the importer's defaults.
Row importTestPerson(const std::string& prenom, const std::string& nom) {
    return {prenom, nom, std::string("Sahel SARL"), std::string(prenom + "@sahel.sn")};
}

class ProspectImport : public CrmProspectsTest {
protected:
    QString write(const std::string& file, const std::vector<xlsx::SheetToWrite>& sheets) {
        const auto path = dir.file(file);
        xlsx::writeFile(path, sheets);
        return QString::fromStdString(path.string());
    }
    // Returns once the read has finished, with either a list or an error. The dialog has a parent
    // so that the success message has somewhere to appear, yet the unique_ptr owns it: deleted
    // first, it leaves its parent's children and is not deleted twice.
    std::unique_ptr<ImportProspectsExcel> openWith(const QString& path, ProspectService* s = nullptr) {
        auto d = std::make_unique<ImportProspectsExcel>(s ? *s : *prospects, pile->top());
        d->show();
        d->parseFile(path);
        crmWait();
        return d;
    }
};

TEST_F(ProspectImport, RowsOfEverySheetFirstSheetFirst) {
    // Counting cells from 0, 4 is the telephone, 5 the status, 7 the address, 11 the estimated
    // value, 12 the score and 13 the notes. Of the five rows, the one without a family name and
    // the blank one drop out without refusing the file, which leaves Awa, Moussa and Fatou in that
    // order.
    const QString path = write(
        "deux.xlsx",
        {importTestSheet("Un", {importTestPerson("Awa", "Diallo"),
                                {std::string("Sans"), std::string("")},  // no family name: dropped
                                {std::string("  "), std::monostate{}, std::string(" ")},  // blank: skipped
                                {std::string("Moussa"), std::string("Ba"), std::monostate{}, std::monostate{},
                                 690123456.0, std::string("TIÈDE"), std::monostate{}, std::string("  "),
                                 std::monostate{}, std::monostate{}, std::monostate{}, 1500.5, 80.0}}),
         importTestSheet("Deux", {{std::string("Fatou"), std::string("Sow"), std::string(""), std::string(""),
                                   std::string(""), std::string("warm"), std::string("Salon"), std::monostate{},
                                   std::monostate{}, std::monostate{}, std::monostate{}, std::string("1 500"),
                                   std::string("80"), std::string("Rappeler")}})});
    auto d = openWith(path);
    ASSERT_TRUE(d->prospectsRead()) << d->errorText().toStdString();
    const auto& lus = *d->prospectsRead();
    ASSERT_EQ(lus.size(), 3u);
    EXPECT_EQ(lus[0].prenom, "Awa");
    // Awa's row stops after the fourth cell, so status and source take their defaults and the
    // address stays unset, unlike the empty text Moussa gets from a cell of blanks.
    EXPECT_EQ(lus[0].statut, ProspectStatut::froid);
    EXPECT_EQ(lus[0].source, "Web");
    EXPECT_FALSE(lus[0].adresse);
    EXPECT_EQ(lus[1].telephone, "690123456") << "a numeric telephone has no .0";
    EXPECT_EQ(lus[1].statut, ProspectStatut::tiede);
    EXPECT_DOUBLE_EQ(lus[1].valeurEstimee, 1500.5);
    EXPECT_EQ(lus[1].noteQualification, 80);
    EXPECT_EQ(lus[1].adresse, "") << "a cell of blanks reads as an empty text";
    EXPECT_EQ(lus[2].prenom, "Fatou");
    // "warm" is no status the import knows, so it falls back to froid instead of refusing the row.
    EXPECT_EQ(lus[2].statut, ProspectStatut::froid);
    EXPECT_DOUBLE_EQ(lus[2].valeurEstimee, 1500) << "a value typed the French way, in a text cell";
    EXPECT_EQ(lus[2].noteQualification, 80);
    EXPECT_EQ(lus[2].notes, "Rappeler");
    EXPECT_EQ(d->findChild<QLabel*>("importFileName")->text(), "deux.xlsx");
}

TEST_F(ProspectImport, ValuesTypedTheFrenchWayAndRefusalsByLine) {
    // The estimated value and the score of text cells as people type them;
    // a refused one keeps the file out, said with its line.
    struct Cas {
        const char* valeur;
        // Without a number the file is expected to be refused, and refus is then a piece of the
        // reason given.
        std::optional<double> lu;
        const char* refus;
    };
    // A space groups thousands and a comma marks decimals, so "1 250,50" is 1250.5. A point before
    // three digits could mean either, 132 or 132000 for "132.000", and is refused rather than
    // guessed. An empty cell is simply 0.
    for (const Cas& c : {Cas{"1 500 000", 1500000.0, ""}, Cas{"1 250,50", 1250.5, ""}, Cas{"2,5", 2.5, ""},
                         Cas{"", 0.0, ""}, Cas{"1 250.000", std::nullopt, "est ambigu"},
                         Cas{"132.000", std::nullopt, "est ambigu"}, Cas{"-3", std::nullopt, "négatif"},
                         Cas{"abc", std::nullopt, "Nombre invalide"}}) {
        Row r = importTestPerson("Awa", "Diallo");
        // Extends the row to cells 0 to 12, the new ones blank, so that positions 11 and 12 exist
        // before they are assigned.
        r.resize(13, std::monostate{});
        r[11] = std::string(c.valeur);
        r[12] = std::string("75");
        auto d = openWith(write("valeur.xlsx", {importTestSheet("Un", {r})}));
        if (c.lu) {
            ASSERT_TRUE(d->prospectsRead()) << c.valeur << ": " << d->errorText().toStdString();
            EXPECT_DOUBLE_EQ(d->prospectsRead()->front().valeurEstimee, *c.lu) << c.valeur;
            EXPECT_EQ(d->prospectsRead()->front().noteQualification, 75);
        } else {
            EXPECT_FALSE(d->prospectsRead()) << c.valeur;
            const std::string dit = d->errorText().toStdString();
            // rfind from position 0 that returns 0 means the text starts with this prefix: line,
            // column and the value as typed.
            EXPECT_EQ(dit.rfind(std::string("Ligne 2 : Valeur estimée « ") + c.valeur + " » : ", 0), 0u) << dit;
            EXPECT_NE(dit.find(c.refus), std::string::npos) << dit;
            EXPECT_EQ(d->findChild<QLabel*>("importError")->text().toStdString(), dit) << "said whole";
        }
    }
    // The estimated value stays blank here, so the refusal can come only from the score.
    Row r = importTestPerson("Awa", "Diallo");
    r.resize(13, std::monostate{});
    r[12] = std::string("80.5");
    auto d = openWith(write("score.xlsx", {importTestSheet("Un", {r})}));
    EXPECT_FALSE(d->prospectsRead()) << "a score is whole: 80.5 is no 0";
    EXPECT_NE(d->errorText().toStdString().find("Ligne 2 : Score « 80.5 » : Nombre entier attendu"), std::string::npos)
        << d->errorText().toStdString();
}

// Needs no fixture, as the function works on the cell's text alone. Case and accents make no
// difference, and an unknown word, an empty text or a missing cell gives froid.
TEST(ProspectImportStatus, Words) {
    struct Case {
        std::optional<std::string> cell;
        ProspectStatut statut;
    };
    for (const Case& c : std::vector<Case>{{"Chaud", ProspectStatut::chaud},
                                           {"TIÈDE", ProspectStatut::tiede},
                                           {"tiede", ProspectStatut::tiede},
                                           {"Qualifié", ProspectStatut::qualifie},
                                           {"QUALIFIE", ProspectStatut::qualifie},
                                           {"Froid", ProspectStatut::froid},
                                           {"froide", ProspectStatut::froid},
                                           {"warm", ProspectStatut::froid},
                                           {"", ProspectStatut::froid},
                                           {std::nullopt, ProspectStatut::froid}})
        EXPECT_EQ(prospectImportStatut(c.cell), c.statut) << c.cell.value_or("(none)");
}

TEST_F(ProspectImport, TwelveRowsPreviewFiveThenImportInOneCall) {
    std::vector<Row> rows;
    for (int i = 0; i < 12; ++i) rows.push_back(importTestPerson("P" + std::to_string(i), "N" + std::to_string(i)));
    auto d = openWith(write("douze.xlsx", {importTestSheet("Feuille", rows)}));
    EXPECT_EQ(d->findChild<QLabel*>("importPreviewCount")->text(), "12 prospect(s) trouvé(s)");
    EXPECT_EQ(d->findChildren<QLabel*>("importPreviewLine").size(), 5);
    EXPECT_EQ(d->findChildren<QLabel*>("importPreviewLine")[0]->text(), QStringLiteral("👤 P0 N0 - Sahel SARL"));
    EXPECT_EQ(d->findChild<QLabel*>("importPreviewMore")->text(), "Et 7 autre(s)...");
    // Clicks the real button, so its enabled state and its connection are tested along with the
    // import.
    QTest::mouseClick(d->findChild<QPushButton*>("importConfirm"), Qt::LeftButton);
    crmWait();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(message(), "12 prospect(s) importé(s) avec succès");
    // The store and the service's list in memory are filled by separate steps, so both are
    // counted.
    EXPECT_EQ(service->getProspects().size(), 12u);
    EXPECT_EQ(prospects->prospects().size(), 12u);
}

// The identifiers are made in a tight loop, where ones drawn from the clock alone could repeat.
// The set drops duplicates, so it reaches 2000 only if all differ, and the stored count then shows
// that no record replaced another.
TEST_F(ProspectImport, ManyRowsGetDistinctIdentifiers) {
    std::vector<Row> rows;
    for (int i = 0; i < 2000; ++i) rows.push_back(importTestPerson("P" + std::to_string(i), "N"));
    auto d = openWith(write("deux_mille.xlsx", {importTestSheet("Feuille", rows)}));
    ASSERT_TRUE(d->prospectsRead());
    std::set<std::string> ids;
    for (const auto& p : *d->prospectsRead()) ids.insert(p.id);
    EXPECT_EQ(ids.size(), 2000u);
    d->importProspects();
    crmWait();
    EXPECT_EQ(service->countProspects(), 2000);
}

TEST_F(ProspectImport, UnreadableFilesAndAHeaderAlone) {
    // A sheet with nothing under its header is readable, so it gives the "no valid prospect"
    // message rather than a reading error.
    auto d = openWith(write("entete.xlsx", {importTestSheet("Vide", {})}));
    EXPECT_EQ(d->errorText(), "Aucun prospect valide trouvé dans le fichier. Vérifiez le format.");
    EXPECT_FALSE(d->findChild<QPushButton*>("importConfirm")->isEnabled());
    for (const char* name : {"liste.csv", "ancien.xls"}) {
        const auto path = dir.file(name);
        // Both names receive plain comma-separated text, which the workbook reader rejects
        // whatever the extension.
        std::ofstream(path) << "Prénom,Nom\nAwa,Diallo\n";
        auto e = openWith(QString::fromStdString(path.string()));
        EXPECT_TRUE(e->errorText().startsWith("Erreur lors de la lecture du fichier: ")) << e->errorText().toStdString();
        EXPECT_FALSE(e->prospectsRead());
    }
}

TEST_F(ProspectImport, AStoreFailureKeepsThePreviewForARetry) {
    auto d = openWith(write("un.xlsx", {importTestSheet("F", {importTestPerson("Awa", "Diallo")})}));
    const std::string table = quoteIdentifier(ProspectIsar::schema().name());
    // The trigger makes any insert into the prospects table fail inside SQLite, so the error takes
    // the same road as a real write failure.
    service->isar().withWriteConnection([&](SqliteConnection& c) {
        c.exec("CREATE TRIGGER importFail BEFORE INSERT ON " + table + " BEGIN SELECT RAISE(ABORT, 'disque plein'); END;");
    });
    d->importProspects();
    crmWait();
    EXPECT_TRUE(d->errorText().startsWith("Erreur lors de l'import: ")) << d->errorText().toStdString();
    // After the failure the preview is still there, the list in memory is untouched and the button
    // is usable; with the trigger gone, the same dialog stores the record without reading the file
    // again.
    EXPECT_TRUE(d->prospectsRead());
    EXPECT_TRUE(prospects->prospects().empty());
    EXPECT_TRUE(d->findChild<QPushButton*>("importConfirm")->isEnabled());
    service->isar().withWriteConnection([&](SqliteConnection& c) { c.exec("DROP TRIGGER importFail;"); });
    d->importProspects();
    crmWait();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(service->getProspects().size(), 1u);
}

TEST_F(ProspectImport, FromAClientMachineTheServerStoresThem) {
    tavrin::testing::crm_lan::CrmServeur serveur;
    tavrin::testing::crm_lan::CrmPosteClient poste(serveur);
    ASSERT_TRUE(poste.connected);
    // This service works on the client's database with the fixture's signed-in user. The dialog
    // declared after it is destroyed first, which matters because it keeps a reference to the
    // service.
    ProspectService distant({.database = &poste.db, .currentUser = [this] { return users->signedInUser(); }});
    auto d = openWith(write("lan.xlsx", {importTestSheet("F", {importTestPerson("Awa", "Diallo"),
                                                               importTestPerson("Moussa", "Ba")})}),
                      &distant);
    d->importProspects();
    crmWait();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    // Counted in the server's own database, which shows that the batch crossed over instead of
    // staying on the client.
    EXPECT_EQ(serveur.db.getProspects().size(), 2u);
}

}  // namespace
}  // namespace tavrin::crm::import_prospects_testing
