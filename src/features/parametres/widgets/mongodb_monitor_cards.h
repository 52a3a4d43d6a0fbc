#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "platform/date_time.h"
#include "platform/subscription.h"

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace tavrin {
class MongoSyncService;
}

namespace tavrin::parametres {

// The live cards of the cloud synchronisation under its actions: pushes in
// progress, debug counters, conflicts, activity log, collection watchers and
// what is synchronised. Each card follows one value of the service and is
// redrawn when it changes; they edit nothing.
class MongodbMonitorCards : public QWidget {
    Q_OBJECT
public:
    // The 64 collections of the watcher table, in display order.
    static const std::vector<const char*>& watchedCollections();

    // openConflicts: shows the conflict viewer; now: the clock of the
    // relative times (null: the machine's UTC time).
    MongodbMonitorCards(MongoSyncService& sync, const QString& localDatabaseName, std::function<void()> openConflicts,
                        std::function<DateTime()> now = {}, QWidget* parent = nullptr);
    ~MongodbMonitorCards() override;

    static QString relativeTime(const std::optional<DateTime>& time, const DateTime& now);
    static QString conflictTitle(std::int64_t count);
    static QString conflictBadge(std::int64_t count);  // "" at 0, "99+" above 99

private:
    void redrawPushes();
    void redrawDebug();
    void redrawConflicts();
    void redrawProgress();
    void redrawLogs();
    void redrawWatchers();
    DateTime now() const;

    MongoSyncService& sync_;
    std::function<void()> openConflicts_;
    std::function<DateTime()> now_;
    std::vector<Subscription> watches_;

    QWidget* pushesCard_;
    QLabel* pushesTitle_;
    QVBoxLayout* pushesChips_;
    std::vector<QLabel*> debugValues_;
    QWidget* conflictsBox_;
    QLabel* conflictIcon_;
    QLabel* conflictBadge_;
    QLabel* conflictTitle_;
    QLabel* conflictLine_;
    QWidget* progressBox_;
    QLabel* progressPercent_;
    QProgressBar* progressBar_;
    QLabel* noActivity_;
    QWidget* logPanel_;
    QLabel* logText_;
    std::vector<std::pair<QLabel*, QLabel*>> watcherRows_;  // name, dot + time
};

}  // namespace tavrin::parametres
