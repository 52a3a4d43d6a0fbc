#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/projets/models/projet.h"
#include "features/projets/models/projet_statut.h"

class QComboBox;
class QDialog;
class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::projets {

class ProjetsService;

// The module's other pages, opened from the projects list; each tells the
// list when it is done. An unset opener hides what would open it.
struct ProjetsScreenOpeners {
    std::function<void(QWidget* from, const std::string& projetId, std::function<void()> closed)> detail;
    std::function<void(QWidget* from, const std::optional<Projet>& projet, const std::vector<ProjetStatut>& statuts,
                       std::function<void(bool saved)> closed)>
        form;
    std::function<void(QWidget* from, std::function<void()> closed)> equipes;
    std::function<void(QWidget* from, std::function<void()> closed)> statuts;
};

// The projects of this machine as cards, filtered by status and a search,
// latest change first; archiving, deleting and the way to the detail, the
// form, the teams and the status columns.
class ProjetsScreen : public QWidget {
    Q_OBJECT
public:
    static ProjetsScreenOpeners& openers();

    // Null: the process-wide store.
    explicit ProjetsScreen(ProjetsService* store = nullptr, QWidget* parent = nullptr);
    ~ProjetsScreen() override;

    void load();
    void setSearch(const QString& text);
    void setStatusFilter(const std::optional<std::string>& statutId);
    // Visible projects: filtered, then latest updatedAt first.
    std::vector<Projet> filtered() const;
    bool loading() const { return loading_; }

    void openDetail(const Projet& p);
    void openForm(const std::optional<Projet>& p);
    void toggleArchive(const Projet& p);
    // The confirmation, opened without waiting; "Supprimer" deletes and reloads.
    QDialog* askDelete(const Projet& p);

    // The status name and colour a card shows: the column's, else the id in grey.
    static std::pair<QString, QColor> statusLook(const std::vector<ProjetStatut>& statuts, const std::string& statutId);

private:
    void redraw();
    QWidget* buildCard(const Projet& p);
    void runWrite(std::function<void()> write);

    ProjetsService* store_;
    std::unique_ptr<ventes::LatestLoad> load_;
    std::unique_ptr<ventes::LatestLoad> write_;
    std::vector<Projet> projets_;
    std::vector<ProjetStatut> statuts_;
    bool loading_ = true;
    QString search_;
    std::optional<std::string> statusFilter_;

    QLineEdit* searchField_ = nullptr;
    QComboBox* statusBox_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QVBoxLayout* cards_ = nullptr;
};

}  // namespace tavrin::projets
