#pragma once

#include <QPointer>
#include <QThread>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/audit/audit_entry.h"
#include "core/repository/posted_value_notifier.h"
#include "platform/json.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;

namespace tavrin {
class IsarDatabaseService;
class RefreshFollower;
namespace users {
class AdminListView;
class UserService;
}
}  // namespace tavrin

namespace tavrin::audit {

// The viewer of this machine's audit journal: counters, filters, the
// entries grouped by day, and the selected entry with its before/after
// comparison.
class AuditLogScreen : public QWidget {
    Q_OBJECT
public:
    enum class Period { today, last7days, last30days, custom };

    struct Options {
        IsarDatabaseService* database = nullptr;  // null: the process-wide one
        users::UserService* users = nullptr;      // null: the process-wide one
        // The French date-range picker; tests answer it.
        std::function<std::optional<std::pair<DateTime, DateTime>>(std::optional<std::pair<DateTime, DateTime>>)> pickRange{};
        // Ticks when other machines changed data; null: the change feed's.
        PostedValueNotifier<int>* refreshCounter = nullptr;
        // Runs a journal query; null: a worker thread. Tests run it inline.
        std::function<void(std::function<void()>)> worker{};
    };

    // What a before/after comparison finds: the modified keys in sorted
    // order and the counts of added and removed keys.
    struct Diff {
        std::vector<std::string> modified;
        int added = 0;
        int removed = 0;
    };

    explicit AuditLogScreen(QWidget* parent = nullptr);
    explicit AuditLogScreen(Options options, QWidget* parent = nullptr);
    // Waits for the queries still running: they read the database the screen was given.
    ~AuditLogScreen() override;

    // silent: a reload after a change elsewhere, which keeps what is shown
    // (selection, scroll) and shows no progress.
    void load(bool silent = false);
    const std::vector<AuditEntry>& entries() const { return entries_; }
    void selectEntry(const std::string& id);
    const std::optional<AuditEntry>& selectedEntry() const { return selected_; }
    void setPeriod(Period period);
    void setCustomRange(const DateTime& start, const DateTime& end);
    void pickCustomRange();
    void setModuleFilter(const std::string& module);
    void setUserFilter(const std::string& userId);
    void setReference(const QString& text);
    void resetFilters();
    std::pair<DateTime, DateTime> resolveDateRange(const DateTime& now) const;

    static QString labelForModule(const std::string& code);
    static QString formatValue(const Json& value);
    static std::string extractEntityName(const AuditEntry& entry);
    QString displayName(const std::string& userId, const std::string& recordedName) const;
    static Diff compare(const Json& before, const Json& after);
    static QColor colorForModule(const std::string& code);
    static const char* iconForModule(const std::string& code);
    users::AdminListView* list() const { return list_; }

private:
    IsarDatabaseService& database() const;
    users::UserService& users() const;
    void loadUsers();
    void applyLoad(std::vector<AuditEntry> loaded);
    void refreshList();
    void refreshDetail();
    void refreshFilters();
    QWidget* buildDetail(const AuditEntry& e) const;
    QWidget* buildDiffSection(const Json& before, const Json& after) const;
    bool filtersDiffer() const;

    Options options_;
    std::vector<AuditEntry> entries_;
    std::map<std::string, std::string> userNames_;
    std::optional<AuditEntry> selected_;
    std::string moduleFilter_;
    std::string userFilter_;
    std::string referenceFilter_;
    Period period_ = Period::last7days;
    std::optional<std::pair<DateTime, DateTime>> custom_;
    bool updatingFilters_ = false;

    QLabel* statEntries_;
    QLabel* statToday_;
    QLabel* statUsers_;
    QLineEdit* search_;
    QLineEdit* reference_;
    QComboBox* module_;
    QComboBox* user_;
    QComboBox* period_combo_;
    QPushButton* reset_;
    QStackedWidget* content_;
    users::AdminListView* list_;
    QStackedWidget* detailStack_;
    QScrollArea* detail_;
    RefreshFollower* follower_;
    std::string shownDetailId_;
    std::uint64_t loadGeneration_ = 0;
    std::vector<QPointer<QThread>> running_;
};

}  // namespace tavrin::audit
