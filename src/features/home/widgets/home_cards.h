#pragma once

#include <QDialog>
#include <QFrame>
#include <QString>
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/models/module_item.h"
#include "features/home/screens/home_figures.h"
#include "features/home/screens/home_registry.h"

class QLabel;
class QLineEdit;
class QMenu;
class QGridLayout;
class QVariantAnimation;
class QHBoxLayout;
class QVBoxLayout;
class QTimer;

namespace tavrin::home {

class LineChart;
class PieChart;

QColor argb(std::uint32_t v);

// A white card with rounded corners, a thin border and a soft shadow,
// painted (no graphics effect); its content goes in layout().
class HomeCard : public QFrame {
    Q_OBJECT

public:
    explicit HomeCard(QWidget* parent = nullptr, QColor border = QColor(0xE5, 0xE7, 0xEB), int radius = 14);
    void setBorderColor(QColor c);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor border_;
    int radius_;
};

// A small rounded square holding an icon in `color` on a light tint of it.
QLabel* iconTile(std::string_view icon, QColor color, int size, QWidget* parent, QColor fg = {});

// ---- module cards -----------------------------------------------------------------

struct RenameResult {
    QString title, description, singular;
};

// "Personnaliser le module": plural name, singular name, description.
class RenameModuleDialog : public QDialog {
    Q_OBJECT

public:
    RenameModuleDialog(const ModuleItem& item, const std::optional<std::string>& customTitle,
                       const std::optional<std::string>& customSingular,
                       const std::optional<std::string>& customDescription, QWidget* parent = nullptr);
    RenameResult result3() const;
    QLineEdit* pluralField() const { return plural_; }
    QLineEdit* singularField() const { return singular_; }
    QLineEdit* descriptionField() const { return desc_; }

private:
    QLineEdit* plural_;
    QLineEdit* singular_;
    QLineEdit* desc_;
};

// What a tap on a switched-off module tells the user: where its switch is.
// Empty when the module's switch has nothing to say.
QString disabledModuleHint(const std::string& moduleCode);
// Shows that hint in the message bar of where, when there is one.
void explainDisabledModule(QWidget* where, const std::string& moduleCode);

struct ModuleCardParams {
    ModuleItem item;
    bool disabled = false;
    int delayMs = 0;
    bool inQuickAccess = false;
    std::optional<std::string> customTitle, customDescription, customSingular;
    std::function<void(const QString& title)> onOpen;
    std::function<void()> onQuickAccess;
    // Given to administrators only.
    std::function<void(const QString& title, const QString& desc, const QString& singular)> onRename;
};

// A module of a category section: click opens it, right click opens its menu.
class ModuleCard : public QWidget {
    Q_OBJECT

public:
    explicit ModuleCard(ModuleCardParams params, QWidget* parent = nullptr);

    QString displayTitle() const;
    QString displayDescription() const;
    const ModuleCardParams& params() const { return p_; }
    bool isHovered() const { return hovered_; }
    double entryProgress() const { return entry_; }

    void go();
    // The card menu, built as it would open; the caller owns it.
    QMenu* buildMenu();
    void showContextMenu(QPoint globalPos);
    void showRenameDialog();
    // Tests: the dialog the next showRenameDialog opens is handed here
    // before it runs, to fill it in.
    static inline std::function<void(RenameModuleDialog&)> renameDialogHookForTests;

    // Drag and drop among the cards of one section.
    void setDragSource(const void* section, int index, std::function<void(int from)> onDropHere);

    QSize sizeHint() const override { return {130, 118}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void startDrag();

    ModuleCardParams p_;
    bool hovered_ = false;
    bool dropTarget_ = false;
    bool dragging_ = false;
    double entry_ = 1.0;
    const void* section_ = nullptr;
    int index_ = -1;
    std::function<void(int)> onDropHere_;
    QTimer* longPress_ = nullptr;
};

struct CatSectionParams {
    std::string title;
    std::string icon;
    QColor color;
    std::vector<ModuleItem> modules;
    int startIndex = 0;
    bool filtering = false;
    int columns = 6;  // by the page's device type: 3 mobile, 4 tablet, 6 desktop
    std::function<bool(const std::string& code)> isModuleActive;
    std::function<void(const ModuleItem&, const QString& title)> onOpen;
    std::vector<std::string> quickAccessCodes;
    std::function<void(const std::string&)> toggleQuickAccess;
    std::function<void(const std::vector<std::string>&)> orderChanged;
    std::optional<int> reorderIndex;
    const CustomLabels* labels = nullptr;
    std::function<void(const std::string& code, const QString&, const QString&, const QString&)> rename;
    bool canRename = false;
    // A section dropped on this one: (from index, drop index counted before removal).
    std::function<void(int from, int to)> onSectionDrop;
};

// A category of the home: header, then a grid of module cards the user
// reorders by holding and dragging a card onto another.
class CatSection : public QWidget {
    Q_OBJECT

public:
    explicit CatSection(CatSectionParams params, QWidget* parent = nullptr);

    // A new list replaces the working copy; the same list keeps it.
    void setModules(const std::vector<ModuleItem>& modules);
    const std::vector<ModuleItem>& items() const { return items_; }
    void onDrop(int from, int to);
    std::vector<ModuleCard*> cards() const { return cards_; }
    QWidget* dragHandle() const { return handle_; }
    const std::string& title() const { return p_.title; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildGrid();

    CatSectionParams p_;
    std::vector<ModuleItem> items_;
    std::vector<ModuleCard*> cards_;
    QGridLayout* grid_;
    QLabel* badge_;
    QWidget* handle_ = nullptr;
};

// ---- compact layout -----------------------------------------------------------------

class CompactModuleTile : public QWidget {
    Q_OBJECT

public:
    CompactModuleTile(ModuleItem item, bool disabled, bool inQuickAccess, std::function<void()> onOpen,
                      std::function<void()> toggleQuickAccess, QWidget* parent = nullptr);
    void go();
    QMenu* buildMenu();
    bool isDisabled() const { return disabled_; }
    const ModuleItem& item() const { return item_; }
    QSize sizeHint() const override { return {80, 80}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ModuleItem item_;
    bool disabled_, inQa_, hovered_ = false;
    std::function<void()> onOpen_, toggle_;
};

// A header and a horizontal row of tiles.
QWidget* compactCatRow(const std::string& title, const std::string& icon, QColor color,
                       const std::vector<ModuleItem>& modules,
                       const std::function<QWidget*(const ModuleItem&, QWidget*)>& makeTile, QWidget* parent);

// Quick access: the compact chip and the dashboard's featured card.
class ModuleChip : public QWidget {
    Q_OBJECT

public:
    ModuleChip(ModuleItem item, bool featured, std::function<void()> onOpen, QWidget* parent = nullptr);
    const ModuleItem& item() const { return item_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    ModuleItem item_;
    bool featured_, hovered_ = false;
    std::function<void()> onOpen_;
};

QWidget* sectionTitle(const QString& title, std::string_view icon, QColor color, QWidget* parent);

// ---- figures -----------------------------------------------------------------

// Icon tile, the label (small grey) above the value (bold).
QWidget* dashKpiCard(std::string_view icon, QColor color, const QString& label, const QString& value,
                     QWidget* parent);
struct SummaryRow {
    std::string icon;
    QColor color;
    QString label, value;
};
// Two (or more) labelled rows separated by dividers.
QWidget* summaryCard(const std::vector<SummaryRow>& rows, QWidget* parent);
// One strip of equal entries separated by thin rules.
QWidget* kpiStrip(const std::vector<SummaryRow>& entries, QWidget* parent);
QWidget* moduleKpiStrip(const KpiSection& s, QWidget* parent);
QWidget* moduleKpiRow(const KpiSection& s, QWidget* parent);

// Six-month chart card of the module home.
QWidget* homeCaChartCard(const std::vector<double>& values, const std::vector<std::string>& labels,
                         const QString& title, std::function<QString(double)> formatter, QWidget* parent);
// Payments of the day: legends on both sides of a pie.
// With the day's treasury ins and outs under the sales' payments when any
// operation moved the treasury today.
QWidget* paymentDonutCard(const std::map<PaymentMode, double>& payments, QWidget* parent,
                          const std::optional<TresorerieDuJour>& tresorerie = std::nullopt);
// The two lines of the day's treasury ins and outs; the subtitle of the
// payments' card ("Aucune transaction" only when neither moved).
void homeTresorerieDuJour(QVBoxLayout* col, const TresorerieDuJour& t, QWidget* card);
QString homeDonutSubtitle(double total, const std::optional<TresorerieDuJour>& t);

}  // namespace tavrin::home
