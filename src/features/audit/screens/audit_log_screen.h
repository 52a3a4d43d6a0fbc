#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/audit/audit_entry.h"
#include "platform/json.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QTextBrowser;
class QTreeWidget;

namespace tavrin {
class IsarDatabaseService;
namespace users {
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
    };

    explicit AuditLogScreen(QWidget* parent = nullptr);
    explicit AuditLogScreen(Options options, QWidget* parent = nullptr);

    void load();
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
    // The comparison part of the detail, as rich text.
    static QString diffHtml(const Json& before, const Json& after);

private:
    IsarDatabaseService& database() const;
    users::UserService& users() const;
    void loadUsers();
    void refreshList();
    void refreshDetail();
    void refreshFilters();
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
    QTreeWidget* list_;
    QStackedWidget* detailStack_;
    QTextBrowser* detail_;
};

}  // namespace tavrin::audit
