#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

namespace tavrin::parametres {

// One row of the settings sections table.
struct SectionRow {
    std::string key;
    QString title;
    QString category;
    std::string icon;
    std::string moduleId{};          // empty: the row follows no module
    std::optional<bool> active{};    // set on a visible row whose module is known
};

// The fixed table of the settings sections, in order.
const std::vector<SectionRow>& parametresSectionRows();
// The categories of the sidebar, in order.
const std::vector<QString>& parametresCategoryOrder();

// One entry of the sidebar list: a category header or a section item with
// its position in the visible menu.
struct SidebarRow {
    QString header;  // set on a header
    int position = -1;
    bool isHeader() const { return position < 0; }
};

// The rows the sidebar shows for a query (already trimmed): grouped by
// category without a query, the matches in menu order with one.
std::vector<SidebarRow> parametresSidebarRows(const std::vector<SectionRow>& menu, const QString& query);
// "N sections" without a query, "N résultat(s)" with one.
QString parametresSidebarFooter(int matches, bool hasQuery);

class ParametresSidebarItem;

// The sections list of the settings screen with its search field.
class ParametresSidebar : public QWidget {
    Q_OBJECT
public:
    explicit ParametresSidebar(std::function<void(int)> onSelect, QWidget* parent = nullptr);
    // Redraws with the visible menu and the selected position.
    void setMenu(const std::vector<SectionRow>& menu, int selected);
    QString query() const { return query_; }
    QString footerText() const;
    // What the list shows now, top to bottom: headers in upper case, item titles.
    QStringList shownTexts() const;
    // The item of a menu position, when shown.
    ParametresSidebarItem* item(int position) const;

private:
    void rebuild();

    std::function<void(int)> onSelect_;
    std::vector<SectionRow> menu_;
    int selected_ = 0;
    QString query_;
    QLineEdit* search_;
    QWidget* scroll_;
    QVBoxLayout* list_;
    QWidget* empty_;
    QLabel* emptyQuery_;
    QLabel* footer_;
    std::vector<QWidget*> shown_;
};

// A section item of the sidebar: icon, title, a selection bar or a lock badge.
class ParametresSidebarItem : public QWidget {
    Q_OBJECT
public:
    ParametresSidebarItem(const SectionRow& row, int position, bool selected, std::function<void(int)> onSelect,
                          QWidget* parent = nullptr);
    bool isSelected() const { return selected_; }
    bool hasLockBadge() const;
    QString title() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int position_;
    bool selected_;
    bool hovered_ = false;
    bool locked_;
    QLabel* title_;
    std::function<void(int)> onSelect_;
};

}  // namespace tavrin::parametres
