#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/database/record_patch.h"
#include "features/projets/models/projet_statut.h"
#include "platform/date_time.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QLayout;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace tavrin {
class IsarDatabaseService;
}
namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::projets {

class ProjetsService;

// The staff as (id, "Prénom Nom"), none when the list cannot be read.
std::vector<std::pair<std::int64_t, QString>> projetsStaffNames(IsarDatabaseService* db);

// The forms' drop-down look: the outlined field with a flat arrow.
QString projetsComboStyle();

// A layout's items taken out, their widgets unparented (so a search of the
// page no longer finds them) and deleted later.
void projetsClearLayout(QLayout* layout);

// What the module's full-page forms share: the blue band with the back arrow
// and "Enregistrer", the centred scrolling column, the name, description,
// status and date fields, and a save that ends the page with true or leaves
// it open with its values after an error.
class ProjetsFormPage : public QWidget {
    Q_OBJECT
public:
    ~ProjetsFormPage() override;

    void setDateDebut(const DateTime& d);
    void setDateFin(const DateTime& d);
    virtual void enregistrer() = 0;
    bool saving() const { return saving_; }
    const std::optional<std::string>& statutId() const { return statutId_; }
    std::size_t staffChoices() const { return staff_.size(); }

    std::function<void(bool saved)> onFinished;

protected:
    // The end date's caption and the pickers' object names differ by form.
    struct DatesLook {
        const char* debutPicker;
        const char* finPicker;
        QString finLabel;
    };

    // Null services: the process-wide ones. The status falls back to the first
    // one offered when the record has none.
    ProjetsFormPage(ProjetsService* store, IsarDatabaseService* database, std::vector<ProjetStatut> statuts,
                    std::optional<std::string> statutId, DatesLook dates, QWidget* parent);

    // The band and the empty column; endPage puts the column in its scroll.
    QVBoxLayout* beginPage(const char* objectName, const char* barName, const QString& title);
    void endPage(QVBoxLayout* column);

    void addNomError(QVBoxLayout* column);
    void addDescription(QVBoxLayout* column, const std::optional<std::string>& text);
    QComboBox* makeStatutBox();
    QHBoxLayout* makeDateButtons();
    virtual void refreshDates();

    // Checks the name and status and marks the page saving; false leaves it as it was.
    bool beginSave(const QString& nom);
    std::optional<std::string> descriptionText() const;
    // Runs the write off the main thread; success ends the page with true.
    void runSave(std::function<void()> write);
    void finish(bool saved);

    ProjetsService* store_;
    IsarDatabaseService* database_;
    std::vector<ProjetStatut> statuts_;
    std::unique_ptr<ventes::LatestLoad> load_;
    std::unique_ptr<ventes::LatestLoad> save_;
    // The saves of the opened record, as patches of what it opened with.
    std::shared_ptr<RecordPatchSession> patchSession_ = std::make_shared<RecordPatchSession>();

    std::optional<std::string> statutId_;
    std::optional<DateTime> dateDebut_;
    std::optional<DateTime> dateFin_;
    bool saving_ = false;
    std::vector<std::pair<std::int64_t, QString>> staff_;

    QLabel* nomError_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QComboBox* statut_ = nullptr;
    QPushButton* debut_ = nullptr;
    QPushButton* fin_ = nullptr;
    QPushButton* saveButton_ = nullptr;

private:
    void pickDate(bool debut);

    DatesLook dates_;
    QVBoxLayout* root_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* outer_ = nullptr;
};

}  // namespace tavrin::projets
