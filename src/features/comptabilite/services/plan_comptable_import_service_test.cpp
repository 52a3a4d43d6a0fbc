// The chart of accounts in and out: the CSV export read back whole, the line
// rules of the import, spreadsheets from the shared writer, and the models
// applied on the server and refused from a client.
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comptabilite_fixture.h"
#include "core/database/isar_models/comptabilite/compte_isar.h"
#include "features/comptabilite/services/plan_comptable_import_service.h"
#include "platform/plugins/file_dialogs.h"
#include "platform/spreadsheet.h"
#include "platform/sqlite.h"

namespace tavrin::comptabilite {
namespace {

using testing::ComptaTest;

// Stand-in for the system's file dialogs: answers with the path the test chose.
class PciFileSelectorStandIn : public FileSelector {
public:
    // Both the open and the save dialog answer with this path, so a test can export and then
    // import the same file without touching it in between. Left empty, it plays a user who
    // cancels.
    std::optional<std::filesystem::path> chosen;
    // Overwritten by each openFile or saveFile call, so a test has to check it before it triggers
    // another dialog.
    FileDialogOptions lastOptions;
    std::optional<std::filesystem::path> openFile(const FileDialogOptions& o) override {
        lastOptions = o;
        return chosen;
    }
    std::vector<std::filesystem::path> openFiles(const FileDialogOptions&) override { return {}; }
    std::optional<std::filesystem::path> saveFile(const FileDialogOptions& o) override {
        lastOptions = o;
        return chosen;
    }
    std::optional<std::filesystem::path> directory(const FileDialogOptions&) override { return std::nullopt; }
};

// Gives every test a service wired to the base fixture's accounting service and database, with the
// file dialogs replaced. The tests therefore run the real path from picked file to stored
// accounts.
class PlanImportTest : public ComptaTest {
protected:
    // The base set-up comes first because the constructor call below dereferences compta and
    // service.
    void SetUp() override {
        ComptaTest::SetUp();
        import = std::make_unique<PlanComptableImportService>(*compta, *service, files);
    }
    // Binary mode keeps "\n" and "\r\n" as the test wrote them on any platform. The stream is a
    // temporary, so the file is flushed and closed at the end of that statement, before the path
    // is handed back.
    std::filesystem::path ecrire(const std::string& nom, const std::string& bytes) {
        const auto p = dir.file(nom);
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    // Goes through the dialog and a real file rather than importCsvBytes. It leaves files.chosen
    // on import.csv, which the next call truncates and reuses.
    Json importCsv(const std::string& text) {
        files.chosen = ecrire("import.csv", text);
        return import->importFromCsv();
    }
    static std::string lire(const std::filesystem::path& p) { return csv::readFileBytes(p); }
    // Counts over the whole event log, including what a test's own preparation recorded. Take a
    // count beforehand and compare the difference when earlier events of the same kind may exist.
    std::size_t evenements(const std::string& op) {
        std::size_t n = 0;
        for (const auto& e : events())
            if (e.collection == "comptes" && e.operation == op) ++n;
        return n;
    }

    // Declared before import because the service keeps a reference to it: members are destroyed in
    // reverse order, so the selector outlives the service.
    PciFileSelectorStandIn files;
    std::unique_ptr<PlanComptableImportService> import;
};

TEST_F(PlanImportTest, ExportIsWrittenExactlyAndReadsBackUnchanged) {
    // A fixed past instant, so an import that stamped createdAt with the current time would fail
    // the comparison further down.
    const DateTime hier = DateTime::local(2025, 1, 2, 8, 0);
    // The accounts are added out of number order to show that the export sorts them, and as text:
    // 401000 comes before 4111, which a numeric sort would put first.
    service->addCompte({.id = "c1", .numero = "512000", .libelle = "Banque", .classe = ClasseCompte::classe5_tresorerie,
                        .createdAt = hier, .updatedAt = hier});
    // The separator and the quotes in the label force a quoted field with doubled quotes. The
    // inactive flag has no column in the file, so the import must leave it alone.
    service->addCompte({.id = "c2", .numero = "4111", .libelle = "Clients; \"divers\"", .actif = false,
                        .createdAt = hier, .updatedAt = hier});
    service->addCompte({.id = "c3", .numero = "401000", .libelle = "=SOMME(A1)", .type = TypeCompte::titrage,
                        .compteParentId = "c9", .lettrable = true, .createdAt = hier, .updatedAt = hier});
    // A line break inside the label makes one record span two physical lines; splitting the file
    // on "\n" would break it.
    service->addCompte({.id = "c4", .numero = "622000", .libelle = "Ligne un\nligne deux",
                        .classe = ClasseCompte::classe6_charges, .createdAt = hier, .updatedAt = hier});

    files.chosen = dir.file("plan.csv");
    EXPECT_EQ(import->exportToCsv(), files.chosen);
    EXPECT_EQ(files.lastOptions.title, "Exporter le plan comptable");
    EXPECT_TRUE(files.lastOptions.suggestedName.starts_with("plan_comptable_"));
    EXPECT_EQ(lire(*files.chosen), "numero;libelle;type;lettrable\n"
                                   "401000;'=SOMME(A1);titrage;1\n"
                                   "4111;\"Clients; \"\"divers\"\"\";detail;0\n"
                                   "512000;Banque;detail;0\n"
                                   "622000;\"Ligne un\nligne deux\";detail;0\n");

    // Taken before the import so there is something to compare with. files.chosen still names the
    // exported file, so that is what gets read back.
    const auto avant = service->getComptes();
    const Json r = import->importFromCsv();
    EXPECT_EQ(r["imported"], 0);
    // Four updates and no error show that the two-line label was read as one record and that all
    // the numbers matched stored accounts.
    EXPECT_EQ(r["updated"], 4);
    EXPECT_EQ(r["errors"], 0);
    // What the file does not carry stays as stored.
    for (const auto& a : avant) {
        const auto apres = service->getCompteById(a.id);
        ASSERT_TRUE(apres) << a.id;
        // For 401000 this also proves that the apostrophe written before "=SOMME(A1)" is taken off
        // again on import.
        EXPECT_EQ(apres->libelle, a.libelle);
        EXPECT_EQ(apres->actif, a.actif);
        EXPECT_EQ(apres->compteParentId, a.compteParentId);
        EXPECT_EQ(apres->createdAt, a.createdAt);
        EXPECT_EQ(apres->type, a.type);
    }
    EXPECT_EQ(service->getComptes().size(), 4u);
}

TEST_F(PlanImportTest, ExportToAnUnwritablePlaceRaises) {
    seed();
    // The "absent" folder is not created, so opening the file for writing fails.
    files.chosen = dir.file("absent") / "plan.csv";
    EXPECT_TRUE(refus([&] { import->exportToCsv(); }).starts_with("Erreur lors de l'export: "));
    // A cancelled dialog is a normal outcome: an empty result, not an exception.
    files.chosen.reset();
    EXPECT_EQ(import->exportToCsv(), std::nullopt);
}

TEST_F(PlanImportTest, LineRules) {
    const Json r = importCsv("0000;premier enregistrement jamais lu\n"
                             "512000\n"
                             "\n"
                             "0123;Test\n"
                             "4111A;Clients divers\n"
                             "408000;Fournisseurs divers;TITRAGE;TRUE;extra\n"
                             ";Sans numéro\n"
                             "701000;Ventes;detail;0\n"
                             "701000;Ventes de produits finis;Autre;1\n"
                             "\"601000\";\"Achats; stockés\"\r\n");
    // Refused lines do not turn the import into a failure; callers have to look at "errors" as
    // well.
    EXPECT_EQ(r["success"], true);
    EXPECT_EQ(r["imported"], 3);
    EXPECT_EQ(r["updated"], 1);
    EXPECT_EQ(r["errors"], 4);
    EXPECT_EQ(r["errorMessages"], Json::array({"Ligne 1: Nombre de champs insuffisant (min: numero;libelle)",
                                               "Ligne 3: Impossible de déduire la classe pour \"0123\"",
                                               "Ligne 4: Numéro \"4111A\" invalide (doit être numérique)",
                                               "Ligne 6: Numéro ou libellé vide"}));
    const auto f = service->getCompteByNumero("408000");
    ASSERT_TRUE(f);
    // A created account gets an id built from its number. The same record shows that the type and
    // the flag are read without regard to case and that a fifth field is ignored.
    EXPECT_EQ(f->id, "compte_408000");
    EXPECT_EQ(f->type, TypeCompte::titrage);
    EXPECT_TRUE(f->lettrable);
    EXPECT_EQ(f->classe, ClasseCompte::classe4_tiers);
    const auto v = service->getCompteByNumero("701000");
    // The second 701000 record updates the account the first one created moments earlier, so the
    // later label and flag win. Its unknown type "Autre" is not an error and the account stays
    // detail.
    EXPECT_EQ(v->libelle, "Ventes de produits finis");
    EXPECT_EQ(v->type, TypeCompte::detail);
    EXPECT_TRUE(v->lettrable);
    EXPECT_EQ(service->getCompteByNumero("601000")->libelle, "Achats; stockés");
    EXPECT_FALSE(service->getCompteByNumero("0000"));

    const Json vide = importCsv("");
    EXPECT_EQ(vide["success"], true);
    EXPECT_EQ(vide["imported"], 0);
    EXPECT_EQ(vide["errors"], 0);
}

TEST_F(PlanImportTest, ReadFailuresStoreNothing) {
    seed();
    const auto avant = service->getComptes().size();
    // The byte \xe9 followed by "g" is not valid UTF-8, so the whole file is refused, not just
    // that line.
    const Json latin = importCsv("numero;libelle\n512100;Banque r\xe9gionale\n");
    EXPECT_EQ(latin["success"], false);
    EXPECT_TRUE(latin["message"].get<std::string>().starts_with("Erreur lors de l'import CSV: "));
    files.chosen.reset();
    EXPECT_EQ(import->importFromCsv()["message"], "Aucun fichier sélectionné");
    EXPECT_EQ(import->importFromExcel()["message"], "Aucun fichier sélectionné");
    files.chosen = ecrire("ancien.xls", std::string("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1", 8) + std::string(512, '\0'));
    const Json xls = import->importFromExcel();
    EXPECT_EQ(xls["success"], false);
    EXPECT_TRUE(xls["message"].get<std::string>().starts_with("Erreur lors de l'import Excel: ")) << xls.dump();
    // The message must carry a cause after the prefix, not the prefix alone.
    EXPECT_GT(xls["message"].get<std::string>().size(), std::string("Erreur lors de l'import Excel: ").size());
    EXPECT_EQ(service->getComptes().size(), avant);
}

TEST_F(PlanImportTest, SpreadsheetCellsAreTheFields) {
    using xlsx::Cell;
    files.chosen = dir.file("plan.xlsx");
    // Numeric cells become text before the line rules apply: 411000.0 gives "411000" and is
    // accepted, while 4111.5 is not all digits and is refused. The semicolon in the label does not
    // split it, since cells are already fields.
    xlsx::writeFile(*files.chosen,
                           {{.name = "Plan",
                             .rows = {{Cell{std::string("numero")}, Cell{std::string("libelle")}},
                                      {Cell{411000.0}, Cell{std::string("Clients; divers")}, Cell{std::string("detail")},
                                       Cell{1.0}},
                                      {Cell{4111.5}, Cell{std::string("Décimal")}}}},
                            {.name = "Autre", .rows = {{Cell{std::string("x")}}}}});
    const Json r = import->importFromExcel();
    EXPECT_EQ(r["imported"], 1) << r.dump();
    EXPECT_EQ(r["errors"], 1);
    const auto c = service->getCompteByNumero("411000");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->libelle, "Clients; divers");
    EXPECT_TRUE(c->lettrable);

    // The first sheet decides: it is empty, so the import fails although the second sheet has
    // content.
    xlsx::writeFile(*files.chosen, {{.name = "Vide"}, {.name = "Plein", .rows = {{Cell{std::string("x")}}}}});
    EXPECT_EQ(import->importFromExcel()["message"], "Feuille vide");
}

TEST_F(PlanImportTest, ModelsCompleteOrReplaceTheChart) {
    EXPECT_EQ(PlanComptableImportService::chargerModelePCG().size(), 50u);
    const auto ohada = PlanComptableImportService::chargerModeleOHADA();
    ASSERT_EQ(ohada.size(), 58u);
    seed();
    // The default chart holds 13 of the OHADA numbers (the posting core's
    // extra accounts 758000 among them).
    const Json r = import->appliquerModele(ohada, false);
    // Without replacement, numbers already in the chart are skipped rather than updated: 58 - 13 =
    // 45 are added to the 21 seeded accounts.
    EXPECT_EQ(r["imported"], 45);
    EXPECT_EQ(r["skipped"], 13);
    EXPECT_EQ(r["total"], 58);
    EXPECT_EQ(service->getComptes().size(), 21u + 45u);
}

TEST_F(PlanImportTest, ReplacingIsOneWriteWithAnEventPerAccount) {
    seed();
    const auto avant = service->getComptes();
    const auto evAvant = events().size();
    // A store that refuses the model's accounts leaves the old chart whole.
    const std::string table = quoteIdentifier(CompteIsar::schema().name());
    service->isar().withWriteConnection([&](SqliteConnection& c) {
        // The trigger aborts the insert of 870000, so the replacement fails while writing. The
        // account and event counts below must then be unchanged, which requires the removals and
        // their events to roll back together.
        c.exec("CREATE TRIGGER pciRefus BEFORE INSERT ON " + table +
               " WHEN NEW.\"numero\" = '870000' BEGIN SELECT RAISE(ABORT, 'disque plein'); END;");
    });
    const auto ohada = PlanComptableImportService::chargerModeleOHADA();
    const Json echec = import->appliquerModele(ohada, true);
    EXPECT_EQ(echec["success"], false);
    EXPECT_TRUE(echec["message"].get<std::string>().starts_with("Erreur lors de l'application du modèle: "));
    EXPECT_EQ(service->getComptes().size(), avant.size());
    EXPECT_EQ(events().size(), evAvant);

    service->isar().withWriteConnection([&](SqliteConnection& c) { c.exec("DROP TRIGGER pciRefus"); });
    // Inserts are compared as a difference because the log may already hold some. Deletes are
    // compared with the full count, which also shows that the failed attempt left none behind.
    const auto insertsAvant = evenements("insert");
    const Json ok = import->appliquerModele(ohada, true);
    EXPECT_EQ(ok["imported"], 58);
    // Nothing is skipped, since the old accounts are gone before the model's numbers are added.
    EXPECT_EQ(ok["skipped"], 0);
    EXPECT_EQ(service->getComptes().size(), 58u);
    EXPECT_EQ(evenements("delete"), avant.size());
    EXPECT_EQ(evenements("insert") - insertsAvant, 58u);
    EXPECT_FALSE(service->getCompteByNumero("512000"));
    EXPECT_TRUE(service->getCompteByNumero("571000"));
}

TEST_F(PlanImportTest, ReplacingFromAClientIsRefusedBeforeAnyWrite) {
    becomeClient();
    // Counting repository calls is stricter than checking for writes: the refusal must come before
    // the service contacts the repository at all.
    const auto appelsAvant = repo.calls.size();
    const Json r = import->appliquerModele(PlanComptableImportService::chargerModelePCG(), true);
    EXPECT_EQ(r["success"], false);
    EXPECT_TRUE(r["message"].get<std::string>().starts_with("Erreur lors de l'application du modèle: "));
    EXPECT_EQ(repo.calls.size(), appelsAvant);
}

}  // namespace
}  // namespace tavrin::comptabilite
