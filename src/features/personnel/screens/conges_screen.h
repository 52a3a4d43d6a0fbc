#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/repository/lan_operation_key.h"
#include "features/personnel/models/conge.h"
#include "features/personnel/models/personnel.h"
#include "features/personnel/screens/personnel_list_screen.h"
#include "features/personnel/widgets/add_edit_conge_dialog.h"

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace tavrin {
class LumoTextField;
class RefreshFollower;
namespace ventes {
class LatestLoad;
}
}  // namespace tavrin

namespace tavrin::personnel {

class CongeService;

// The leave list's three filters.
struct CongeFilters {
    std::string search;  // not trimmed
    std::optional<TypeConge> type{};
    bool afficherAnnules = false;
};

// Active only (unless shown cancelled), then the type, then the member's
// full name holding the search (case folded; an unknown member is dropped),
// the latest creation first.
std::vector<Conge> congesFiltered(const std::vector<Conge>& all, const std::vector<Personnel>& personnel,
                                  const CongeFilters& filters);

// Opens the notice of one leave and calls `done` once it closed, with the
// channel of the last successful send logged for the leave (none: nothing
// to mark).
using CongeNoticeRunner = std::function<void(QWidget* parent, const Personnel&, const Conge&,
                                             std::function<void(std::optional<std::string> channel)> done)>;

// The leaves of all staff: four counters, the filter bar, one card per leave
// and the create, edit, notify, cancel and delete actions.
class CongesScreen : public QWidget {
    Q_OBJECT
public:
    explicit CongesScreen(PersonnelScreenServices services = {}, QWidget* parent = nullptr);
    ~CongesScreen() override;

    void loadData(bool silent = false);
    void setSearch(const QString& text);
    void setTypeFilter(std::optional<TypeConge> type);
    void setAfficherAnnules(bool on);

    // The flows, opened without waiting; each returns its dialog.
    AddEditCongeDialog* showAddDialog();
    AddEditCongeDialog* showEditDialog(const Conge& c);
    QWidget* cancelConge(std::int64_t id);
    QWidget* deleteConge(std::int64_t id);
    void notify(const Conge& c);

    // Tests and the hub: the date picker of the leave form, and the notice.
    void setDatePicker(CongeDatePicker pick) { pickDate_ = std::move(pick); }
    void setNoticeRunner(CongeNoticeRunner run) { notice_ = std::move(run); }

    const std::vector<Conge>& shown() const { return shown_; }
    const std::vector<Conge>& conges() const { return conges_; }
    CongeService& service() const { return *service_; }
    bool loading() const { return loading_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* confirm(const QString& title, const QString& text, const QString& ok, std::function<bool()> run);
    void runNotice(const Personnel& p, const Conge& c);
    std::optional<Personnel> member(std::int64_t id) const;
    void redraw();
    QWidget* buildCard(const Conge& c);
    void placeFab();

    PersonnelScreenServices services_;
    std::shared_ptr<CongeService> service_;
    // The keys of the presses not yet through, per leave and action; the
    // workers share them, so they outlive the screen.
    std::shared_ptr<LanActionsParDocument> actions_ = std::make_shared<LanActionsParDocument>();
    std::shared_ptr<PersonnelService> personnel_;
    std::unique_ptr<ventes::LatestLoad> load_;
    RefreshFollower* follower_ = nullptr;
    CongeDatePicker pickDate_;
    CongeNoticeRunner notice_;

    bool loading_ = true;
    CongeFilters filters_;
    std::vector<Conge> conges_;
    std::vector<Personnel> staff_;
    std::vector<Conge> shown_;

    QStackedWidget* page_ = nullptr;
    QLabel* enCours_ = nullptr;
    QLabel* planifies_ = nullptr;
    QLabel* termines_ = nullptr;
    QLabel* total_ = nullptr;
    LumoTextField* searchField_ = nullptr;
    QComboBox* typeBox_ = nullptr;
    QPushButton* annulesChip_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QScrollArea* list_ = nullptr;
    QPushButton* fab_ = nullptr;
};

}  // namespace tavrin::personnel
