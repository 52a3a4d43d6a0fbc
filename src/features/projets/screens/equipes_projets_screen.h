#pragma once

#include <QDialog>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/projets/models/equipe_projet.h"
#include "features/projets/widgets/projet_outline.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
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
struct EquipesProjetsServices {
    ProjetsService* store = nullptr;
    IsarDatabaseService* database = nullptr;
};

// The project teams as cards with their members; a team is created, edited
// and deleted from here. The page reloads after each dialog and deletion.
class EquipesProjetsScreen : public QWidget {
    Q_OBJECT
public:
    explicit EquipesProjetsScreen(EquipesProjetsServices services = {}, QWidget* parent = nullptr);
    ~EquipesProjetsScreen() override;

    void load();
    bool loading() const { return loading_; }
    const std::vector<EquipeProjet>& equipes() const { return equipes_; }
    // The dialog for a team (none: a new one), opened without waiting.
    QDialog* openDialog(const std::optional<EquipeProjet>& e);
    QDialog* askDelete(const EquipeProjet& e);
    // The staff member's display name, else "#" and the id.
    static QString memberName(const ProjetsStaffChoices& staff, std::int64_t id);

private:
    void redraw();

    EquipesProjetsServices services_;
    std::unique_ptr<ventes::LatestLoad> load_;
    std::unique_ptr<ventes::LatestLoad> write_;
    bool loading_ = true;
    std::vector<EquipeProjet> equipes_;
    ProjetsStaffChoices staff_;
    QStackedWidget* body_ = nullptr;
    QVBoxLayout* cards_ = nullptr;
};

// One team created or edited: name, description, members ticked among the staff.
class EquipeFormDialog : public QDialog {
    Q_OBJECT
public:
    EquipeFormDialog(std::optional<EquipeProjet> equipe, ProjetsService& store, ProjetsStaffChoices staff,
                     QWidget* parent = nullptr);
    ~EquipeFormDialog() override;
    void enregistrer();
    const std::vector<std::int64_t>& members() const { return members_; }

private:
    std::optional<EquipeProjet> equipe_;
    ProjetsService& store_;
    std::vector<std::int64_t> members_;
    bool saving_ = false;
    std::unique_ptr<ventes::LatestLoad> save_;
    QLineEdit* nom_ = nullptr;
    QPlainTextEdit* description_ = nullptr;
    QPushButton* saveButton_ = nullptr;
};

}  // namespace tavrin::projets
