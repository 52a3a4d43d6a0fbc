#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/database/record_patch.h"
#include "features/projets/models/equipe_projet.h"
#include "features/projets/models/projet.h"
#include "features/projets/models/projet_statut.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace tavrin {
class IsarDatabaseService;
}
namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::projets {

class ProjetsService;

// Null: the process-wide ones.
struct ProjetFormServices {
    ProjetsService* store = nullptr;
    IsarDatabaseService* database = nullptr;  // the staff offered as project lead
};

// One project created or edited as a full page: its general information,
// planning and budget, lead and teams. Nothing is written before
// "Enregistrer" succeeds; the page then ends with true. The back arrow ends
// it with false and writes nothing.
class ProjetFormScreen : public QWidget {
    Q_OBJECT
public:
    ProjetFormScreen(std::optional<Projet> projet, std::vector<ProjetStatut> statuts, ProjetFormServices services = {},
                     QWidget* parent = nullptr);
    ~ProjetFormScreen() override;

    void setDateDebut(const DateTime& d);
    void setDateFin(const DateTime& d);
    void enregistrer();
    bool saving() const { return saving_; }
    const std::optional<std::string>& statutId() const { return statutId_; }
    std::size_t staffChoices() const { return staff_.size(); }

    std::function<void(bool saved)> onFinished;

    // "1234.57" for a budget above 0, else empty.
    static QString budgetText(double budget);

private:
    void finish(bool saved);
    void rebuildChoices();
    void pickDate(bool debut);
    void refreshDates();

    std::optional<Projet> projet_;
    std::vector<ProjetStatut> statuts_;
    ProjetFormServices services_;
    std::unique_ptr<ventes::LatestLoad> load_;
    std::unique_ptr<ventes::LatestLoad> save_;
    // The saves of the opened record, as patches of what it opened with.
    std::shared_ptr<RecordPatchSession> patchSession_ = std::make_shared<RecordPatchSession>();

    std::optional<std::string> statutId_;
    std::optional<DateTime> dateDebut_;
    std::optional<DateTime> dateFin_;
    std::optional<std::int64_t> chefProjetId_;
    std::vector<std::string> equipeIds_;
    bool saving_ = false;
    std::vector<std::pair<std::int64_t, QString>> staff_;
    std::vector<EquipeProjet> equipes_;

    QLineEdit* nom_ = nullptr;
    QLabel* nomError_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QComboBox* statut_ = nullptr;
    QPushButton* debut_ = nullptr;
    QPushButton* fin_ = nullptr;
    QLineEdit* budget_ = nullptr;
    QComboBox* chef_ = nullptr;
    QLabel* equipesCaption_ = nullptr;
    QVBoxLayout* equipesBox_ = nullptr;
    QPushButton* saveButton_ = nullptr;
};

}  // namespace tavrin::projets
