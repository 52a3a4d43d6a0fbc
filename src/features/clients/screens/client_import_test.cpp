// The directory's client import and export, over a real SQLite file, with
// files written by the shared CSV and XLSX writers in a temporary folder.
#include <QDialog>
#include <QLabel>

#include <filesystem>
#include <stdexcept>
#include <fstream>

#include "features/clients/screens/client_export.h"
#include "features/clients/screens/client_import.h"
#include "features/clients/screens/client_screen_test_fixture.h"
#include "platform/csv.h"
#include "platform/spreadsheet.h"

namespace tavrin::clients::clientscreen_testing {
namespace {

// Checks client import and export at two levels. The plain rule tests call the mapping,
// row-building, summary and naming functions directly, while the tests on this fixture drive a
// real ClientScreen whose file and mapping dialogs are replaced by lambdas. Those lambdas read
// importPath and exportPath when the screen calls them, so a test sets the path first, then runs
// the import or export. Results are then read back from the service, from the message bar's text
// and kind, or from the exported workbook.
class ClientImportTest : public ClientScreenTest {
protected:
    void TearDown() override {
        // The constants are shared by the whole process and the export test turns decimals on;
        // left that way, later tests would see amounts formatted differently.
        AppConstants::resetToDefaults();
        ClientScreenTest::TearDown();
    }
    // The screen's services with the file dialogs answered and the mapping
    // the shared dialog proposes from the headers accepted as is.
    ClientScreenServices ciServices() {
        ClientScreenServices s = screenServices();
        // The path is looked up at each call, so one screen can import several files in turn. An
        // empty path plays the user closing the dialog without a choice.
        s.chooseImportFile = [this]() -> std::optional<QString> {
            if (importPath.empty()) return std::nullopt;
            return QString::fromStdString(importPath.string());
        };
        s.chooseExportPath = [this](const QString& proposed) -> std::optional<QString> {
            // Recorded before the cancel check, so the proposed name is known even when no path is
            // given back.
            proposedName = proposed;
            if (exportPath.empty()) return std::nullopt;
            return QString::fromStdString(exportPath.string());
        };
        s.mapColumns = [this](const std::vector<ImportFieldDef>& fields, const ImportFilePreviewData& preview,
                              const std::string&) -> std::optional<ImportColumnMapping> {
            // Kept so that a test can compare the headers the preview found with those written in
            // the file.
            previewHeaders = preview.headers;
            return ImportColumnMappingModel(fields, preview.headers).mapping();
        };
        return s;
    }
    std::unique_ptr<ClientScreen> ciScreen(ClientScreenServices s) {
        auto screen = std::make_unique<ClientScreen>(std::move(s));
        screen->resize(1280, 800);
        // A child widget counts as visible only once its window is shown, and the rights test asks
        // whether the buttons are visible.
        screen->show();
        settle();
        return screen;
    }
    std::filesystem::path ciCsv(const std::string& name, const csv::Rows& rows, char sep = ';') {
        const auto p = dir.file(name);
        csv::writeFile(p, rows, sep, true);
        return p;
    }
    // Writes the bytes exactly as given, for what the CSV writer would not produce: a chosen byte
    // order mark, mixed quoting, padded headers, or a file that is no workbook at all.
    std::filesystem::path ciRaw(const std::string& name, const std::string& bytes) {
        const auto p = dir.file(name);
        // Binary mode keeps "\r\n" untouched on each platform. The stream is a temporary, so the
        // file is flushed and closed at the end of this statement, before the path is handed to a
        // reader.
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    std::filesystem::path ciXlsx(const std::string& name, const std::vector<std::vector<std::string>>& rows) {
        xlsx::SheetToWrite sheet{.name = "Feuille"};
        for (const auto& r : rows) {
            std::vector<xlsx::Cell> cells;
            // Each cell is written as text, numbers included.
            for (const auto& c : r) cells.emplace_back(c);
            sheet.rows.push_back(std::move(cells));
        }
        const auto p = dir.file(name);
        xlsx::writeFile(p, {sheet});
        return p;
    }
    void ciImport(ClientScreen& s, const std::filesystem::path& p) {
        // Must come before importClients, whose file chooser reads it.
        importPath = p;
        s.importClients();
        settle();
        settle();
    }
    std::vector<Client> ciStoredByCode() {
        auto all = service->getClientsModel();
        // Codes are compared as text, not as numbers: "CLI000042" comes before "CLI7", and
        // "CLI1000000" before "CLI999999". The indexes used in the tests rely on this order.
        std::sort(all.begin(), all.end(), [](const Client& a, const Client& b) { return a.code < b.code; });
        return all;
    }
    static std::vector<std::vector<std::string>> ciReadBack(const std::filesystem::path& p) {
        const auto sheets = xlsx::read(p);
        // The sheet is found by name. Without one the result is empty, so the size assertions stop
        // the test before a row is indexed.
        for (const auto& sh : sheets)
            if (sh.name == "Clients") return sh.rows;
        return {};
    }

    std::filesystem::path importPath;
    std::filesystem::path exportPath;
    QString proposedName;
    std::vector<std::string> previewHeaders;
};

TEST(ClientImportRules, BooleansDiscountsAndActiveForms) {
    ClientImportContext ctx;
    std::vector<Groupe> created;
    const auto build = [&](ClientImportRow row) {
        // A row without a name gets one here, so each case lists only the cells it is about;
        // emplace leaves a name already present alone.
        row.emplace("nom", "Awa");
        return buildClientFromImportRow(row, ctx, created, DateTime::now());
    };
    // One discount case: the two cells, then the expected type and amount. Both empty with no
    // refus means the row is accepted without a discount; a non-empty refus means it must throw.
    struct Remise {
        const char* valeur;
        const char* pourcentage;
        std::optional<std::string> type;
        std::optional<double> montant;
        const char* refus = "";  // the line's refusal, when the value does not read
    };
    // A blank percentage cell counts as yes, so "10" is 10 percent, while "non" makes it an
    // amount. Spaces may group digits and a comma marks decimals: "1 250,50" reads as 1250.5. A
    // point followed by three digits, as in "132.000", could mean 132 or 132000 and is refused
    // rather than guessed. A percentage flag without a value sets nothing.
    for (const Remise& r :
         {Remise{"10", "", "pourcentage", 10.0}, Remise{" 10 ", "non", "montant", 10.0},
          Remise{"10,5", "", "pourcentage", 10.5}, Remise{"2,5", "", "pourcentage", 2.5},
          Remise{"1 500", "non", "montant", 1500.0}, Remise{"1 250,50", "non", "montant", 1250.5},
          Remise{"", "oui", std::nullopt, std::nullopt},
          Remise{"dix", "", std::nullopt, std::nullopt, "Valeur remise « dix » : Nombre invalide"},
          Remise{"1 250.000", "non", std::nullopt, std::nullopt, "Valeur remise « 1 250.000 » : « 1 250.000 » est ambigu"},
          Remise{"132.000", "non", std::nullopt, std::nullopt, "Valeur remise « 132.000 » : « 132.000 » est ambigu"},
          Remise{"-3", "non", std::nullopt, std::nullopt, "Valeur remise « -3 » : Le nombre ne peut pas être négatif"}}) {
        const ClientImportRow row{{"remise_valeur", r.valeur}, {"remise_pourcentage", r.pourcentage}};
        // The default refus is an empty string, whose first character is the terminator and so
        // false.
        if (*r.refus) {
            // Never a discount of 0 or of a shorter number: the line is refused with its reason.
            try {
                build(row);
                ADD_FAILURE() << r.valeur << " was read";
            } catch (const std::runtime_error& e) {
                // Only the start of the message is compared, since an explanation may follow the
                // expected text.
                EXPECT_EQ(std::string(e.what()).rfind(r.refus, 0), 0u) << e.what();
            }
            continue;
        }
        const Client c = build(row);
        EXPECT_EQ(c.remiseIndividuelleType, r.type) << r.valeur;
        EXPECT_EQ(c.remiseIndividuelleValeur, r.montant) << r.valeur;
    }
    for (const char* off : {"0", "non", " NO ", "False", "faux"}) EXPECT_FALSE(build({{"actif", off}}).actif) << off;
    // Active is the default: a blank cell or an unknown word such as "peut-être" leaves the client
    // active, and only a recognised negative turns it off.
    for (const char* on : {"", "  ", "oui", "peut-être"}) EXPECT_TRUE(build({{"actif", on}}).actif) << on;
    // With nothing but a name, WhatsApp consent starts on while SMS and mail consent start off.
    const Client d = build({});
    EXPECT_FALSE(d.accepteSMS);
    EXPECT_TRUE(d.accepteWhatsApp);
    EXPECT_FALSE(d.accepteMail);
    EXPECT_EQ(d.pointsFidelite, 0);
    EXPECT_EQ(d.id.rfind("cli-", 0), 0u);
    const Client e = build({{"accepte_whatsapp", "Non"}, {"accepte_sms", "VRAI"}, {"couverture_tiers", "80"}});
    EXPECT_FALSE(e.accepteWhatsApp);
    EXPECT_TRUE(e.accepteSMS);
    EXPECT_EQ(e.couvertureTiers, 80.0);
}

// Loyalty points come from sales only: the import offers no field for them
// and says it leaves such a column out.
TEST(ClientImportRules, LoyaltyPointsAreNotOfferedAndTheColumnIsNamed) {
    for (const auto& f : buildClientImportFields({})) EXPECT_NE(f.label, "Points fidélité");
    const auto laissees = clientImportColonnesNonStockees({"Nom", " Points fidélité ", "Email", "Points"});
    // The names come back trimmed and in file order, and the short form "Points" is caught as well
    // as the full label.
    EXPECT_EQ(laissees, (std::vector<std::string>{"Points fidélité", "Points"}));
    // A count of zero errors is left out of the text.
    EXPECT_EQ(clientImportSummary(3, 0, {"Points fidélité"}),
              "3 importé(s) · colonne « Points fidélité » non importée : les points fidélité ne viennent que des ventes");
    EXPECT_EQ(clientImportSummary(3, 1), "3 importé(s) · 1 erreur(s)");
}

// A column named as a field goes to it before any field whose name merely
// contains it: "Email" is the custom "Email" field, not the marketing consent.
TEST(ClientImportRules, AFrenchHeaderGoesToTheFieldOfItsOwnName) {
    const auto fields = buildClientImportFields({{.id = "mail", .label = "Email", .type = TypeChamp::email}});
    const auto m = ImportColumnMappingModel::autoDetect(
        fields, {"Nom", "Email", "Accepte email marketing (oui/non)", "SMS", "Grille tarifaire"});
    const std::pair<const char*, std::optional<std::string>> attendus[] = {
        {"nom", "Nom"},
        {"cp_mail", "Email"},
        {"accepte_mail", "Accepte email marketing (oui/non)"},
        {"accepte_sms", "SMS"},
        {"groupe", "Grille tarifaire"},
        {"actif", std::nullopt},
    };
    // at throws on a missing key, so the proposal must hold an entry for each of these fields, an
    // empty one when no column fits, as for "actif".
    for (const auto& [cle, colonne] : attendus) EXPECT_EQ(m.at(cle), colonne) << cle;
}

TEST(ClientImportRules, ColumnsAreFoundByTheirPlaceInThePreviewList) {
    // The dialog names a repeated or blank header as the preview listed it.
    const std::vector<std::string> headers{"Nom", "Nom", "", "Points"};
    // The second "Nom" and the blank header get other names here, so searching the raw headers for
    // listed[1] would not lead to position 1.
    const auto listed = ImportColumnMappingModel::deduplicateColumns(headers);
    const auto columns = clientImportColumns(
        {{"nom", listed[1]}, {"groupe", listed[2]}, {"points_fidelite", std::nullopt}, {"actif", "Inconnue"}}, headers);
    EXPECT_EQ(columns.at("nom"), 1u);
    EXPECT_EQ(columns.at("groupe"), 2u);
    EXPECT_EQ(columns.at("points_fidelite"), std::nullopt);
    // A name that isn't in the preview list gives no column instead of an exception, the same
    // result as a field left unmapped.
    EXPECT_EQ(columns.at("actif"), std::nullopt);
}

TEST(ClientImportRules, CustomFieldsByType) {
    ClientImportContext ctx;
    ctx.champs = {{.id = "e", .label = "Email pro", .type = TypeChamp::email},
                  {.id = "n", .label = "Taille", .type = TypeChamp::nombre},
                  {.id = "a", .label = "Domicile", .type = TypeChamp::adresse},
                  {.id = "b", .label = "Vegan", .type = TypeChamp::booleen},
                  {.id = "x", .label = "Vide", .type = TypeChamp::texte}};
    std::vector<Groupe> created;
    const Client c = buildClientFromImportRow(
        {{"nom", "Awa"}, {"cp_e", " a@b.c "}, {"cp_n", "1.75"}, {"cp_a", "Rue 3"}, {"cp_b", "oui"}, {"cp_x", "  "}}, ctx,
        created, DateTime::now());
    const auto& m = c.champsPersonnalises;
    ASSERT_TRUE(m.find("emails"));
    // E-mail and address fields are stored one level down, in "emails" and "adresses" under their
    // own label, while the number and the yes/no field sit at the top level under theirs.
    EXPECT_EQ(*m.find("emails")->asMap()->find("Email pro")->asString(), "a@b.c");
    // The number field holds a real number, not the text "1.75".
    EXPECT_EQ(m.find("Taille")->asNumber(), 1.75);
    EXPECT_EQ(*m.find("adresses")->asMap()->find("Domicile")->asMap()->find("complete")->asString(), "Rue 3");
    EXPECT_EQ(m.find("Vegan")->asBool(), true);
    EXPECT_FALSE(m.find("Vide"));
    // The first entries are the groups.
    EXPECT_EQ(m.begin()->first, "emails");
    const auto fields = buildClientImportFields(ctx.champs);
    // Five custom fields plus a city and a country for the address make seven, on top of ten
    // built-in ones. The custom fields come last, so the first of them is at index 10.
    ASSERT_EQ(fields.size(), 17u) << "an address has its city and country fields";
    EXPECT_EQ(fields[10].key, "cp_e");
    // The label is lowercased and offered both with an underscore and with a space, so either
    // spelling of a header matches.
    EXPECT_EQ(fields[10].aliases, (std::vector<std::string>{"email_pro", "email pro"}));
}

// A city column goes to the first address's city (a country column to its
// country); a column no field takes is named in the summary, never dropped
// without a word.
TEST(ClientImportRules, ACityColumnIsMappedAndAnUnknownColumnIsNamed) {
    ClientImportContext ctx;
    // Two address fields, so that the plain "Ville" and "Pays" headers have two possible owners.
    ctx.champs = {{.id = "a", .label = "Domicile", .type = TypeChamp::adresse},
                  {.id = "b", .label = "Bureau", .type = TypeChamp::adresse}};
    const auto fields = buildClientImportFields(ctx.champs);
    const std::vector<std::string> entetes{"Nom", "Domicile", "Ville", "Pays", "Quartier"};
    const auto m = ImportColumnMappingModel::autoDetect(fields, entetes);
    EXPECT_EQ(m.at("cp_a"), "Domicile");
    EXPECT_EQ(m.at("cp_a_ville"), "Ville");
    EXPECT_EQ(m.at("cp_a_pays"), "Pays");
    EXPECT_EQ(m.at("cp_b_ville"), std::nullopt) << "the plain city goes to the first address only";
    std::vector<Groupe> created;
    // Returns the street, city and country stored under "Domicile", or an empty list when the
    // client has no such address. The two outcomes differ: three strings, some of them empty, mean
    // that an address exists.
    const auto adresse = [&](const ClientImportRow& row) {
        const Client c = buildClientFromImportRow(row, ctx, created, DateTime::now());
        const ValeurChamp* a = c.champsPersonnalises.find("adresses");
        const ValeurChamp* d = a && a->asMap() ? a->asMap()->find("Domicile") : nullptr;
        std::vector<std::string> out;
        if (d && d->asMap())
            for (const char* k : {"complete", "ville", "pays"}) out.push_back(*d->asMap()->find(k)->asString());
        return out;
    };
    EXPECT_EQ(adresse({{"nom", "Awa"}, {"cp_a", "Rue 3"}, {"cp_a_ville", " Pointe-Noire "}, {"cp_a_pays", "Congo"}}),
              (std::vector<std::string>{"Rue 3", "Pointe-Noire", "Congo"}));
    EXPECT_EQ(adresse({{"nom", "Awa"}, {"cp_a", ""}, {"cp_a_ville", "Dolisie"}}),
              (std::vector<std::string>{"", "Dolisie", ""}))
        << "a city alone makes the address";
    // Without an address cell no empty address is created.
    EXPECT_TRUE(adresse({{"nom", "Awa"}}).empty());

    // Only "Quartier" is left, since the four other headers were each given to a field above.
    EXPECT_EQ(clientImportColonnesIgnorees(entetes, m), (std::vector<std::string>{"Quartier"}));
    EXPECT_EQ(clientImportSummary(2, 0, {}, {"Quartier"}),
              "2 importé(s) · colonne « Quartier » non importée : aucun champ ne la reçoit");
    // Without an address field the city itself is the word.
    const auto sans = ImportColumnMappingModel::autoDetect(buildClientImportFields({}), {"Nom", "Ville"});
    EXPECT_EQ(clientImportColonnesIgnorees({"Nom", "Ville"}, sans), (std::vector<std::string>{"Ville"}));
}

TEST_F(ClientImportTest, CsvRowsAreReadLikeThePreviewAndTheirHeadersFound) {
    // The file spells this group "vip" and "VIP"; both must find it, whatever the case.
    groupe("g1", "Vip");
    // The one separator of its header: a ";" file keeps a name with a comma
    // and a decimal comma in their cells. A padded and an accented header, a
    // quoted ";", a quoted line break, a blank line and a row without a name.
    const auto p = ciRaw("clients.csv", "\xEF\xBB\xBF Nom ;Grille tarifaire;Remise;Points fidélité\r\n"
                                        "Awa;vip;2,5;5\r\n"
                                        "Bako, fils;VIP;1 500;7\r\n"
                                        "\"Diallo; fils\";;;1\r\n"
                                        "\"Ligne\nsuite\";;;2\r\n"
                                        " ; ; ; \r\n"
                                        ";Vip;;9\r\n");
    auto s = ciScreen(ciServices());
    ciImport(*s, p);
    // Neither the byte order mark nor the blanks around " Nom " reach the header names.
    EXPECT_EQ(previewHeaders, (std::vector<std::string>{"Nom", "Grille tarifaire", "Remise", "Points fidélité"}));
    const auto stored = ciStoredByCode();
    // Of the six records in the file, the one with only blanks and the one without a name are
    // skipped and not counted as errors.
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[0].nom, "Awa");
    EXPECT_EQ(stored[0].groupeId, "g1");
    // Loyalty points move by sales only: the server starts an imported client at none.
    EXPECT_EQ(stored[0].pointsFidelite, 0);
    EXPECT_EQ(stored[0].remiseIndividuelleValeur, 2.5);
    EXPECT_EQ(stored[1].nom, "Bako, fils");
    EXPECT_EQ(stored[1].groupeId, "g1");
    EXPECT_EQ(stored[1].remiseIndividuelleValeur, 1500.0);
    EXPECT_EQ(stored[2].nom, "Diallo; fils");
    EXPECT_EQ(stored[2].groupeId, std::nullopt);
    EXPECT_EQ(stored[3].nom, "Ligne\nsuite");
    EXPECT_EQ(stored[3].pointsFidelite, 0);
    // Had the case been compared strictly, the two spellings would have created more groups.
    EXPECT_EQ(service->getGroupes().size(), 1u);
    EXPECT_EQ(toastOf(s.get()), QString::fromUtf8("4 importé(s) · colonne « Points fidélité » non importée : les "
                                                  "points fidélité ne viennent que des ventes"));
    EXPECT_EQ(MessageBar::of(s.get())->kind(), MessageKind::success);
    EXPECT_EQ(s->clients().size(), 4u);
    EXPECT_FALSE(s->importDialogOpen());
    EXPECT_EQ(s->importProgressLabel(), QString::fromUtf8("Import terminé"));
}

TEST_F(ClientImportTest, CodesFollowTheHighestAndNewGroupsAreCreatedOnce) {
    Client a{.id = "c1", .code = "CLI000041", .nom = "A"};
    // This shorter code sorts last as text although its number is the smallest, so the next code
    // must come from the highest number, 41, and not from the last code in text order.
    Client b{.id = "c2", .code = "CLI7", .nom = "B"};
    service->addClientModel(a);
    service->addClientModel(b);
    // Three named rows take 42, 43 and 44. The nameless one uses no code, and its group "x" is not
    // created either.
    const auto p = ciXlsx("clients.xlsx", {{"nom", "groupe"}, {"Awa", "vip"}, {"Bako", " VIP "}, {"", "x"}, {"Céline", ""}});
    auto s = ciScreen(ciServices());
    ciImport(*s, p);
    const auto stored = ciStoredByCode();
    ASSERT_EQ(stored.size(), 5u);
    EXPECT_EQ(stored[1].code, "CLI000042");
    EXPECT_EQ(stored[1].nom, "Awa");
    EXPECT_EQ(stored[2].code, "CLI000043");
    EXPECT_EQ(stored[3].code, "CLI000044");
    const auto groupes = service->getGroupes();
    ASSERT_EQ(groupes.size(), 1u);
    // The new group keeps the spelling of the first row that named it; " VIP " is trimmed and
    // matched to it.
    EXPECT_EQ(groupes[0].nom, "vip");
    EXPECT_EQ(groupes[0].createdBy, "u1");
    EXPECT_EQ(groupes[0].createdByName, "Ama Mensah");
    EXPECT_EQ(stored[1].groupeId, groupes[0].id);
    EXPECT_EQ(stored[2].groupeId, groupes[0].id);
    // A second run of the same file creates every client again, after the first.
    ciImport(*s, p);
    const auto again = ciStoredByCode();
    ASSERT_EQ(again.size(), 8u);
    // Codes 45 to 47 go to the second run, and CLI7 still closes the list, so index 6 holds the
    // last imported client.
    EXPECT_EQ(again[6].code, "CLI000047");
    EXPECT_EQ(service->getGroupes().size(), 1u);
}

TEST_F(ClientImportTest, TheCodePassesSixDigitsAndAHeaderAloneImportsNothing) {
    // The next number is 1000000, which needs a seventh digit: the padding to six is a minimum,
    // not a limit.
    service->addClientModel(Client{.id = "c1", .code = "CLI999999", .nom = "A"});
    auto s = ciScreen(ciServices());
    ciImport(*s, ciXlsx("vide.xlsx", {{"Nom", "Groupe"}}));
    // A file with a header and no rows is reported as nothing to do, in the success style.
    EXPECT_EQ(toastOf(s.get()), QString::fromUtf8("Aucune ligne traitée"));
    EXPECT_EQ(MessageBar::of(s.get())->kind(), MessageKind::success);
    EXPECT_EQ(service->getClientsModel().size(), 1u);
    ciImport(*s, ciCsv("un.csv", {{"Nom"}, {"Awa"}}));
    const auto stored = ciStoredByCode();
    ASSERT_EQ(stored.size(), 2u);
    // The longer code comes first because "1" sorts before "9" as text.
    EXPECT_EQ(stored[0].code, "CLI1000000");
    EXPECT_EQ(stored[0].nom, "Awa");
}

TEST_F(ClientImportTest, PayersAreOrganisationsOrPayerClientsAndFailuresAreDetailed) {
    service->addTiersPayant(TiersPayant{.id = "tp1", .code = "TP1", .nom = "Assur Plus"});
    // Only a client flagged as a payer can be named as one. "Simple" below exists but lacks the
    // flag, so rows naming it fail.
    service->addClientModel(Client{.id = "pay", .code = "CLI000001", .nom = "Société Kaba", .estTiersPayant = true});
    service->addClientModel(Client{.id = "np", .code = "CLI000002", .nom = "Simple"});
    csv::Rows rows{{"nom", "tiers_payeur"}};
    rows.push_back({"Awa", " assur plus "});
    // The accented capitals must match "Société Kaba", so the case is ignored beyond plain ASCII
    // letters.
    rows.push_back({"Bako", "SOCIÉTÉ KABA"});
    for (int i = 0; i < 3; ++i) rows.push_back({"Err" + std::to_string(i), "Simple"});
    // Two good payers and these five rows make seven imports. With codes 1 and 2 taken, they
    // receive 3 to 9, whatever the failed rows between them.
    for (int i = 0; i < 5; ++i) rows.push_back({"Ok" + std::to_string(i), ""});
    auto s = ciScreen(ciServices());
    ciImport(*s, ciCsv("payeurs.csv", rows, ','));
    EXPECT_EQ(toastOf(s.get()), QString::fromUtf8("7 importé(s) · 3 erreur(s)"));
    EXPECT_EQ(MessageBar::of(s.get())->kind(), MessageKind::success);
    QDialog* details = dialog("importDetailsDialog");
    ASSERT_NE(details, nullptr);
    const auto lines = details->findChildren<QLabel*>("importError");
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0]->text(), QString::fromUtf8("• Ligne 4: Tiers payant introuvable : Simple"));
    // Closed before the next import, since the later checks expect to find no details dialog.
    press(details, "importDetailsOk");
    settle();
    for (const auto& c : service->getClientsModel()) {
        if (c.nom == "Awa") {
            EXPECT_EQ(c.tiersPayantId, "tp1");
        }
        if (c.nom == "Bako") {
            EXPECT_EQ(c.tiersPayantId, "pay");
        }
        // Naming a payer doesn't make the imported client a payer itself.
        if (c.nom == "Awa" || c.nom == "Bako") {
            EXPECT_FALSE(c.estTiersPayant);
        }
    }
    // The imported codes skip no number for the failed rows.
    EXPECT_EQ(ciStoredByCode().back().code, "CLI000009");

    // Six failures: the count only; ten out of ten: the error style.
    csv::Rows six{{"nom", "tiers_payeur"}};
    for (int i = 0; i < 6; ++i) six.push_back({"E" + std::to_string(i), "Inconnu"});
    for (int i = 0; i < 4; ++i) six.push_back({"O" + std::to_string(i), ""});
    ciImport(*s, ciCsv("six.csv", six));
    EXPECT_EQ(toastOf(s.get()), QString::fromUtf8("4 importé(s) · 6 erreur(s)"));
    EXPECT_EQ(dialog("importDetailsDialog"), nullptr);
    csv::Rows ten{{"nom", "tiers_payeur"}};
    // Each of these rows names an unknown payer, so nothing is imported, and the summary then
    // drops the imported count and turns to the failure style.
    for (int i = 0; i < 10; ++i) ten.push_back({"E" + std::to_string(i), "Inconnu"});
    ciImport(*s, ciCsv("dix.csv", ten));
    EXPECT_EQ(toastOf(s.get()), QString::fromUtf8("10 erreur(s)"));
    EXPECT_EQ(MessageBar::of(s.get())->kind(), MessageKind::failure);
    EXPECT_EQ(dialog("importDetailsDialog"), nullptr);
}

TEST_F(ClientImportTest, RightsFailuresAndCancelledChoices) {
    auto services = ciServices();
    // Set before the screen is built, because the visibility of the import button is checked right
    // after it.
    user.isAdmin = false;
    {
        auto s = ciScreen(services);
        EXPECT_FALSE(s->findChild<QWidget*>("importBtn")->isVisible());
        // Called directly, past the hidden button: the method must refuse by itself too.
        s->importClients();
        EXPECT_EQ(toastOf(s.get()), "Vous n'avez pas la permission d'effectuer cette action");
        s->exportClients();
        EXPECT_EQ(toastOf(s.get()), "Vous n'avez pas la permission d'effectuer cette action");
    }
    user.isAdmin = true;
    auto s = ciScreen(services);
    EXPECT_TRUE(s->findChild<QWidget*>("importBtn")->isVisible());
    EXPECT_TRUE(s->findChild<QWidget*>("exportBtn")->isVisible());
    // A file that is no workbook: the reason, and no dialog left open.
    ciImport(*s, ciRaw("faux.xlsx", "pas un classeur"));
    EXPECT_TRUE(toastOf(s.get()).startsWith(QString::fromUtf8("Erreur lors de l'importation: ")));
    EXPECT_FALSE(s->importDialogOpen());
    // No file chosen: nothing at all.
    importPath.clear();
    // The previous error is cleared first; otherwise a message still on display would hide whether
    // the cancelled choice raised a new one.
    MessageBar::of(s.get())->dismiss();
    s->importClients();
    settle();
    EXPECT_FALSE(MessageBar::of(s.get())->isShowing());
}

TEST_F(ClientImportTest, TheExportWritesTheShownClientsWithTheirFiguresAsNumbers) {
    groupe("g1", "VIP");
    // Shortly before midnight local time, so a date taken in another time zone could fall on the
    // next day. The exported cell must read 15/03/2024.
    const DateTime created = DateTime::local(2024, 3, 15, 23, 30);
    for (const auto& [id, nom] : {std::pair{"c1", "Awa"}, {"c2", "Bako"}, {"c3", "Awa Bis"}, {"c4", "Awa Ter"}}) {
        Client c{.id = id, .code = std::string("CLI_") + id, .nom = nom, .totalAchats = 1234.5, .pointsFidelite = 3,
                 .groupeId = std::string(id) == "c1" ? std::optional<std::string>("g1") : std::string("gone"),
                 .createdAt = created, .updatedAt = created};
        if (std::string(id) == "c1")
            c.champsPersonnalises = MapChamps{
                {"emails", MapChamps{{"Principal", "a@b.c"}}},
                {"telephones", MapChamps{{"Mobile", "0700"}}},
                {"adresses", MapChamps{{"Maison", MapChamps{{"complete", "Rue 3"}, {"ville", ""}, {"pays", "CI"}}}}}};
        service->addClientModel(c);
    }
    // "Total Achats" is what the list shows: the client's sales, not the
    // running total stored on the record (1234.5 above).
    service->addVente({.id = "v-awa", .reference = "TKT1", .clientId = "c1", .date = created,
                       .lignes = {ventes::LigneVente{.id = "l", .articleNom = "Riz", .quantite = 1, .prixUnitaireHT = 2100}},
                       .statut = ventes::StatutVente::payee});
    auto s = ciScreen(ciServices());
    exportPath = dir.file("export.xlsx");
    // Matches "Awa", "Awa Bis" and "Awa Ter" but not "Bako", so three clients and a header row are
    // expected.
    s->setSearchText("awa");
    settle();
    s->exportClients();
    settle();
    EXPECT_TRUE(proposedName.startsWith("clients_export_"));
    EXPECT_TRUE(proposedName.endsWith(".xlsx"));
    // The name contains the moment of the export, so its length is compared with a sample of the
    // same fixed-width pattern instead of its digits.
    EXPECT_EQ(proposedName.size(), QString("clients_export_20240315_233000.xlsx").size());
    EXPECT_EQ(toastOf(s.get()), QString::fromUtf8("3 client(s) exporté(s) avec succès"));
    auto rows = ciReadBack(exportPath);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Code", "Nom", "Email", "Téléphone", "Adresse", "Catégorie",
                                                 "Total Achats", "Points Fidélité", "Date Création"}));
    EXPECT_EQ(rows[1][1], "Awa");
    EXPECT_EQ(rows[2][1], "Awa Bis");
    EXPECT_EQ(rows[3][1], "Awa Ter");
    // The empty city is left out of the joined address: "Rue 3, CI", with no doubled comma.
    EXPECT_EQ((std::vector<std::string>(rows[1].begin(), rows[1].begin() + 6)),
              (std::vector<std::string>{"CLI_c1", "Awa", "a@b.c", "0700", "Rue 3, CI", "VIP"}));
    // No e-mail, telephone, address, nor a group still loaded: empty cells.
    rows[2].resize(9);
    EXPECT_EQ((std::vector<std::string>(rows[2].begin() + 2, rows[2].begin() + 6)),
              (std::vector<std::string>{"", "", "", ""}));
    // Numbers a spreadsheet sums, rounded as the screen rounds, read back as such.
    EXPECT_EQ(rows[1][6], "2100");
    EXPECT_EQ(rows[2][6], "0");
    EXPECT_EQ(rows[1][7], "3");
    {
        const auto feuille = buildClientExportSheet(service->getClientsModel(), {}, MontantFormat{.decimals = 0});
        ASSERT_GE(feuille.rows.size(), 2u);
        EXPECT_TRUE(std::holds_alternative<double>(feuille.rows[1][6]));
        EXPECT_TRUE(std::holds_alternative<double>(feuille.rows[1][7]));
        // The currency belongs to the cell's format and not to its value, which stays a number
        // that formulas can use. The key is row 1, column 6, counted from zero with the header as
        // row 0.
        EXPECT_EQ(feuille.numberFormats.at({1, 6}), "#,##0 \"" + AppConstants::currencySymbol + "\"");
        EXPECT_EQ(feuille.numberFormats.at({1, 7}), "#,##0\" pts\"");
    }
    EXPECT_EQ(rows[1][8], "15/03/2024");

    // With decimals on; and a search matching no one exports every client.
    AppConstants::setShowDecimals(true);
    // No client matches, so the export falls back to the full list: four clients and the header.
    s->setSearchText("zzz");
    settle();
    s->exportClients();
    settle();
    rows = ciReadBack(exportPath);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[1][6], "2100");
    {
        const auto feuille = buildClientExportSheet(service->getClientsModel(), {}, MontantFormat{.decimals = 2});
        ASSERT_GE(feuille.rows.size(), 2u);
        // Called directly, the builder writes the total held by the clients it is given, 1234.5.
        // The 2100 in the screen's file comes from the sale, so the screen replaces the total
        // before the sheet is built.
        EXPECT_EQ(std::get<double>(feuille.rows[1][6]), 1234.5);
    }
    EXPECT_EQ(toastOf(s.get()), QString::fromUtf8("4 client(s) exporté(s) avec succès"));
}

TEST_F(ClientImportTest, AnEmptyExportACancelAndAFailedWrite) {
    auto s = ciScreen(ciServices());
    exportPath = dir.file("vide.xlsx");
    s->exportClients();
    settle();
    // With no client the file is still written, holding its header row alone.
    EXPECT_EQ(ciReadBack(exportPath).size(), 1u);
    EXPECT_EQ(toastOf(s.get()), QString::fromUtf8("0 client(s) exporté(s) avec succès"));

    exportPath.clear();
    // Clears the success message of the first export, so that silence after the cancel can be
    // observed.
    MessageBar::of(s.get())->dismiss();
    s->exportClients();
    settle();
    EXPECT_FALSE(MessageBar::of(s.get())->isShowing());

    // A target that cannot be written (its folder is a file, which even an
    // administrator cannot write into): the cause, never a success.
    const auto notAFolder = ciRaw("fichier", "x");
    exportPath = notAFolder / "export.xlsx";
    s->exportClients();
    settle();
    EXPECT_TRUE(toastOf(s.get()).startsWith(QString::fromUtf8("Erreur lors de l'exportation: "))) << toastOf(s.get()).toStdString();
    EXPECT_FALSE(std::filesystem::exists(exportPath));
}

TEST(ClientExportRules, AddressesAndTheProposedName) {
    // Empty parts are skipped without a leading separator, and a plain text value is used as it
    // stands.
    EXPECT_EQ(clientExportAddress(MapChamps{{"complete", ""}, {"ville", "Abidjan"}, {"pays", "CI"}}), "Abidjan, CI");
    EXPECT_EQ(clientExportAddress(ValeurChamp("Rue 3")), "Rue 3");
    EXPECT_EQ(clientExportAddress(MapChamps{}), "");
    // Each part is padded to a fixed width: 2 January 2025 at 3:04:05 gives 20250102_030405, so
    // names sort by time.
    EXPECT_EQ(clientExportFileName(DateTime::utc(2025, 1, 2, 3, 4, 5)), "clients_export_20250102_030405.xlsx");
}

}  // namespace
}  // namespace tavrin::clients::clientscreen_testing
