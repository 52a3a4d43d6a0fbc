#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/database/record_patch.h"
#include "features/projets/models/projet_statut.h"
#include "features/projets/models/tache.h"

class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QVBoxLayout;

namespace tavrin {
class FlowLayout;
class IsarDatabaseService;
}
namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::projets {

class ProjetsService;

// Null: the process-wide ones.
struct TacheFormServices {
    ProjetsService* store = nullptr;
    IsarDatabaseService* database = nullptr;  // the staff offered as assignees
};

// One task of a project created (at the top or under a parent) or edited as
// a full page. Nothing is written before "Enregistrer" succeeds; the page
// then ends with true, the back arrow with false. A task keeps its parent.
class TacheFormScreen : public QWidget {
    Q_OBJECT
public:
    TacheFormScreen(std::string projetId, std::optional<Tache> tache, std::optional<std::string> parentId,
                    std::vector<ProjetStatut> statuts, TacheFormServices services = {}, QWidget* parent = nullptr);
    ~TacheFormScreen() override;

    void setDateDebut(const DateTime& d);
    void setDateFin(const DateTime& d);
    void setJalon(bool on);
    void enregistrer();
    bool saving() const { return saving_; }
    double progress() const { return progress_; }
    std::size_t predecessorChoices() const { return choices_.size(); }

    std::function<void(bool saved)> onFinished;

    // "Avancement : 33 %": the fraction times 100, cut to a whole number.
    static QString progressLine(double fraction);

private:
    void finish(bool saved);
    void rebuildChoices();
    void refreshDates();
    void pickDate(bool debut);

    std::string projetId_;
    std::optional<Tache> tache_;
    std::optional<std::string> parentId_;
    std::vector<ProjetStatut> statuts_;
    TacheFormServices services_;
    std::unique_ptr<ventes::LatestLoad> load_;
    std::unique_ptr<ventes::LatestLoad> save_;
    // The saves of the opened record, as patches of what it opened with.
    std::shared_ptr<RecordPatchSession> patchSession_ = std::make_shared<RecordPatchSession>();

    std::optional<std::string> statutId_;
    PrioriteTache priorite_ = PrioriteTache::normale;
    std::optional<DateTime> dateDebut_;
    std::optional<DateTime> dateFin_;
    std::vector<std::int64_t> assignes_;
    std::vector<std::string> predecesseurs_;
    double progress_ = 0;
    bool jalon_ = false;
    bool saving_ = false;
    std::vector<std::pair<std::int64_t, QString>> staff_;
    std::vector<Tache> choices_;

    QCheckBox* jalonSwitch_ = nullptr;
    QLineEdit* nom_ = nullptr;
    QLabel* nomError_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QLabel* progressLabel_ = nullptr;
    QSlider* slider_ = nullptr;
    QComboBox* statut_ = nullptr;
    QComboBox* prioriteBox_ = nullptr;
    QPushButton* debut_ = nullptr;
    QPushButton* fin_ = nullptr;
    QLabel* predCaption_ = nullptr;
    FlowLayout* predChips_ = nullptr;
    QLineEdit* coutEstime_ = nullptr;
    QLineEdit* coutReel_ = nullptr;
    QVBoxLayout* assignBox_ = nullptr;
    QPushButton* saveButton_ = nullptr;
};

}  // namespace tavrin::projets
