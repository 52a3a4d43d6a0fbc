#pragma once

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/widgets/import_column_mapping.h"
#include "core/widgets/import_file_reader.h"
#include "features/stocks/models/emplacement.h"

class QDialog;
class QWidget;

namespace tavrin {
class IsarDatabaseService;
class EmplacementSessionService;
}  // namespace tavrin
namespace tavrin::stocks {
class EntrepotService;
class EmplacementService;
}  // namespace tavrin::stocks

namespace tavrin::catalogue {

// The catalogue screen's export and import of the whole catalogue as a file:
// rights, format and save dialog of the export; file, column mapping, stock
// destination, progress and result of the import. The screen hands it its
// message bar and its quiet reload.
class CatalogueImportExportFlow : public QObject {
    Q_OBJECT
public:
    struct Options {
        IsarDatabaseService* database = nullptr;
        stocks::EntrepotService* entrepots = nullptr;
        stocks::EmplacementService* emplacements = nullptr;
        EmplacementSessionService* session = nullptr;
        // The screen's transient message, red when isError.
        std::function<void(const QString& text, bool isError)> showSnackBar;
        // The screen's quiet reload after a successful import.
        std::function<void()> reload;
        // The screen's busy overlay during an export.
        std::function<void(bool)> setExporting;
        // The file dialogs (a path, or none when cancelled); the platform's unless set.
        std::function<std::optional<QString>(const QString& suggestedName, const QString& extension)> saveFile;
        std::function<std::optional<QString>()> openFile;
        // The column-mapping dialog; the shared one unless set.
        std::function<std::optional<ImportColumnMapping>(QWidget* context, const ImportFilePreviewData& preview,
                                                         const std::string& fileName)>
            mapColumns;
    };

    struct StockDestination {
        std::string emplacementId;
        std::string emplacementNom;
        std::string entrepotId;
    };

    static constexpr const char* kMappingTitle = "Correspondance des colonnes — Catalogue";

    CatalogueImportExportFlow(QWidget* screen, Options options);

    void setPermissions(bool canImport, bool canExport) {
        canImport_ = canImport;
        canExport_ = canExport;
    }

    void exportCatalogue();
    void importCatalogue();

    // None when there is no active warehouse or the user skips the stock.
    std::optional<StockDestination> askStockDestination();
    // The active locations of the warehouse that are the parent of no active location of it.
    std::vector<stocks::Emplacement> leafEmplacements(const std::string& entrepotId) const;

    double importProgress() const { return progress_; }
    const QString& importStep() const { return step_; }
    // While an import runs: the dialog that cannot be closed.
    QDialog* progressDialog() const { return progressDialog_; }

signals:
    void importProgressChanged();

private:
    void setImportProgress(double value, const QString& step);
    void showImportProgressDialog();
    void closeImportProgressDialog();
    void message(const QString& text, bool isError) const;

    QPointer<QWidget> screen_;
    Options options_;
    bool canImport_ = false;
    bool canExport_ = false;
    double progress_ = 0.0;
    QString step_ = QStringLiteral("Preparation...");
    QPointer<QDialog> progressDialog_;
};

}  // namespace tavrin::catalogue
