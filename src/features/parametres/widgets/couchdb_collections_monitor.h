#pragma once

#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/repository/posted_value_notifier.h"
#include "platform/date_time.h"
#include "platform/subscription.h"

class QLabel;
class QProgressBar;
class QToolButton;
class QVBoxLayout;

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::parametres {

// The last card of the LAN section: the collections the machines of a site
// share, by business area, with the number of records this machine sees in
// each (read from the server on a client machine) and how each keeps in step.
class CouchdbCollectionsMonitor : public QWidget {
    Q_OBJECT
public:
    struct CollInfo {
        const char* fileName;  // "articles.json"
        const char* label;
    };
    struct CollectionGroup {
        const char* title;
        const char* icon;
        std::vector<CollInfo> collections;
    };
    static const std::vector<CollectionGroup>& groups();

    struct Sources {
        IsarDatabaseService* database = nullptr;  // null: the process-wide service
        std::function<bool()> serverRunning;      // the embedded server runs
        std::function<bool()> lanAnswered;        // the LAN server answered the last request
        std::function<std::map<std::string, DateTime>()> lastSyncTimes;  // null: SyncService's
        std::function<DateTime()> now;            // null: the machine's UTC time
        // Each change reads the counts again (the feed saw records change);
        // null: only the refresh button does.
        PostedValueNotifier<int>* refreshCounter = nullptr;
    };
    explicit CouchdbCollectionsMonitor(Sources sources, QWidget* parent = nullptr);

    // Reads every count again, one collection after the other, on a worker;
    // does nothing while a load runs. A read that fails ends the load.
    void loadCollectionCounts();
    // Redraws the role-dependent parts (the summary's first word, the dots).
    void redraw();

    bool countsLoading() const { return loading_; }
    const std::map<std::string, std::int64_t>& counts() const { return counts_; }
    QString summary() const;

private:
    IsarDatabaseService& database() const;

    Sources s_;
    std::map<std::string, std::int64_t> counts_;
    bool loading_ = false;
    // A change came while a load ran: one more load once it ends.
    bool reloadPending_ = false;
    Subscription refreshWatch_;
    QLabel* summary_;
    QProgressBar* spinner_;
    QToolButton* refresh_;
    struct Row {
        std::string fileName;
        QLabel* dot;
        QLabel* count;
        QLabel* lastSync;
    };
    std::vector<Row> rows_;
};

}  // namespace tavrin::parametres
