#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "features/home/widgets/erp_navigation.h"
#include "platform/subscription.h"

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace tavrin::home {

class ErpSidebar;

// Opens a module by its screen name under a title (the shell's switch).
using OpenScreenAction = std::function<void(const std::string& screenId, const QString& title)>;

// What the shell hands the side bar at every rebuild; it keeps no copy of
// its own beyond the open state of its expanded categories.
struct SidebarInputs {
    bool expanded = false;
    QString companyName;
    std::vector<ModuleItem> quickAccessItems;
    std::vector<SideCategory> categories;
    std::function<void()> onToggle;
    std::function<void()> onHome;
    // Empty: no analytics entry (its screen is not there yet).
    std::function<void()> onAnalytics;
    std::function<void()> onSettings;
    OpenScreenAction onNavigate;
    bool showUsers = false;
    bool showAudit = false;
};

// The floating list of a collapsed category's modules, on the window's top
// layer beside its button.
class FlyoutPanel : public QWidget {
    Q_OBJECT
public:
    FlyoutPanel(const SideCategory& category, QPoint topLeft, std::function<void(const ModuleItem&)> select,
                std::function<void()> entered, std::function<void()> left, QWidget* window);
    // The estimated height used to keep the panel inside the window.
    static int estimatedHeight(std::size_t moduleCount) { return 50 * int(moduleCount) + 52 + 16; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<void()> entered_;
    std::function<void()> left_;
};

// A category of the side bar: in the expanded form a row that unfolds its
// modules in place; in the collapsed form an icon whose flyout shows while
// the pointer rests on it or on the flyout, and goes 150 ms after it left.
class CategoryFlyout : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDismissDelayMs = 150;

    CategoryFlyout(SideCategory category, bool expanded, bool open, std::function<void(bool)> openChanged,
                   OpenScreenAction navigate, QWidget* parent);
    ~CategoryFlyout() override;

    FlyoutPanel* panel() const { return panel_; }
    bool dismissPending() const { return dismissPending_; }
    QWidget* button() const { return button_; }

    bool isOpen() const { return open_; }
    // Expanded form: unfolds or folds the module list (over 200 ms when animated).
    void setOpen(bool open, bool animate);

    void showFlyout();
    void scheduleDismiss();
    void hideFlyout();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cancelDismiss();
    void choose(const ModuleItem& item);
    void light(bool lit);

    SideCategory category_;
    bool expanded_;
    bool open_;
    std::function<void(bool)> openChanged_;
    OpenScreenAction navigate_;
    QWidget* button_ = nullptr;
    QWidget* inlineList_ = nullptr;
    QLabel* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* chevron_ = nullptr;
    QString baseStyle_;
    QPointer<FlyoutPanel> panel_;
    Subscription dismissTimer_;
    bool dismissPending_ = false;
};

// The navigation column on the left of the desktop shell.
class ErpSidebar : public QWidget {
    Q_OBJECT
public:
    explicit ErpSidebar(QWidget* parent = nullptr);

    // Rebuilds when anything shown changed.
    void setInputs(SidebarInputs inputs);
    const SidebarInputs& inputs() const { return inputs_; }
    // Whether the header, nav and quick-access items show their labels.
    bool wideForm() const { return wide_; }
    CategoryFlyout* category(const std::string& title) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void followParentsUpdates();
    QWidget* buildHeader();
    QWidget* navItem(const char* objectName, const char* icon, const QString& label, std::function<void()> action);
    QWidget* quickItem(const ModuleItem& item);
    QWidget* sectionLabel(const QString& text);

    SidebarInputs inputs_;
    bool built_ = false;
    bool wide_ = false;
    std::map<std::string, bool> openCategories_;
    QWidget* body_ = nullptr;
    std::vector<CategoryFlyout*> categoryWidgets_;
};

}  // namespace tavrin::home
