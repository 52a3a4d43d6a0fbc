#pragma once

#include <QDialog>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

#include "features/crm/models/prospect.h"
#include "features/crm/services/crm_rights.h"

class QFrame;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::crm {

class ProspectService;

// Creates many prospects at once from an XLSX workbook: every sheet, its
// header row skipped, fourteen columns by position; a preview, then one
// store call for the whole batch.
class ImportProspectsExcel : public QDialog {
    Q_OBJECT
public:
    explicit ImportProspectsExcel(ProspectService& service, QWidget* parent = nullptr,
                                  std::optional<CrmRight> road = std::nullopt);
    ~ImportProspectsExcel() override;

    // The chooser, then reading the chosen file.
    void pickFile();
    // Reads the file on a worker; the latest file chosen wins.
    void parseFile(const QString& path);
    void importProspects();

    bool busy() const { return busy_; }
    const std::optional<std::vector<Prospect>>& prospectsRead() const { return prospects_; }
    QString errorText() const;

private:
    void redraw();

    ProspectService& service_;
    CrmRight road_;
    std::unique_ptr<ventes::LatestLoad> read_;
    std::unique_ptr<ventes::LatestLoad> store_;
    bool busy_ = false;
    std::optional<QString> filePath_;
    std::optional<QString> fileName_;
    std::optional<std::vector<Prospect>> prospects_;
    std::optional<QString> error_;

    QFrame* fileBox_ = nullptr;
    QLabel* fileIcon_ = nullptr;
    QLabel* fileLabel_ = nullptr;
    QPushButton* fileButton_ = nullptr;
    QFrame* errorBox_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QFrame* previewBox_ = nullptr;
    QLabel* previewCount_ = nullptr;
    QVBoxLayout* previewLines_ = nullptr;
    QLabel* previewMore_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* import_ = nullptr;
};

}  // namespace tavrin::crm
