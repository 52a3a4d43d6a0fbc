#pragma once
// The export of the screen's figures: the dialog that picks the sections,
// in one fixed order everywhere, and the rules shared by both file kinds.

#include <QDialog>

#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/analytiques/screens/parts/analytiques_models.h"
#include "features/users/models/user.h"
#include "platform/spreadsheet.h"

class QLabel;
class QPushButton;

namespace tavrin {
class FileSelector;
}
namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::analytiques {

class AnalytiquesScreen;

struct ExportSection {
    const char* key;
    const char* label;
    const char* icon;
};
inline constexpr int kExportSectionCount = 11;
const std::array<ExportSection, kExportSectionCount>& exportSections();

// Whether the user may export the module's figures.
bool mayExport(const std::optional<users::User>& user);
inline constexpr const char* kExportRefused =
    "✗ Erreur lors de l'export: Vous n'avez pas la permission d'effectuer cette action";

// "analytiques_<period, spaces as "_", "/" as "-">_<ms since 1970><ext>".
QString exportSuggestedName(const QString& periodLabel, std::int64_t nowMs, const QString& extension);

// Every section ticked when it opens; nothing is remembered between exports.
class ExportSectionsDialog : public QDialog {
    Q_OBJECT
public:
    ExportSectionsDialog(const QString& format, const QString& periodLabel, QWidget* parent = nullptr);

    int tickedCount() const;
    bool isTicked(int index) const { return ticked_[static_cast<std::size_t>(index)]; }
    // The ticked keys in the table's order.
    std::vector<std::string> chosenKeys() const;
    void toggle(int index);
    // Clears all when all are ticked, else ticks all.
    void toggleAll();

    QPushButton* selectAllRow() const { return selectAll_; }
    QLabel* counter() const { return counter_; }
    QPushButton* exportButton() const { return export_; }
    QPushButton* sectionRow(int index) const { return rows_[static_cast<std::size_t>(index)]; }

private:
    void refresh();

    std::array<bool, kExportSectionCount> ticked_{};
    std::array<QPushButton*, kExportSectionCount> rows_{};
    QPushButton* selectAll_ = nullptr;
    QLabel* counter_ = nullptr;
    QPushButton* export_ = nullptr;
};

// The CSV file of the chosen sections (UTF-8 without byte-order mark, ",",
// a line feed after every line), read from the data map as it stands. Fields
// holding a comma, a quote or a line break are quoted; names that users
// typed get a leading apostrophe when a spreadsheet would run them as a
// formula.
std::string analyticsCsvText(const AnalyticsData& data, const std::vector<std::string>& keys,
                             const QString& periodLabel, const DateTime& now);
// One sheet of text cells per chosen section, in the table's order, no style.
std::vector<xlsx::SheetToWrite> analyticsWorkbookSheets(const AnalyticsData& data, const std::vector<std::string>& keys,
                                                        const QString& periodLabel, const DateTime& now);

struct AnalyticsExportOptions {
    // The logged-in user whose "exporter" right is checked; unset: the user service's.
    std::function<std::optional<users::User>()> currentUser{};
    // The save dialogs; null: the platform's.
    FileSelector* files = nullptr;
};

// The export of one screen, from the header's menu to the message that
// reports it. It lives as the screen's child and reads the screen's data map
// and period at the moment of the export. The file is written on a worker,
// beside the chosen path and renamed over it; success shows after the rename.
class AnalyticsExportFlow : public QObject {
    Q_OBJECT
public:
    AnalyticsExportFlow(AnalytiquesScreen& screen, AnalyticsExportOptions options);
    ~AnalyticsExportFlow() override;

    // The menu's entry: refuses a user without the right, else opens the
    // section dialog and returns it without waiting (null when refused).
    ExportSectionsDialog* exportData(const QString& format);
    // "excel" writes a workbook (a failure falls back to CSV for the same
    // sections); any other format writes CSV.
    void performExport(const QString& format, const std::vector<std::string>& keys);

private:
    using Done = std::function<void(bool written)>;
    using Failed = std::function<void(const QString& error)>;
    void exportToCsv(const std::vector<std::string>& keys, Done done, Failed failed);
    void exportToExcel(const std::vector<std::string>& keys, Done done, Failed failed);
    std::optional<std::filesystem::path> askPath(const char* title, const char* extension);
    FileSelector& files() const;

    AnalytiquesScreen& screen_;
    AnalyticsExportOptions options_;
    std::unique_ptr<ventes::LatestLoad> write_;
};

// Plugs the export flow into a screen's menu; returns the flow (the screen's child).
AnalyticsExportFlow* installAnalyticsExport(AnalytiquesScreen& screen, AnalyticsExportOptions options = {});
// The module's screen as the shell opens it, with its export.
AnalytiquesScreen* withAnalyticsExport(AnalytiquesScreen* screen);

}  // namespace tavrin::analytiques
