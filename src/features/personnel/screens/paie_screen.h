#pragma once

#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "core/repository/lan_operation_key.h"
#include "features/personnel/models/fiche_paie.h"
#include "features/personnel/models/personnel.h"
#include "features/personnel/screens/personnel_list_screen.h"

class QDialog;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QAction;

namespace tavrin {
class RefreshFollower;
namespace pointage {
class PointageService;
}
namespace ventes {
class LatestLoad;
}
}  // namespace tavrin

namespace tavrin::personnel {

class CongeService;
class PaieService;

// Previous and next month of a month and year.
std::pair<int, int> paieMoisPrecedent(int mois, int annee);
std::pair<int, int> paieMoisSuivant(int mois, int annee);

// The payroll page of the staff hub: one month at a time, its four figures,
// its payslips in three tabs by status, a card and a detail sheet for each,
// and the generation, validation and payment. Every refresh of the data
// reloads it with its indicator; loads, the generation and the status
// changes run on workers.
class PaieScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBrouillons = 0;
    static constexpr int kValidees = 1;
    static constexpr int kPayees = 2;

    explicit PaieScreen(PersonnelScreenServices services = {}, QWidget* parent = nullptr);
    ~PaieScreen() override;

    void loadData();
    void previousMonth();
    void nextMonth();
    // Opens the confirmation; a yes starts the generation of the selected month.
    QDialog* genererFiches();
    void validerToutesFiches();
    void validerFiche(std::int64_t id);
    void marquerPayee(std::int64_t id);
    QDialog* showFicheDetails(const FichePaie& f);

    int mois() const { return mois_; }
    int annee() const { return annee_; }
    bool loading() const { return loading_; }
    // A generation or a status change under way.
    bool busy() const { return busy_; }
    PaieService& service() const { return *paie_; }
    QAction* genererAction() const { return genererAction_; }
    QAction* validerToutAction() const { return validerToutAction_; }

private:
    void runGeneration();
    void runAction(std::function<QString()> work);
    // One payslip's step on the action's worker, under the payslip's pending key.
    void avancerFiche(std::int64_t id, FichePaie (PaieService::*etape)(std::int64_t), const char* nom);
    void redraw();
    QWidget* buildCard(const FichePaie& f);
    std::optional<Personnel> getPersonnel(std::int64_t id) const;

    PersonnelScreenServices services_;
    // Shared with the workers: the staff hub deletes this page on every
    // selection, and a load or an action still running keeps what it uses.
    std::shared_ptr<PaieService> paie_;
    std::shared_ptr<PersonnelService> personnel_;
    std::shared_ptr<pointage::PointageService> pointages_;
    std::shared_ptr<CongeService> conges_;
    std::unique_ptr<ventes::LatestLoad> load_;
    std::unique_ptr<ventes::LatestLoad> action_;
    // The steps' pending keys, per payslip (and per month for "Valider
    // tout"): a press again after a lost answer is the same action.
    std::shared_ptr<LanActionsParDocument> actions_ = std::make_shared<LanActionsParDocument>();
    RefreshFollower* follower_ = nullptr;

    bool loading_ = true;
    bool busy_ = false;
    std::vector<Personnel> actifs_;
    int mois_ = 1;
    int annee_ = 2000;

    QToolButton* menuButton_ = nullptr;
    QAction* genererAction_ = nullptr;
    QAction* validerToutAction_ = nullptr;
    QStackedWidget* page_ = nullptr;
    QLabel* monthLabel_ = nullptr;
    QLabel* masse_ = nullptr;
    QLabel* net_ = nullptr;
    QLabel* cotisations_ = nullptr;
    QLabel* cout_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    std::vector<QStackedWidget*> tabPages_;
    QPushButton* emptyGenerer_ = nullptr;
};

}  // namespace tavrin::personnel
