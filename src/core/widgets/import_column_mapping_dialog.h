#pragma once

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

#include "core/widgets/import_column_mapping.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTableWidget;
class QWidget;

namespace tavrin {

// The modal step before an import: the user ties each field to a column of
// the file, with the proposal of the automatic detection as a start and a
// preview of the first rows as they would be read.
class ImportColumnMappingDialog : public QDialog {
    Q_OBJECT

public:
    ImportColumnMappingDialog(QWidget* parent, std::vector<ImportFieldDef> fields,
                              const std::vector<std::string>& headers, const std::string& fileName,
                              std::vector<std::vector<std::string>> previewRows, const std::string& title);

    // Runs the dialog; none when the user closed it, else every field key with
    // its column's name as listed (a renamed blank or repeated header under
    // its new name) or none.
    static std::optional<ImportColumnMapping> show(QWidget* context, std::vector<ImportFieldDef> fields,
                                                   const std::vector<std::string>& headers,
                                                   const std::string& fileName,
                                                   std::vector<std::vector<std::string>> previewRows,
                                                   const std::string& title);
    using QWidget::show;

    const ImportColumnMappingModel& model() const { return model_; }
    // Set once "Importer" was pressed.
    const std::optional<ImportColumnMapping>& result() const { return result_; }

private:
    struct FieldRow {
        QFrame* frame = nullptr;
        QLabel* arrow = nullptr;
        QComboBox* combo = nullptr;
    };

    void chooseColumn(std::size_t field, int comboIndex);
    void refresh();
    void refreshPreview();

    ImportColumnMappingModel model_;
    std::vector<std::vector<std::string>> previewRows_;
    std::optional<ImportColumnMapping> result_;
    std::vector<FieldRow> rows_;
    QLabel* banner_ = nullptr;
    QLabel* previewHeading_ = nullptr;
    QTableWidget* previewTable_ = nullptr;
    QLabel* footerIcon_ = nullptr;
    QLabel* footerText_ = nullptr;
    QPushButton* importButton_ = nullptr;
};

}  // namespace tavrin
