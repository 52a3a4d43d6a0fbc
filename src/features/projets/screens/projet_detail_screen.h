#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "features/projets/models/projet.h"
#include "features/projets/models/projet_statut.h"
#include "features/projets/models/tache.h"
#include "features/projets/widgets/projet_outline.h"

class QLabel;
class QPushButton;
class QStackedWidget;

namespace tavrin {
class IsarDatabaseService;
}
namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::projets {

class GanttWidget;
class ProjectTaskSheet;
class ProjetsService;
class TacheFormScreen;
class TacheListTodoist;

// Null: the process-wide ones.
struct ProjetDetailServices {
    ProjetsService* store = nullptr;
    IsarDatabaseService* database = nullptr;  // the staff shown as resources
};

// One project's tasks as an outline, in the "liste" view (a to-do list of
// every task) or the "planning" view (the task sheet beside the chart). The
// toolbar adds, nests, un-nests, links and expands; every change is stored at
// once and read back. Selection and expanded tasks survive the reloads.
class ProjetDetailScreen : public QWidget {
    Q_OBJECT
public:
    enum class Vue { liste, planning };

    ProjetDetailScreen(std::string projetId, ProjetDetailServices services = {}, QWidget* parent = nullptr);
    ~ProjetDetailScreen() override;

    void load();
    bool loading() const { return loading_; }
    void setVue(Vue v);
    Vue vue() const { return vue_; }
    void select(const std::string& tacheId);
    const std::string& selected() const { return selected_; }
    const std::set<std::string>& expanded() const { return expanded_; }

    // The visible tasks of the current view with their depths.
    ProjetOutlineView flatOutline() const;

    // The toolbar's operations.
    void ajouter();
    void ajouterSousTache();
    void indenter();
    void outdenter();
    void lier();
    void toutDeplier();
    void toutReplier();
    void toggleExpand(const std::string& tacheId);
    void toggleComplete(const Tache& t);
    void editer(const Tache& t);
    // The form last opened (tests), or null.
    TacheFormScreen* lastForm() const;

    ProjectTaskSheet* sheet() const { return sheet_; }
    GanttWidget* gantt() const { return gantt_; }
    TacheListTodoist* todo() const { return todo_; }

private:
    void redraw();
    void openForm(const std::optional<Tache>& t, const std::optional<std::string>& parentId);
    void write(std::function<void()> change, std::function<void()> after = {});

    std::string projetId_;
    ProjetDetailServices services_;
    std::unique_ptr<ventes::LatestLoad> load_;
    bool loading_ = true;
    Vue vue_ = Vue::liste;
    std::optional<Projet> projet_;
    std::vector<ProjetStatut> statuts_;
    ProjetsStaffChoices staff_;
    std::vector<Tache> topLevel_;
    std::map<std::string, std::vector<Tache>> subTasks_;
    std::set<std::string> expanded_;
    std::string selected_;
    // Cleared by Qt as the form goes.
    QPointer<TacheFormScreen> lastForm_;

    QStackedWidget* body_ = nullptr;
    QLabel* title_ = nullptr;
    QPushButton* planningButton_ = nullptr;
    QPushButton* listeButton_ = nullptr;
    QStackedWidget* views_ = nullptr;
    ProjectTaskSheet* sheet_ = nullptr;
    GanttWidget* gantt_ = nullptr;
    TacheListTodoist* todo_ = nullptr;
};

}  // namespace tavrin::projets
