#pragma once
// The export of the screen's figures: the dialog that picks the sections,
// in one fixed order everywhere, and the rules shared by both file kinds.

#include <QDialog>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "features/users/models/user.h"

class QLabel;
class QPushButton;
class QToolButton;

namespace tavrin::analytiques {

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

    QToolButton* selectAllRow() const { return selectAll_; }
    QLabel* counter() const { return counter_; }
    QPushButton* exportButton() const { return export_; }
    QToolButton* sectionRow(int index) const { return rows_[static_cast<std::size_t>(index)]; }

private:
    void refresh();

    std::array<bool, kExportSectionCount> ticked_{};
    std::array<QToolButton*, kExportSectionCount> rows_{};
    QToolButton* selectAll_ = nullptr;
    QLabel* counter_ = nullptr;
    QPushButton* export_ = nullptr;
};

}  // namespace tavrin::analytiques
