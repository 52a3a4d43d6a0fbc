/*
 * Tests the analytics export from three sides: the section dialog on its own, the CSV and workbook
 * contents built from hand-filled data, and the whole flow on a real screen. The content tests
 * call the text and sheet builders directly at a fixed time, then read the result back through the
 * CSV and workbook readers. The flow tests open a screen with a canned fetch, a manual clock and a
 * scripted file selector, trigger the export from the menu, and check the dialogs asked for, the
 * message bar and the files on disk. In those tests answers must be queued before the export
 * starts, and the event loop must settle before anything is checked.
 */
#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/currency/app_constants.h"

#include <cstdlib>
#include <fstream>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/widgets/message_bar.h"
#include "features/analytiques/screens/analytiques_screen.h"
#include "features/analytiques/screens/parts/analytiques_export_mixin.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/clock.h"
#include "platform/csv.h"
#include "platform/plugins/file_dialogs.h"
#include "platform/spreadsheet.h"
#include "scoped_time_zone.h"
#include "temp_dir.h"

namespace tavrin::analytiques {
namespace {

// Moves one dialog through full, empty, single and ten-of-eleven selections. The counter, the
// select-all wording and the export button all derive from the same ticks, so a change to one of
// them has to keep the other two in step.
TEST(AnalytiquesExportDialog, TicksCounterAndButtonFollowTheSelection) {
    ExportSectionsDialog d("csv", "Ce mois");
    EXPECT_EQ(d.counter()->text(), "11 / 11");
    EXPECT_EQ(d.selectAllRow()->text(), QString::fromUtf8("Tout désélectionner"));
    EXPECT_EQ(d.exportButton()->text(), "Exporter (11)");
    EXPECT_TRUE(d.exportButton()->isEnabled());

    // With everything ticked, the select-all row clears the lot. An empty selection must disable
    // the button, otherwise an export with no section could be started.
    QTest::mouseClick(d.selectAllRow(), Qt::LeftButton);
    EXPECT_EQ(d.counter()->text(), "0 / 11");
    EXPECT_EQ(d.selectAllRow()->text(), QString::fromUtf8("Tout sélectionner"));
    EXPECT_EQ(d.exportButton()->text(), "Exporter (0)");
    EXPECT_FALSE(d.exportButton()->isEnabled());
    EXPECT_TRUE(d.chosenKeys().empty());

    // Only the suppliers: exactly one key.
    QTest::mouseClick(d.sectionRow(7), Qt::LeftButton);
    // Row numbers are positions in the section list and start at 0, so row 7 is the eighth
    // section, whose key is "fournisseurs".
    EXPECT_EQ(d.chosenKeys(), std::vector<std::string>{"fournisseurs"});

    // Ten of eleven ticked: the select-all row ticks all, never clears.
    d.toggleAll();
    // The previous call went from one tick to eleven; unticking row 3 gives 10. The next toggleAll
    // must then go up to 11, since only a full selection is cleared by that row.
    d.toggle(3);
    EXPECT_EQ(d.tickedCount(), 10);
    d.toggleAll();
    EXPECT_EQ(d.tickedCount(), 11);
    const auto keys = d.chosenKeys();
    // An ASSERT, because front() and back() on an empty vector are undefined.
    ASSERT_EQ(keys.size(), 11u);
    EXPECT_EQ(keys.front(), "resume");
    EXPECT_EQ(keys.back(), "tickets");

    // Labels show their "&", and every icon the rows draw resolves.
    EXPECT_EQ(d.sectionRow(0)->text(), QString::fromUtf8("Résumé && KPIs globaux"));
    EXPECT_TRUE(unresolvedIconNames().empty());

    // A new dialog starts with everything ticked again.
    ExportSectionsDialog again("excel", "Ce mois");
    // Selection is not carried over from the first dialog, nor does it depend on the format passed
    // in.
    EXPECT_EQ(again.tickedCount(), 11);
}

// Exporting needs its own right: no user is refused, and so is a user who may only consult. The
// file name joins the period label, a moment in milliseconds and the extension.
TEST(AnalytiquesExportDialog, RightsAndSuggestedName) {
    EXPECT_FALSE(mayExport(std::nullopt));
    EXPECT_FALSE(mayExport(users::User{.id = "u", .directPermissions = {{"analytiques", {"consulter"}}}}));
    EXPECT_TRUE(mayExport(users::User{.id = "u", .directPermissions = {{"analytiques", {"exporter"}}}}));
    EXPECT_EQ(exportSuggestedName("Ce mois", 1700000000000, ".csv"), "analytiques_Ce_mois_1700000000000.csv");
    // Spaces become underscores and slashes become hyphens, as a slash would be taken for a folder
    // separator. The en dash stays, so "01/06 – 15/06" gives "01-06_–_15-06".
    EXPECT_EQ(exportSuggestedName(QString::fromUtf8("01/06 – 15/06"), 5, ".xlsx"),
              QString::fromUtf8("analytiques_01-06_–_15-06_5.xlsx"));
}

// ---------------------------------------------------------------------------
// File contents

std::vector<std::string> aexAllKeys() {
    // Takes the keys from the section list itself, so the expected texts below also pin the order
    // in which the sections are written.
    std::vector<std::string> keys;
    for (const auto& s : exportSections()) keys.emplace_back(s.key);
    return keys;
}

// Fixes the zone and the moment so that the "Généré le" line can be compared as a literal.
class AnalytiquesExportContents : public ::testing::Test {
protected:
    // Declared before now because members are built in declaration order: the local time below has
    // to be made with this zone already in force.
    testing::ScopedTimeZone tz{"Africa/Douala"};
    const DateTime now = DateTime::local(2026, 3, 10, 14, 5, 30);
};

TEST_F(AnalytiquesExportContents, CsvWholeForOneSectionAndForAnEmptyDataMap) {
    // Compares the whole text, so line order, blank lines and headings are all pinned. One blank
    // line ends the header and another precedes each section, which is why two stand before the
    // first heading.
    EXPECT_EQ(analyticsCsvText({}, {"tickets"}, "Ce mois", now),
              "ANALYTIQUES ERP - RAPPORT\n"
              "Période:,Ce mois\n"
              "Généré le:,10/03/2026 14:05\n"
              "Modules:,tickets\n"
              "\n"
              "\n"
              "=== SUPPORT ===\n"
              "Total Tickets,0\n"
              "Résolus,0\n");
    // Every key absent: zeros everywhere, no "stats" lines, "--" for the
    // hours, only the column lines of the lists.
    EXPECT_EQ(analyticsCsvText({}, aexAllKeys(), "Ce mois", now),
              "ANALYTIQUES ERP - RAPPORT\n"
              "Période:,Ce mois\n"
              "Généré le:,10/03/2026 14:05\n"
              "Modules:,resume | ventes | agents | clients | articles | caisse | stock | fournisseurs | devis | crm | "
              "tickets\n"
              "\n"
              "\n=== RÉSUMÉ ===\nMRR Estimé,0 FCFA\nMarge Brute,0 FCFA\nTaux Marge,0.0%\nCroissance CA,0.0%\n"
              "Taux Fidélité,0.0%\n"
              "\n=== VENTES ===\nNb Clients Uniques,0\nPanier Moyen,0 FCFA\nVentes/Jour,0.0\nTaux Annulation,0.0%\n"
              "Montant Annulé,0 FCFA\n"
              "\n=== AGENTS ===\nAgent,CA,Nb Ventes\n"
              "\n=== CLIENTS ===\n#,Client,CA,Achats\n"
              "\n=== ARTICLES ===\n#,Article,CA,Quantité\n"
              "\n=== CAISSE ===\nHeure Ouverture Moy,--\nHeure Fermeture Moy,--\nÉcart Moyen,0 FCFA\n"
              "Taux Utilisation,0.0%\n\nOuvertures par Agent\nAgent,Sessions\n"
              "\n=== STOCK ===\nValeur Stock,0 FCFA\nEntrées,0\nSorties,0\nBalance,0\n"
              "\n=== FOURNISSEURS ===\nTotal,0\nActifs,0\n"
              "\n=== DEVIS ===\nMontant Total,0 FCFA\nTaux Conversion,0.0%\n"
              "\n=== CRM ===\nPipeline,0 FCFA\nTaux Conv Prospect,0.0%\n"
              "\n=== SUPPORT ===\nTotal Tickets,0\nRésolus,0\n");
}

// A CSV line as the shared reader reads it back.
std::vector<csv::Row> aexCsvRows(const std::string& text) { return csv::read(text, ','); }

// Finds the first line whose first field matches, skipping blank lines, which have no field to
// read. The pointer refers into rows and is valid only while that vector lives unchanged. Null
// means there is no such line.
const csv::Row* aexCsvLine(const std::vector<csv::Row>& rows, const std::string& first) {
    for (const auto& r : rows)
        if (!r.empty() && r[0] == first) return &r;
    return nullptr;
}

// Each value is chosen to show one rule: rounding, a lost sign, a default, quoting or the formula
// guard. Reading the text back through the CSV reader checks what a consumer gets, and the raw
// text is searched at the end for what a reader hides.
TEST_F(AnalytiquesExportContents, CsvValuesQuotedNamesAndFormulaGuard) {
    AnalyticsData d;
    d.stats = StatsGlobal{.ca = 125000, .fondsCaisseMoyen = 5000, .nbAnnulations = 2, .nbVentes = 40, .ticketMoyen = 3125};
    // Negative on purpose: the export drops the sign, so the line reads 1 500 FCFA.
    d.ecartCaisseMoyen = -1500;
    // A placeholder that is present is copied as it stands, while the closing time, left unset,
    // falls back to "--". The two cases give different texts.
    d.heureOuvertureMoyenne = "--:--";
    // These are written as whole numbers: 30.5 gives 31, 42.9 gives 43 and -12.4 gives -12.
    d.stockMovementStats = StockMovementStats{.totalEntrees = 30.5, .totalSorties = 42.9, .balance = -12.4};
    // A map that is present but empty must still total 0, like an absent one.
    d.ticketsParAgent = KpiMap<std::string, std::int64_t>{};
    d.topClients = std::vector<TopClient>{{.ca = 9000, .nbVentes = 3, .nom = "Dupont, Fils & Cie"},
                                          {.ca = 800, .nbVentes = 1, .nom = "Ligne 1\nLigne 2"},
                                          {.ca = 500, .nbVentes = 1, .nom = "=1+1"},
                                          {.ca = 100, .nbVentes = 1, .nom = "@x"}};
    d.caByPersonnel = KpiMap<std::string, double>{{"-Moins", 1000}, {"Awa", 2500}};
    // The two maps overlap only on Awa. "-Moins" has turnover without a count and gets 0 sales;
    // "Seul" has a count without turnover and is left out.
    d.nbVentesByPersonnel = KpiMap<std::string, std::int64_t>{{"Awa", 4}, {"Seul", 9}};
    // One decimal is kept: 2.26 gives 2.3, and the 12.46 below gives 12.5%.
    d.nombreVentesParJour = 2.26;
    d.tauxMargeBrute = 12.46;

    const std::string text = analyticsCsvText(d, aexAllKeys(), "Ce mois", now);
    const auto rows = aexCsvRows(text);
    // U+202F, the narrow no-break space, separates thousands. An ordinary space in the expected
    // text would look the same and fail.
    const std::string nnbsp = "\u202F";
    const struct {
        const char* label;
        std::string value;
    } cases[] = {
        {"CA Total", "125" + nnbsp + "000 FCFA"},
        {"Nb Ventes", "40"},
        {"Annulations", "2"},
        {"Taux Marge", "12.5%"},
        {"Ventes/Jour", "2.3"},
        {"Écart Moyen", "1" + nnbsp + "500 FCFA"},  // a shortfall shows as a positive amount
        {"Heure Ouverture Moy", "--:--"},
        {"Heure Fermeture Moy", "--"},
        {"Entrées", "31"},
        {"Sorties", "43"},
        {"Balance", "-12"},  // a number the export writes: no apostrophe
        {"Total Tickets", "0"},
    };
    for (const auto& c : cases) {
        // Checked with an ASSERT before the pointer is read, so a missing label stops the test
        // with its name instead of crashing it.
        const csv::Row* r = aexCsvLine(rows, c.label);
        ASSERT_NE(r, nullptr) << c.label;
        EXPECT_EQ(*r, (csv::Row{c.label, c.value})) << c.label;
    }
    // A comma or a line break in a name stays in its one field.
    EXPECT_EQ(*aexCsvLine(rows, "1"), (csv::Row{"1", "Dupont, Fils & Cie", "9" + nnbsp + "000 FCFA", "3"}));
    // The client lines are looked up by rank. The article list numbers its lines too, but it is
    // empty here, so "2" can only be a client.
    EXPECT_EQ(*aexCsvLine(rows, "2"), (csv::Row{"2", "Ligne 1\nLigne 2", "800 FCFA", "1"}));
    // Names a spreadsheet would run get the apostrophe, and read back whole.
    EXPECT_EQ(*aexCsvLine(rows, "3"), (csv::Row{"3", "'=1+1", "500 FCFA", "1"}));
    EXPECT_EQ(*aexCsvLine(rows, "4"), (csv::Row{"4", "'@x", "100 FCFA", "1"}));
    // The apostrophe belongs to the file format, so the reader's counterpart must be able to take
    // it off and give the name back.
    EXPECT_EQ(csv::unescapeFormula((*aexCsvLine(rows, "3"))[1]), "=1+1");
    // Agents in the turnover map's order; one only counted gets no line.
    EXPECT_EQ(*aexCsvLine(rows, "'-Moins"), (csv::Row{"'-Moins", "1" + nnbsp + "000 FCFA", "0"}));
    EXPECT_EQ(*aexCsvLine(rows, "Awa"), (csv::Row{"Awa", "2" + nnbsp + "500 FCFA", "4"}));
    EXPECT_EQ(aexCsvLine(rows, "Seul"), nullptr);
    // Only the fields that need it are quoted; no byte-order mark, no "\r".
    EXPECT_NE(text.find("\n1,\"Dupont, Fils & Cie\","), std::string::npos);
    // The line break inside a client's name is a bare "\n" as well, so this holds for the whole
    // text, quoted fields included.
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_FALSE(text.starts_with("\xEF\xBB\xBF"));
}

// The workbook as the project's reader reads it back.
std::vector<xlsx::Sheet> aexReadBack(const AnalyticsData& d, const std::vector<std::string>& keys, const DateTime& now) {
    // Goes through the real file bytes rather than comparing the sheets in memory. Cells come back
    // as text whatever their type was, so the checks on number cells further down use the sheets
    // before they are written.
    return xlsx::readBytes(xlsx::write(analyticsWorkbookSheets(d, keys, "Ce mois", now)));
}

using AexRows = std::vector<std::vector<std::string>>;

// Checks the workbook twice: first as text read back from its bytes, for names, order and layout,
// then as typed cells, for numbers and formats. Row and column indexes start at 0 throughout.
TEST_F(AnalytiquesExportContents, WorkbookSheetsRowsAndNumericFigures) {
    const auto one = aexReadBack({}, {"tickets"}, now);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].name, "Support");

    AnalyticsData d;
    d.caByPersonnel = KpiMap<std::string, double>{{"a1", 1500}, {"Z1", 2000}};
    // b1 has only a count and yet gets a row in the workbook, where the CSV would drop it. The
    // missing turnover or count is filled with 0.
    d.nbVentesByPersonnel = KpiMap<std::string, std::int64_t>{{"b1", 2}, {"Z1", 3}};
    // Rounding goes to the nearest whole number on both sides of zero: 22.6 gives 23 and -12.6
    // gives -13.
    d.stockMovementStats = StockMovementStats{.totalEntrees = 10, .totalSorties = 22.6, .balance = -12.6};
    d.ticketsParAgent = KpiMap<std::string, std::int64_t>{{"Ali", 3}, {"Bea", 5}};
    // One resolved ticket out of 3 + 5 = 8 gives the rate of 12.5 expected below.
    d.nombreTicketsResolved = 1;
    d.tempsResolutionParPriorite = KpiMap<std::string, double>{{"urgent", 2.5}};
    fournisseurs::Fournisseur f;
    f.nom = "=Grossiste";
    d.topFournisseurs = std::vector<fournisseurs::Fournisseur>{f};
    const auto all = aexReadBack(d, aexAllKeys(), now);
    std::vector<std::string> names;
    for (const auto& s : all) names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Résumé", "Ventes", "Agents", "Clients", "Articles", "Caisse", "Stock",
                                               "Fournisseurs", "Devis", "CRM", "Support"}));
    for (const auto& s : all) {
        // Rows 0 to 2 are read just below, so a shorter sheet has to stop the test here.
        ASSERT_GE(s.rows.size(), 3u) << s.name;
        EXPECT_EQ(s.rows[0].size(), 3u) << s.name;
        EXPECT_EQ(s.rows[0][1], "Ce mois") << s.name;
        EXPECT_EQ(s.rows[0][2], "Généré le 10/03/2026 14:05") << s.name;
        EXPECT_TRUE(s.rows[1].empty()) << s.name;
        // Without "stats" the summary starts on row 4.
        if (s.name != "Résumé") {
            EXPECT_FALSE(s.rows[2].empty()) << s.name;
        }
    }
    // "stats" absent: rows 2 and 3 blank, then the ten pair rows.
    const auto& resume = all[0].rows;
    EXPECT_EQ(resume[0][0], "RÉSUMÉ PÉRIODE");
    EXPECT_TRUE(resume[2].empty());
    EXPECT_EQ(resume[3], (std::vector<std::string>{"MRR Estimé", "0"}));
    EXPECT_EQ(resume.size(), 13u);

    // Row 0 is the title, row 1 is blank and row 2 holds the column names, so the slice covers the
    // names and three agents. Z1's average stays 0 despite 2000 over 3 sales: that column is not
    // worked out from the two beside it.
    EXPECT_EQ(AexRows(all[2].rows.begin() + 2, all[2].rows.begin() + 6),
              (AexRows{{"Agent", "CA Total", "Nb Ventes", "CA Moyen/Vente", "Annulations"},
                       {"Z1", "2000", "3", "0", "0"},
                       {"a1", "1500", "0", "0", "0"},
                       {"b1", "0", "2", "0", "0"}}));
    const auto& stock = all[6].rows;
    EXPECT_EQ(stock[7], (std::vector<std::string>{"Balance Nette", "-13"}));
    EXPECT_EQ(stock[6], (std::vector<std::string>{"Total Sorties", "23"}));
    // A text cell is never evaluated: the supplier's name stays as typed.
    EXPECT_EQ(all[7].rows[6], (std::vector<std::string>{"1", "=Grossiste"}));
    const auto& support = all[10].rows;
    EXPECT_EQ(support[2], (std::vector<std::string>{"Total Tickets", "8"}));
    EXPECT_EQ(support[4], (std::vector<std::string>{"Taux Résolution", "12.5"}));
    // Compares everything from row 6 to the end, so an extra or missing row in either table fails.
    // The blank row between the two tables counts as one.
    EXPECT_EQ(AexRows(support.begin() + 6, support.end()),
              (AexRows{{"Tickets par Agent"}, {"Agent", "Tickets"}, {"Ali", "3"}, {"Bea", "5"}, {},
                       {"Temps Résolution par Priorité"}, {"Priorité", "Heures moy."}, {"urgent", "2.5"}}));
    // With no ticket there is nothing to divide by, and the rate shows a dash instead of a
    // misleading 0.
    EXPECT_EQ(aexReadBack({}, {"tickets"}, now)[0].rows[4], (std::vector<std::string>{"Taux Résolution", "—"}));

    // Figures are number cells a spreadsheet sums (the two agents' sales add
    // up to 3 500), labels and names text; no style on any sheet.
    const auto sheets = analyticsWorkbookSheets(d, aexAllKeys(), "Ce mois", now);
    for (const auto& s : sheets) {
        EXPECT_FALSE(s.boldFirstRow) << s.name;
        EXPECT_TRUE(s.columnWidths.empty()) << s.name;
        for (const auto& row : s.rows)
            if (!row.empty()) EXPECT_TRUE(std::holds_alternative<std::string>(row[0])) << s.name;
    }
    const auto& agents = sheets[2].rows;
    double somme = 0;
    // The agents fill rows 3 to 5, after the title, the blank row and the column names: 2000 +
    // 1500 + 0 = 3500.
    for (std::size_t r = 3; r < 6; ++r) {
        ASSERT_TRUE(std::holds_alternative<double>(agents[r][1])) << r;
        somme += std::get<double>(agents[r][1]);
    }
    EXPECT_DOUBLE_EQ(somme, 3500);
    // The cell itself holds the rounded 23, not 22.6 displayed as 23, so a sum in the spreadsheet
    // agrees with what is seen.
    EXPECT_EQ(std::get<double>(sheets[6].rows[6][1]), 23) << "the stock exits as a whole number";
    EXPECT_EQ(std::get<double>(sheets[10].rows[4][1]), 12.5) << "a rate in percent";
    // Each keeps its unit beside it, as the screens write it: the currency
    // for an amount, "%" for a rate, "u." for units, "h" for hours.
    EXPECT_EQ(sheets[10].numberFormats.at({4, 1}), "0.0\" %\"");
    EXPECT_EQ(sheets[6].numberFormats.at({6, 1}), "#,##0\" u.\"");
    // Row 13: the agents' table takes rows 6 to 9, row 10 is blank, and the title and column names
    // of the second table take 11 and 12.
    EXPECT_EQ(sheets[10].numberFormats.at({13, 1}), "0.0\" h\"") << "the hours of the urgent tickets";
    EXPECT_EQ(sheets[2].numberFormats.at({3, 1}), "#,##0 \"" + AppConstants::currencySymbol + "\"") << "an amount";
    EXPECT_TRUE(std::holds_alternative<std::string>(sheets[7].rows[6][1])) << "a supplier's name stays text";
}

// ---------------------------------------------------------------------------
// The flow, driven on a real screen

// Answers the save dialogs as a user would, and remembers what they asked.
class AexAnsweringSelector : public FileSelector {
public:
    std::optional<std::filesystem::path> openFile(const FileDialogOptions&) override { return std::nullopt; }
    std::vector<std::filesystem::path> openFiles(const FileDialogOptions&) override { return {}; }
    std::optional<std::filesystem::path> directory(const FileDialogOptions&) override { return std::nullopt; }
    // Records the request first, then runs whileOpen, and only then picks the answer, so the hook
    // acts as if the dialog were still on screen. With no answer left it behaves as a cancel.
    std::optional<std::filesystem::path> saveFile(const FileDialogOptions& options) override {
        asked.push_back(options);
        if (whileOpen) whileOpen();
        if (answers.empty()) return std::nullopt;
        auto a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    // Used up from the front, one per save dialog. An empty optional is an explicit cancel.
    std::vector<std::optional<std::filesystem::path>> answers;
    // Not cleared between exports, so a test that exports twice finds the second export's dialogs
    // after the first one's.
    std::vector<FileDialogOptions> asked;
    std::function<void()> whileOpen;  // what happens while the dialog is up
};

// Holds what the screen and the flow need for one test: the user, the clock, the file answers and
// a private folder. A test sets the user and calls open(), then queues answers and exports.
class AnalytiquesExportFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before it is installed, so that code asking for the time gets this moment from the
        // start.
        clock->set(DateTime::local(2026, 3, 10, 14, 5, 30));
        Clock::setInstance(clock);
    }
    void TearDown() override {
        // Background loads finish first, then the window goes with the screen it owns, and the
        // clock is put back last because the screen may still ask for the time until then.
        ventes::LatestLoad::waitForTests();
        window.reset();
        Clock::setInstance(nullptr);
    }
    void open(AnalyticsData d) {
        AnalytiquesScreen::Options o;
        // Reads the fixture's user at the time of the call rather than a copy, so the screen and
        // the flow see the same user.
        o.currentUser = [this] { return user; };
        // Ignores the requested dates and hands back the same data, whatever period the screen
        // loads.
        o.fetch = [d](const DateTime&, const DateTime&) { return d; };
        window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        screen = new AnalytiquesScreen(std::move(o), window.get());
        screen->resize(1280, 800);
        window->show();
        ventes::LatestLoad::waitForTests();
        QCoreApplication::processEvents();
        // Installed after the first load has been delivered, so an export finds its data in place.
        // The selector is passed by address and outlives the window.
        flow = installAnalyticsExport(*screen, {.currentUser = [this] { return user; }, .files = &files});
    }
    // The menu's entry, then the section dialog's export button.
    void exportFromMenu(const QString& format, const std::vector<int>& untick = {}) {
        // Rows in untick are clicked once, which clears them because a new dialog starts full. The
        // ASSERT leaves only this helper; the calling test carries on.
        screen->onExport(format);
        auto* dialog = shownDialog();
        ASSERT_NE(dialog, nullptr);
        for (int i : untick) QTest::mouseClick(dialog->sectionRow(i), Qt::LeftButton);
        QTest::mouseClick(dialog->exportButton(), Qt::LeftButton);
        settle();
    }
    static void settle() {
        // The first pass lets queued work start, the wait lets it finish, and the second pass
        // delivers what it posted back to the interface. Checking the bar without that last pass
        // could read the earlier message.
        QCoreApplication::processEvents();
        ventes::LatestLoad::waitForTests();
        QCoreApplication::processEvents();
    }
    // The section dialog on screen (a closed one waits for its deletion).
    ExportSectionsDialog* shownDialog() const {
        // Visibility has to be tested because a second export in the same test may find the first
        // dialog still among the children.
        for (auto* d : screen->findChildren<ExportSectionsDialog*>())
            if (d->isVisible()) return d;
        return nullptr;
    }
    QString barText() const { return MessageBar::of(window.get())->text(); }
    std::vector<std::filesystem::path> filesInDir() const {
        // Lists the whole folder, so a temporary file left beside the target shows up too. The
        // order of the entries is unspecified, which is why the tests compare with one file at
        // most.
        std::vector<std::filesystem::path> out;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) out.push_back(e.path());
        return out;
    }
    static std::vector<int> aexAllBut(int keep) {
        // Gives the rows to untick so that one stays: for keep = 10 that is 0 to 9, leaving only
        // "tickets".
        std::vector<int> out;
        for (int i = 0; i < kExportSectionCount; ++i)
            if (i != keep) out.push_back(i);
        return out;
    }

    testing::ScopedTimeZone tz{"Africa/Douala"};
    testing::TempDir dir;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::optional<users::User> user = users::User{.id = "u", .directPermissions = {{"analytiques", {"consulter", "exporter"}}}};
    // Declared before window and so destroyed after it, which keeps the flow's pointer valid while
    // the screen exists.
    AexAnsweringSelector files;
    std::unique_ptr<QWidget> window;
    // Owned by window through Qt's parent link; it dangles once the window is reset.
    AnalytiquesScreen* screen = nullptr;
    AnalyticsExportFlow* flow = nullptr;
};

TEST_F(AnalytiquesExportFlowTest, CsvFromTheMenuIsSavedWhereTheUserChose) {
    AnalyticsData d;
    d.ticketsParAgent = KpiMap<std::string, std::int64_t>{{"Ali", 2}};
    d.nombreTicketsResolved = 1;
    open(d);
    const auto target = dir.file("rapport.csv");
    files.answers = {target};
    exportFromMenu("csv", aexAllBut(10));

    ASSERT_EQ(files.asked.size(), 1u);
    EXPECT_EQ(files.asked[0].title, "Sauvegarder l'export CSV");
    EXPECT_TRUE(files.asked[0].initialDirectory.empty());
    ASSERT_EQ(files.asked[0].acceptedTypes.size(), 1u);
    EXPECT_EQ(files.asked[0].acceptedTypes[0].extensions, std::vector<std::string>{"csv"});
    // The clock counts in microseconds and the file name in milliseconds, hence the division by
    // 1000.
    const std::string ms = std::to_string(clock->nowMicrosecondsUtc() / 1000);
    EXPECT_EQ(files.asked[0].suggestedName, "analytiques_Ce_mois_" + ms + ".csv");

    // Rebuilding the text gives the same "Généré le" line because the manual clock has not moved
    // since the export.
    EXPECT_EQ(csv::readFileBytes(target), analyticsCsvText(d, {"tickets"}, "Ce mois", DateTime::now()));
    EXPECT_NE(csv::readFileBytes(target).find("Total Tickets,2\nRésolus,1\n"), std::string::npos);
    EXPECT_EQ(barText(), QString::fromUtf8("✓ Export complété avec succès"));
    EXPECT_EQ(MessageBar::of(window.get())->kind(), MessageKind::success);
    // Only the target may remain: nothing written along the way is left beside it.
    EXPECT_EQ(filesInDir(), std::vector<std::filesystem::path>{target});
}

TEST_F(AnalytiquesExportFlowTest, WorkbookFromTheMenuHoldsTheChosenSheets) {
    open({});
    const auto target = dir.file("rapport.xlsx");
    std::ofstream(target) << "ancien";  // an existing file is replaced
    files.answers = {target};
    // Rows 0, 6 and 10 stay ticked, which are the summary, the stock and the support sheets.
    exportFromMenu("excel", {1, 2, 3, 4, 5, 7, 8, 9});

    ASSERT_EQ(files.asked.size(), 1u);
    EXPECT_EQ(files.asked[0].title, "Sauvegarder l'export Excel");
    EXPECT_TRUE(files.asked[0].suggestedName.ends_with(".xlsx"));
    EXPECT_EQ(files.asked[0].acceptedTypes[0].extensions, std::vector<std::string>{"xlsx"});
    std::vector<std::string> names;
    for (const auto& s : xlsx::read(target)) names.push_back(s.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Résumé", "Stock", "Support"}));
    EXPECT_EQ(barText(), QString::fromUtf8("✓ Export complété avec succès"));
    EXPECT_EQ(filesInDir(), std::vector<std::filesystem::path>{target});
}

TEST_F(AnalytiquesExportFlowTest, CancelsAndAnUnknownFormat) {
    open({});
    // Closing the section dialog exports nothing.
    screen->onExport("csv");
    auto* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    // Closed without going through the export button, so no save dialog may be asked for.
    dialog->reject();
    QCoreApplication::processEvents();
    EXPECT_TRUE(files.asked.empty());

    // A cancelled save writes nothing and leaves only the progress message;
    // a format other than "excel" exports CSV and names itself.
    files.answers = {std::nullopt};
    exportFromMenu("pdf");
    ASSERT_EQ(files.asked.size(), 1u);
    EXPECT_EQ(files.asked[0].title, "Sauvegarder l'export CSV");
    EXPECT_EQ(barText(), QString::fromUtf8("Export PDF en cours…"));
    EXPECT_TRUE(filesInDir().empty());
}

TEST_F(AnalytiquesExportFlowTest, AFailedWriteLeavesTheExistingFileWhole) {
    open({});
    // A name so long that nothing can be written beside it.
    const auto target = dir.file(std::string(250, 'r'));
    std::ofstream(target) << "ancien";
    files.answers = {target};
    exportFromMenu("csv");
    EXPECT_TRUE(barText().startsWith(QString::fromUtf8("✗ Erreur lors de l'export: Impossible d'écrire le fichier")))
        << barText().toStdString();
    EXPECT_EQ(csv::readFileBytes(target), "ancien");
    EXPECT_EQ(filesInDir(), std::vector<std::filesystem::path>{target});

    // A workbook that cannot be written falls back to CSV for the same sections.
    const auto fallback = dir.file("repli.csv");
    // The first answer goes to the workbook's dialog, the second to the CSV dialog that follows
    // the failure.
    files.answers = {target, fallback};
    exportFromMenu("excel", aexAllBut(0));
    // One dialog from the CSV attempt above, then one for the workbook and one for its fallback.
    ASSERT_EQ(files.asked.size(), 3u);
    EXPECT_EQ(files.asked[1].title, "Sauvegarder l'export Excel");
    EXPECT_EQ(files.asked[2].title, "Sauvegarder l'export CSV");
    EXPECT_EQ(csv::readFileBytes(target), "ancien");
    EXPECT_NE(csv::readFileBytes(fallback).find("Modules:,resume\n"), std::string::npos);
    EXPECT_EQ(barText(), QString::fromUtf8("✓ Export complété avec succès"));
}

TEST_F(AnalytiquesExportFlowTest, AWorkbookThatCannotBeBuiltFallsBackToCsv) {
    open({});
    // The workbook layer's private temporary folder cannot be made.
    const auto notAFolder = dir.file("pas-un-dossier");
    std::ofstream(notAFolder) << "x";
    const char* old = std::getenv("TMPDIR");
    // Copied into a string because setenv may invalidate the pointer getenv returned.
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    setenv("TMPDIR", notAFolder.c_str(), 1);
    const auto target = dir.file("repli.csv");
    files.answers = {target};
    // The steps of exportFromMenu are written out here because the bar has to be read, and TMPDIR
    // put back, before the settling at its end.
    screen->onExport("excel");
    auto* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(dialog->exportButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    // The CSV dialog opens straight away; the progress message still names EXCEL.
    EXPECT_EQ(barText(), QString::fromUtf8("Export EXCEL en cours…"));
    // An unset variable has to be unset again: giving it an empty value would be a different state
    // for later tests.
    if (saved)
        setenv("TMPDIR", saved->c_str(), 1);
    else
        unsetenv("TMPDIR");
    settle();
    // Building fails before any path is needed, so the user sees the CSV dialog alone. In a failed
    // write, the Excel dialog has already been answered by then.
    ASSERT_EQ(files.asked.size(), 1u);
    EXPECT_EQ(files.asked[0].title, "Sauvegarder l'export CSV");
    EXPECT_TRUE(csv::readFileBytes(target).starts_with("ANALYTIQUES ERP - RAPPORT\n"));
    EXPECT_EQ(barText(), QString::fromUtf8("✓ Export complété avec succès"));
}

TEST_F(AnalytiquesExportFlowTest, TheScreenClosedDuringTheSaveDialogStillGetsItsFile) {
    open({});
    const auto target = dir.file("rapport.csv");
    files.answers = {target};
    // Destroys the screen while saveFile is still on the call stack, so the flow must not touch
    // the screen or its widgets once the answer comes back.
    files.whileOpen = [this] {
        window.reset();
        screen = nullptr;
    };
    screen->onExport("csv");
    QTest::mouseClick(shownDialog()->exportButton(), Qt::LeftButton);
    // settle() is static and uses neither window nor screen, both gone by now. The message bar
    // went with them, so only the file is checked.
    settle();
    EXPECT_EQ(files.asked.size(), 1u);
    EXPECT_TRUE(csv::readFileBytes(target).starts_with("ANALYTIQUES ERP - RAPPORT\n"));
}

// The section dialog over the screen, for a look by eye, written only when
// TAVRIN_SCREENSHOT_DIR names a folder.
TEST_F(AnalytiquesExportFlowTest, Screenshots) {
    const QString out = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    qApp->setStyleSheet(AppTheme::styleSheet());
    open({});
    for (const char* format : {"excel", "csv"}) {
        auto* dialog = flow->exportData(QString::fromLatin1(format));
        ASSERT_NE(dialog, nullptr);
        // The CSV picture shows a partial selection, 9 of 11, while the Excel one shows the full
        // one.
        if (QString::fromLatin1(format) == "csv") {
            dialog->toggle(2);
            dialog->toggle(5);
        }
        QCoreApplication::processEvents();
        // Runs the event loop a little longer so that pending layout and painting are done before
        // the grab.
        QTest::qWait(50);
        dialog->grab().save(out + "/analytiques_export_" + format + ".png");
        // Closes this dialog before the next format opens its own.
        dialog->reject();
        QCoreApplication::processEvents();
    }
}

TEST_F(AnalytiquesExportFlowTest, AUserWithoutTheRightExportsNothing) {
    user = users::User{.id = "u", .directPermissions = {{"analytiques", {"consulter"}}}};
    open({});
    // A ready answer means that an export slipping through would really write a file and fail the
    // last check.
    files.answers = {dir.file("x.csv")};
    screen->onExport("csv");
    EXPECT_EQ(shownDialog(), nullptr);
    EXPECT_EQ(barText(), QString::fromUtf8(kExportRefused));
    // Skips the dialog and calls the flow directly: the right is checked here as well, not only
    // when the menu opens the dialog. The bar already shows the refusal from before, so the
    // absence of a save dialog is what tells the two apart.
    flow->performExport("excel", {"resume"});
    ventes::LatestLoad::waitForTests();
    EXPECT_EQ(barText(), QString::fromUtf8(kExportRefused));
    EXPECT_TRUE(files.asked.empty());
    EXPECT_TRUE(filesInDir().empty());
}

}  // namespace
}  // namespace tavrin::analytiques
