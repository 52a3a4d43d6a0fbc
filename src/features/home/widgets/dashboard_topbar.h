/*
 * Declares the dashboard's top bar, its tabs and the bundle of inputs that feeds them. The owner
 * fills a DashboardTopbarInputs and passes it to setInputs(), which creates one DashTabItem per
 * tab; user actions come back through the callbacks in that bundle.
 */
#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/models/module_item.h"
#include "features/home/screens/home_registry.h"
#include "platform/subscription.h"

class QFrame;

namespace tavrin::home {

struct DashTab {
    std::string label;
    std::string icon;
    int count = 0;
};

// Everything the bar shows, given as a whole on each setInputs() call. The cpp tests the callbacks
// before use, so they may be left empty.
struct DashboardTopbarInputs {
    QString logoPath;
    QString companyName;
    std::vector<DashTab> tabs;
    // Compared with DashTab::label, which is also the key looked up in grouped; a renamed tab
    // needs all three to agree.
    std::string selectedTab;
    Grouped grouped;
    std::function<void(const ModuleItem&)> openModule;
    std::function<void()> openSettings;
    std::function<void()> openUsers;  // empty: no "Utilisateurs" entry
    std::optional<std::string> userId;
    std::optional<std::string> avatar;
    QString initials = QStringLiteral("U");
    QString firstName;
    QString groupName;
    std::function<void()> logout;
};

class DashboardTopbar;

// One tab: resting the pointer on it shows the drop-down of its modules;
// leaving the tab and the drop-down hides it 150 ms later.
class DashTabItem : public QWidget {
    Q_OBJECT

public:
    DashTabItem(DashTab tab, bool selected, std::vector<ModuleItem> modules,
                std::function<void(const ModuleItem&)> open, QWidget* parent);
    ~DashTabItem() override;

    bool dropdownShown() const { return dropdown_ != nullptr; }
    QFrame* dropdown() const { return dropdown_; }
    const DashTab& tab() const { return tab_; }
    // Also usable without a drop-down open: it closes one if present, then calls the callback.
    void choose(const ModuleItem& item);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showDropdown();
    void scheduleHide();
    void hideDropdown();

    DashTab tab_;
    bool selected_;
    std::vector<ModuleItem> modules_;
    std::function<void(const ModuleItem&)> open_;
    bool overTab_ = false;
    bool overDropdown_ = false;
    // Non-null only between showDropdown() and hideDropdown(); the panel's parent is the window.
    QFrame* dropdown_ = nullptr;
    Subscription hideTimer_;
};

class DashboardTopbar : public QWidget {
    Q_OBJECT

public:
    explicit DashboardTopbar(QWidget* parent = nullptr);
    void setInputs(DashboardTopbarInputs inputs);
    const std::vector<DashTabItem*>& tabItems() const { return tabs_; }
    // The settings menu's entries, as it would open.
    QStringList settingsEntries() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DashboardTopbarInputs in_;
    QWidget* content_ = nullptr;
    // Not owning: the tabs belong to content_ and are in the order of the inputs.
    std::vector<DashTabItem*> tabs_;
};

}  // namespace tavrin::home
