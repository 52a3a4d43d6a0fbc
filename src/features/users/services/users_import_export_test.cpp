/*
 * Runs the users export and import against the fixture's database, with real files in the test
 * directory. Most tests store accounts through service, write or export a file, import it as a
 * chosen acting user, then check both the returned Json and the stored accounts. The importer
 * takes its rights from the user passed to it, so a test can act as an account that was never
 * stored.
 */
#include <gtest/gtest.h>

#include "features/users/services/users_export_service.h"
#include "features/users/services/users_import_service.h"
#include "features/users/services/users_test_fixture.h"
#include "platform/csv.h"
#include "platform/spreadsheet.h"

namespace tavrin::users {
namespace {

class UsersImportExportTest : public testing::UsersServiceTest {
protected:
    // Not stored by this helper, so it adds nothing to the accounts a test counts or exports.
    User admin() {
        User a{.id = "u-boss", .username = "chef", .email = "chef@exemple.fr", .firstName = "Chef", .lastName = "B", .isAdmin = true};
        return a;
    }
    // Holds both rights the import asks for but is no administrator, so what it is refused comes
    // from the administrator rules alone.
    User clerk() {
        return User{.id = "u-clerk",
                    .username = "clerk",
                    .email = "clerk@exemple.fr",
                    .directPermissions = PermissionMap{{"utilisateurs", {"creer", "modifier"}}}};
    }
    // Writes the bytes untouched, which lets a test supply line ends or invalid UTF-8 of its own.
    std::filesystem::path write(const std::string& name, const std::string& text) {
        const auto p = dir.file(name);
        csv::writeFileBytes(p, text);
        return p;
    }
    std::optional<User> byEmail(const std::string& email) {
        for (const auto& u : service->getUsers())
            if (u.email == email) return u;
        return std::nullopt;
    }
    // Stands in for the save dialog by answering with a fixed path. The path is captured by value
    // because the lambda outlives this call; seen is a plain pointer, so the caller's request
    // object must live until the export has run.
    SaveFileDialog saveTo(std::filesystem::path p, SaveFileRequest* seen = nullptr) {
        return [p, seen](const SaveFileRequest& r) -> std::optional<std::filesystem::path> {
            if (seen) *seen = r;
            return p;
        };
    }
};

TEST_F(UsersImportExportTest, CsvRoundTripKeepsQuotesSeparatorsAndLineBreaks) {
    // The first name holds the separator and quotes, the last name a line break: the three cases
    // that force quoting. The milliseconds are set to 6 to show that they reach the file padded,
    // as ".006".
    service->addUser(User{.id = "u1", .username = "lea", .email = "lea@exemple.fr", .passwordHash = "secret-hash",
                          .firstName = "Léa; \"la\"", .lastName = "Du\nPont", .phone = "0601", .groupName = "Caisse",
                          .isActive = false, .createdAt = DateTime::utc(2025, 1, 2, 3, 4, 5, 6)});
    SaveFileRequest seen;
    const auto path = UsersExportService(*service, saveTo(dir.file("out.csv"), &seen)).exportUsersCSV();
    ASSERT_TRUE(path);
    EXPECT_EQ(seen.title, "Exporter les utilisateurs");
    EXPECT_TRUE(seen.proposedName.starts_with("utilisateurs_"));
    EXPECT_TRUE(seen.proposedName.ends_with(".csv"));
    const std::string text = csv::readFileBytes(*path);
    EXPECT_TRUE(text.starts_with("Email;Nom;Prenom;Telephone;Actif;Admin;Groupe;Created\n"));
    // Quotes inside the first name are doubled and the field is wrapped, giving "Léa; ""la""". The
    // two zeros are inactive and not administrator. The search stops at the milliseconds, so
    // whatever follows them in the date is left open.
    EXPECT_NE(text.find("\"Léa; \"\"la\"\"\";\"Du\nPont\";0601;0;0;Caisse;2025-01-02T03:04:05.006"), std::string::npos) << text;
    EXPECT_EQ(text.find("secret-hash"), std::string::npos);

    // Read back: the names come back whole, no bogus row (the built-in
    // account, in the file too, is matched and updated).
    service->deleteUser("u1");
    // The importer below takes users->currentUser(), so someone with the "creer" right has to be
    // signed in first. With "u1" deleted, its row has to create an account instead of updating
    // one.
    signInAs(admin());
    const Json result = UsersImportService(*service, users->currentUser()).importUsersFromFile(*path);
    EXPECT_EQ(result, (Json{{"success", true}, {"imported", 1}, {"updated", 1}, {"errors", 0}, {"errorMessages", Json::array()}}));
    const auto back = byEmail("lea@exemple.fr");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->firstName, "Léa; \"la\"");
    EXPECT_EQ(back->lastName, "Du\nPont");
    // The file has no user name column: "lea" is rebuilt from the part of the address before the
    // "@". The hash is empty for a similar reason, as the export leaves it out.
    EXPECT_EQ(back->username, "lea");
    EXPECT_EQ(back->passwordHash, "");
    EXPECT_FALSE(back->isActive);
    EXPECT_EQ(back->groupName, "Caisse");
}

TEST_F(UsersImportExportTest, RowCases) {
    service->addUser(User{.id = "k1", .username = "connu", .email = "connu@exemple.fr", .firstName = "A", .lastName = "B",
                          .phone = "0700", .groupId = "g1", .groupName = "Vente", .createdAt = DateTime::now()});
    service->addUser(User{.id = "k2", .username = "pris", .email = "pris@autre.fr", .createdAt = DateTime::now()});
    signInAs(admin());
    const auto path = write("in.csv",
                            "Email;Nom;Prenom;Telephone;Actif;Admin;Groupe;Created\n"
                            "court@exemple.fr;Court;Quatre;\n"                  // 2: four cells
                            ";Sans;Email;0600;1;1;G\n"                           // 3: skipped silently
                            "manque@exemple.fr;Sans Nom;;;1\n"                   // 4: missing last name
                            "connu@exemple.fr;Nouveau;Nom;;0;1;Autre\n"          // 5: known: phone and group stay
                            "Connu@exemple.fr;Autre;Casse\n"                     // 6: other case: new account
                            "double@exemple.fr;Un;Premier;;1;0\n"                // 7
                            "double@exemple.fr;Deux;Second;0611;1;0\n"           // 8: same address: an update
                            "pris@exemple.fr;Nom;Pris\n");                       // 9: user name taken
    const Json r = UsersImportService(*service, users->currentUser()).importUsersFromFile(path);
    EXPECT_EQ(r["imported"], 3);  // court, Connu, double
    EXPECT_EQ(r["updated"], 2);
    ASSERT_EQ(r["errors"], 2);
    EXPECT_EQ(r["errorMessages"][0], "Ligne 4: Email, Nom ou Prenom manquant (email=manque@exemple.fr, firstName=Sans Nom, lastName=)");
    EXPECT_EQ(r["errorMessages"][1], "Ligne 9: Un utilisateur avec ce nom existe deja");

    const auto shortRow = byEmail("court@exemple.fr");
    ASSERT_TRUE(shortRow);
    // The row stops after the phone, so the missing columns take their defaults: active, not
    // administrator, and no group at all rather than an empty name.
    EXPECT_TRUE(shortRow->isActive);
    EXPECT_FALSE(shortRow->isAdmin);
    EXPECT_FALSE(shortRow->groupName);
    const auto known = byEmail("connu@exemple.fr");
    EXPECT_EQ(known->firstName, "Nouveau");
    // An empty phone cell keeps the stored number, and the group cell "Autre" is ignored for an
    // account that already exists.
    EXPECT_EQ(known->phone, "0700");
    EXPECT_EQ(known->groupName, "Vente");
    EXPECT_FALSE(known->isActive);
    // The sixth column is applied here because the acting user is an administrator.
    EXPECT_TRUE(known->isAdmin);
    EXPECT_EQ(byEmail("double@exemple.fr")->firstName, "Deux");
    int doubles = 0;
    for (const auto& u : service->getUsers()) doubles += u.email == "double@exemple.fr";
    EXPECT_EQ(doubles, 1);
}

TEST_F(UsersImportExportTest, RightsOfTheImport) {
    // The header can be any text, since the first row is skipped unread. Both data rows ask for an
    // administrator: the first address is new, the second belongs to the administrator stored
    // below.
    const auto path = write("in.csv", "h\nnouveau@exemple.fr;N;P;;1;1\nadmin2@exemple.fr;A;B;;1;1\n");
    service->addUser(User{.id = "a2", .username = "admin2", .email = "admin2@exemple.fr", .isAdmin = true,
                          .createdAt = DateTime::now()});
    // Without an acting user the whole import is refused, so no row is handled and "nouveau" is
    // still new for the next call.
    const Json refused = UsersImportService(*service, std::nullopt).importUsersFromFile(path);
    EXPECT_EQ(refused["success"], false);
    EXPECT_EQ(refused["message"], "Vous n'avez pas le droit de créer des utilisateurs ou des groupes");

    const Json r = UsersImportService(*service, clerk()).importUsersFromFile(path);
    EXPECT_EQ(r["imported"], 1);
    EXPECT_EQ(r["errorMessages"][0], "Ligne 3: Seul un administrateur peut modifier un compte administrateur");
    EXPECT_FALSE(byEmail("nouveau@exemple.fr")->isAdmin) << "column 6 needs an administrator";
}

TEST_F(UsersImportExportTest, FileLevelOutcomes) {
    UsersImportService importer(*service, admin());
    // No "x.txt" exists; the extension is checked before the file is opened, so the format message
    // comes back rather than a read error.
    EXPECT_EQ(importer.importUsersFromFile(dir.file("x.txt"))["message"], "Format de fichier non supporté. Utilisez CSV ou XLSX.");
    // An empty CSV is a successful import of nothing, whereas the sheet without rows further down
    // is a failure.
    EXPECT_EQ(importer.importUsersFromFile(write("vide.csv", ""))["imported"], 0);
    EXPECT_TRUE(importer.importUsersFromFile(dir.file("absent.csv"))["message"].get<std::string>().starts_with(
        "Erreur lors de l'import: "));
    // Byte E9 opens a three-byte sequence in UTF-8 and the "a" after it cannot continue one, so
    // the text is refused. The "a" is written \x61 because a hex escape would otherwise take it as
    // a further digit.
    EXPECT_TRUE(importer.importUsersFromFile(write("latin1.csv", "h\nx@y.fr;L\xe9\x61;B\n"))["message"].get<std::string>().starts_with(
        "Erreur lors de l'import: "));

    // A single header row is enough for success, with nothing to import.
    xlsx::writeFile(dir.file("entete.xlsx"), {{.name = "Sheet1", .rows = {{std::string("Email")}}}});
    EXPECT_EQ(importer.importUsersFromFile(dir.file("entete.xlsx"))["success"], true);
    xlsx::writeFile(dir.file("vide.xlsx"), {{.name = "Sheet1"}});
    EXPECT_EQ(importer.importUsersFromFile(dir.file("vide.xlsx"))["message"], "Feuille vide");
}

TEST_F(UsersImportExportTest, XlsxRoundTripAndFailedWrites) {
    service->addUser(User{.id = "u1", .username = "lea", .email = "lea@exemple.fr", .firstName = "Léa", .lastName = "Dupont",
                          .isAdmin = true, .createdAt = DateTime::utc(2025, 1, 2)});
    const auto path = UsersExportService(*service, saveTo(dir.file("out.xlsx"))).exportUsersXlsx();
    ASSERT_TRUE(path);
    const auto sheets = xlsx::read(*path);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].name, "Sheet1");
    std::vector<std::vector<std::string>> expectedRows;
    // The expected date is taken from the stored account, so the test compares with what the
    // export itself reads back from the database.
    for (const auto& u : service->getUsers()) {
        if (u.id != "u1") continue;
        expectedRows = {{"Email", "Nom", "Prenom", "Telephone", "Actif", "Admin", "Groupe", "Created"},
                        {"lea@exemple.fr", "Léa", "Dupont", "", "1", "1", "", u.createdAt.toIso8601String()}};
    }
    const auto& rows = sheets[0].rows;
    EXPECT_EQ(rows.front(), expectedRows[0]);
    // The row is searched for rather than expected second, because the seeded account is in the
    // sheet as well and no order is assumed. Comparing with strings also shows that the flags were
    // written as text.
    EXPECT_NE(std::find(rows.begin(), rows.end(), expectedRows[1]), rows.end());

    // A cancelled dialog gives an empty result and no exception.
    EXPECT_FALSE(UsersExportService(*service, [](const SaveFileRequest&) { return std::nullopt; }).exportUsersCSV());
    // The parent folder is never created, so opening the file for writing fails.
    const auto unwritable = dir.file("absent-folder") / "out.csv";
    try {
        UsersExportService(*service, saveTo(unwritable)).exportUsersCSV();
        // Without this line, an export that returned normally would skip the catch and the test
        // would pass.
        ADD_FAILURE() << "a failed write reported as success";
    } catch (const UsersExportError& e) {
        EXPECT_TRUE(std::string(e.what()).starts_with("Erreur lors de l'export CSV: "));
    }
    EXPECT_THROW(UsersExportService(*service, saveTo(dir.file("absent-folder") / "o.xlsx")).exportUsersXlsx(), UsersExportError);
}

}  // namespace
}  // namespace tavrin::users
