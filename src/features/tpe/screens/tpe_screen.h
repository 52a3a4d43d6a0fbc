#pragma once

#include <QDate>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "features/clients/models/client.h"
#include "features/tpe/screens/tpe_screen_state.h"
#include "features/tpe/services/tpe_service.h"
#include "features/users/models/user.h"
#include "platform/subscription.h"

class QBoxLayout;
class QChartView;
class QComboBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace tavrin {
class DataRepositoryClients;
class DataRepositoryVentes;
class LumoTextField;
class ModuleScreenRegistry;
template <class T>
class PostedValueNotifier;
}  // namespace tavrin

namespace tavrin::tpe {

class TpePollingService;
class TpeCreateTransactionDialog;

// What the payment page uses; every field defaults to the process-wide one.
struct TpeScreenServices {
    DataRepositoryVentes* ventes = nullptr;
    DataRepositoryClients* clients = nullptr;
    PostedValueNotifier<int>* refresh = nullptr;
    TpeService::Options service{};
    std::function<std::string()> merchantName{};  // the company name of the general settings
    std::function<std::optional<users::User>()> currentUser{};
    TpePollingService* poller = nullptr;
    std::function<void(QWidget*, const TpeTransaction&)> print{};  // the receipt preview
    std::function<void(QWidget*, std::function<void(const clients::Client&)>)> openClientForm{};
};

// The payment terminal's page: the merchant's remote payment requests with
// their figures and charts, the new request and the settings. Loads and
// syncs run on workers and apply only while the page exists; one sync at a
// time, a trigger during a sync runs one more after it.
class TpeScreen : public QWidget {
    Q_OBJECT
public:
    explicit TpeScreen(TpeScreenServices services = {}, QWidget* parent = nullptr);
    ~TpeScreen() override;

    // ---- state ----
    const std::vector<TpeTransaction>& transactions() const { return _transactions; }
    const std::vector<TpeTransaction>& filtered() const { return _filtered; }
    const std::vector<clients::Client>& clientList() const { return _clientList; }
    bool loading() const { return _loading; }
    bool gridView() const { return _gridView; }
    const TpePeriode& periode() const { return periode_; }
    std::vector<TpeTransaction> _dateFiltered() const;
    TpeChiffres chiffres() const { return tpeChiffres(_dateFiltered()); }
    std::map<std::string, double> _dailyCollected() const { return tpeDailyCollected(_dateFiltered()); }
    // A load or a sync still running (tests wait for none).
    bool busy() const { return localLoads_ > 0 || syncRunning_ || clientsLoading_; }
    int syncCount() const { return syncCount_; }

    void _loadTransactions(bool silent = false);
    void _setQuickFilter(int days);
    // Sets one bound to the picked day (00:00:00 local); none: cancelled.
    void setDateBound(bool isStart, std::optional<QDate> day);
    void _pickDate(bool isStart);
    void _clearDateFilter();
    void setStatusFilter(const std::string& status);
    void setSearchText(const QString& text);
    void setGridView(bool grid);
    void _showCreateDialog();
    void _showSettingsDialog();

    // ---- display parts, for tests ----
    QString greeting() const;
    QString _userName() const;
    QString exportTooltip() const;
    int gridColumns() const { return gridColumns_; }
    bool mobile() const { return mobile_; }
    bool settingsVisible() const;
    QWidget* listContainer() const;
    // The day and amount of each point of the daily chart, as its tooltip shows them.
    QStringList pointTooltips() const;
    QStringList sliceLabels() const;
    QString legendText(bool carte) const;
    QString statText(int card, bool subtitle) const;

    static void registerScreens(ModuleScreenRegistry& registry);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    // state (34.107)
    void _initLoad();
    void _loadLocalTransactions(std::function<void()> then);
    void _syncFromApi();
    void _resumePollingIfNeeded();
    void _applyFilter();
    void _loadClients();
    void _onDataRefresh();
    std::string merchantName() const;
    std::optional<users::User> currentUser() const;
    TpePollingService& poller() const;
    DataRepositoryVentes& ventes() const;

    // layout (34.108)
    void buildUi();
    void redraw();
    void applyLayoutMode();
    void redrawStats(const TpeChiffres& c);
    void redrawCharts(const TpeChiffres& c, const std::map<std::string, double>& daily);
    void redrawList();
    void redrawPeriod();

    TpeScreenServices services_;
    TpeService _tpeService;
    std::vector<TpeTransaction> _transactions;
    std::vector<TpeTransaction> _filtered;
    std::vector<clients::Client> _clientList;
    bool _loading = true;
    QString searchText_;
    std::string _statusFilter;
    bool _gridView = true;
    TpePeriode periode_;

    int localLoads_ = 0;
    std::uint64_t localGeneration_ = 0;
    bool syncRunning_ = false;
    // A refresh came while the page was hidden: one sync when it shows again.
    bool refreshWhileHidden_ = false;
    bool syncAgain_ = false;
    bool clientsLoading_ = false;
    int syncCount_ = 0;
    Subscription refreshSub_;
    Subscription terminologySub_;

    bool mobile_ = false;
    int gridColumns_ = 2;
    int shownLimit_ = 120;
    struct Ui;
    Ui* ui_ = nullptr;
};

// "TpeScreen", the payment terminal's page in the shells (module code "tpe").
void registerTpeScreens(ModuleScreenRegistry& registry);

}  // namespace tavrin::tpe
