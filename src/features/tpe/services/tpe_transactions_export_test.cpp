/*
 * Runs the export with a scripted save dialog and inspects the file it leaves on disk. Cell
 * contents are checked through the project's own spreadsheet reader, while number cells, widths
 * and colours are checked in the archive's raw XML. The second test covers the endings that leave
 * no file: an empty list, a cancelled dialog and a target that cannot be written.
 */
#include "features/tpe/services/tpe_transactions_export.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>

#include "platform/csv.h"
#include "platform/plugins/file_dialogs.h"
#include "scoped_time_zone.h"
#include "temp_dir.h"

namespace tavrin::testing {
namespace {

using tpe::exporterTransactionsTpe;
using tpe::TpeExportResult;
using tpe::TpeTransaction;

// The save dialog's answer as a test sets it; records what it proposed.
class TpeExportChosenPath : public FileSelector {
public:
    // Left unset, it plays a user who cancels the dialog.
    std::optional<std::filesystem::path> answer;
    // One entry per opening of the save dialog, so an empty vector shows that it was not opened.
    std::vector<FileDialogOptions> asked;
    std::optional<std::filesystem::path> openFile(const FileDialogOptions&) override { return std::nullopt; }
    std::vector<std::filesystem::path> openFiles(const FileDialogOptions&) override { return {}; }
    std::optional<std::filesystem::path> saveFile(const FileDialogOptions& o) override {
        asked.push_back(o);
        return answer;
    }
    std::optional<std::filesystem::path> directory(const FileDialogOptions&) override { return std::nullopt; }
};

// One part of the workbook's archive, as a spreadsheet application reads it.
std::string tpeExportZipEntry(const std::filesystem::path& file, const std::string& entry) {
    // `unzip -p` sends the entry's content alone to standard output. The quotes keep a space in
    // either name from splitting the argument.
    const std::string cmd = "unzip -p '" + file.string() + "' '" + entry + "'";
    std::string out;
    // If the command cannot start or finds no such entry, the result is an empty string and the
    // caller's searches fail on it.
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        while (const std::size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
        pclose(p);
    }
    return out;
}

TEST(TpeTransactionsExport, WritesOneStyledSheetWithTheListedRows) {
    ScopedTimeZone zone("Africa/Lagos");  // UTC+1
    TempDir dir;
    TpeExportChosenPath dialog;
    dialog.answer = dir.file("export.xlsx");
    // Puts other content at the target first, so the read below shows that the export replaced the
    // file.
    std::ofstream(*dialog.answer) << "ancien contenu";
    // The two rows differ in their description: t1 has an empty one, t2 has none at all. Both have
    // a reason, which only t2 may show.
    const std::vector<TpeTransaction> failed = {
        {.id = "t1", .phoneNumber = "066", .amount = 15000, .status = "FAILED", .description = "",
         .reason = "Acompte", .createdAt = DateTime::utc(2026, 3, 1, 23, 30), .typePayment = "MOMO"},
        {.id = "t2", .phoneNumber = "067", .docNumber = "VT-9", .amount = 250.5, .status = "FAILED",
         .reason = "Solde", .createdAt = DateTime::utc(2026, 3, 2, 8, 0), .clientNom = "Awa",
         .paidAt = DateTime::utc(2026, 3, 2, 8, 5)},
    };
    const TpeExportResult r = exporterTransactionsTpe(failed, dialog);
    EXPECT_EQ(r.kind, TpeExportResult::Kind::enregistre);
    EXPECT_EQ(r.message, "Export enregistré : " + dialog.answer->string());
    ASSERT_EQ(dialog.asked.size(), 1u);
    // The name holds the current time, so only its shape can be checked: eight digits, an
    // underscore and four digits.
    EXPECT_TRUE(std::regex_match(dialog.asked[0].suggestedName, std::regex(R"(tpe_transactions_\d{8}_\d{4}\.xlsx)")));
    ASSERT_EQ(dialog.asked[0].acceptedTypes.size(), 1u);
    EXPECT_EQ(dialog.asked[0].acceptedTypes[0].label, "Excel");

    const auto sheets = xlsx::read(*dialog.answer);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].name, "Transactions");
    ASSERT_EQ(sheets[0].rows.size(), 3u);
    EXPECT_EQ(sheets[0].rows[0],
              (std::vector<std::string>{"ID Transaction", "Client", "Payeur (N° Tavrin)", "Montant (FCFA)", "Statut",
                                        "N° Document", "Description", "Type paiement", "Date initiation",
                                        "Date règlement"}));
    const auto& a = sheets[0].rows[1];
    // A present but empty description stays empty beside a reason; 23:30 UTC is the next day at 00:30.
    EXPECT_EQ(a, (std::vector<std::string>{"t1", "", "066", "15000", "Échouée", "", "", "MOMO", "02/03/2026 00:30"}));
    // Without a description the reason "Solde" takes its column. The missing payment type is an
    // empty cell in the middle, so it stays in the row.
    EXPECT_EQ(sheets[0].rows[2],
              (std::vector<std::string>{"t2", "Awa", "067", "250.5", "Échouée", "VT-9", "Solde", "", "02/03/2026 09:00",
                                        "02/03/2026 09:05"}));

    // The reader returns each cell as text, so only the XML can tell a number from a text.
    const std::string sheetXml = tpeExportZipEntry(*dialog.answer, "xl/worksheets/sheet1.xml");
    // The amount is a number cell, not a text.
    EXPECT_TRUE(std::regex_search(sheetXml, std::regex(R"(<c r="D2"( s="\d+")?><v>15000</v></c>)"))) << sheetXml;
    // Columns are numbered from 1 here. The pattern accepts decimals after the width, so 32 and
    // 32.0 both match.
    for (const auto& [col, width] : std::vector<std::pair<int, std::string>>{
             {1, "32"}, {2, "22"}, {4, "16"}, {5, "14"}, {7, "28"}, {9, "20"}, {10, "20"}}) {
        const std::regex w("<col min=\"" + std::to_string(col) + "\" max=\"" + std::to_string(col) + "\" width=\"" +
                           width + R"((\.\d+)?")");
        EXPECT_TRUE(std::regex_search(sheetXml, w)) << col;
    }
    const std::string styles = tpeExportZipEntry(*dialog.answer, "xl/styles.xml");
    // The sheet gives its colours as six digits, and the file stores them with FF in front:
    // 0x1A56DB becomes FF1A56DB.
    EXPECT_NE(styles.find(R"(<color rgb="FFFFFFFF"/>)"), std::string::npos) << styles;
    EXPECT_NE(styles.find(R"(<fgColor rgb="FF1A56DB"/>)"), std::string::npos) << styles;
    EXPECT_NE(styles.find("<b/>"), std::string::npos);
}

TEST(TpeTransactionsExport, EmptyListCancelledDialogAndUnwritableTarget) {
    TempDir dir;
    TpeExportChosenPath dialog;
    const TpeExportResult vide = exporterTransactionsTpe({}, dialog);
    EXPECT_EQ(vide.kind, TpeExportResult::Kind::vide);
    EXPECT_EQ(vide.message, "Aucune transaction à exporter.");
    // The empty list is refused before the dialog opens, so the user is not asked for a path in
    // vain.
    EXPECT_TRUE(dialog.asked.empty());

    const std::vector<TpeTransaction> one = {{.id = "t1", .status = "pending"}};
    const TpeExportResult annule = exporterTransactionsTpe(one, dialog);  // the dialog answers none
    EXPECT_EQ(annule.kind, TpeExportResult::Kind::rien);
    EXPECT_TRUE(annule.message.empty());

    // A folder that is a file: no user, root included, can write there.
    std::ofstream(dir.file("fichier")) << "x";
    // The parent of this path is a regular file, so the write has to fail at this point.
    dialog.answer = dir.file("fichier") / "export.xlsx";
    const TpeExportResult erreur = exporterTransactionsTpe(one, dialog);
    EXPECT_EQ(erreur.kind, TpeExportResult::Kind::erreur);
    // The reason after the prefix depends on the system, so only the prefix is compared.
    EXPECT_TRUE(erreur.message.starts_with("Erreur lors de l'export: ")) << erreur.message;
    EXPECT_FALSE(std::filesystem::exists(*dialog.answer));
}

}  // namespace
}  // namespace tavrin::testing
