#pragma once

#include <QFrame>
#include <QString>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "features/catalogue/models/formule.h"
#include "features/catalogue/models/formule_famille.h"
#include "features/catalogue/screens/formule_form_screen.h"
#include "core/repository/lan_operation_key.h"
#include "features/ventes/screens/cash_screen_support.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace tavrin::catalogue {

// One group of the tree view: a family's header, a category's header under
// it, or "Non classées"; with the set menus listed right under it.
struct FormuleTreeSection {
    enum class Kind { famille, categorie, nonClassees };
    Kind kind;
    std::string id;  // the family's or the category's; empty for "Non classées"
    QString titre;
    std::vector<Formule> formules;
};
// The tree view's groups over the filtered set menus, in display order.
std::vector<FormuleTreeSection> formuleTreeSections(const std::vector<Formule>& filtered,
                                                    const std::vector<FormuleFamille>& familles,
                                                    const std::vector<FormuleCategorie>& categories);

// The grid's cards, laid out in 5, 4, 3 or 2 columns by width.
class FormulesGrid : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    static int columnsFor(int width);
    int columns() const { return columnsFor(width()); }
    void addCard(QWidget* card);
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int w) const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();
    std::vector<QWidget*> cards_;
};

class FormuleCardFrame;

// The set menus of the catalogue: a grid, a list or two kanban columns, or in
// tree mode grouped by set-menu family and category; search, the form and
// the tree editor. arborescenceActive is the catalogue setting
// "formulesArborescenceActive", read by the caller when it opens the list.
class FormulesScreen : public QWidget {
    Q_OBJECT
public:
    enum class ViewMode { grille, liste, kanban };

    explicit FormulesScreen(bool arborescenceActive, FormuleScreenServices services = {}, QWidget* parent = nullptr);
    ~FormulesScreen() override;

    bool isLoading() const { return loading_; }
    bool mayManage() const { return mayManage_; }
    bool arborescenceActive() const { return arborescence_; }
    ViewMode viewMode() const { return mode_; }
    const std::vector<Formule>& formules() const { return formules_; }
    const std::vector<Formule>& filtered() const { return filtered_; }
    const std::vector<FormuleFamille>& familles() const { return familles_; }
    const std::vector<FormuleCategorie>& categories() const { return categories_; }
    // The grid on show (null in another view).
    FormulesGrid* grid() const { return grid_; }

    void loadData();
    void filterFormules();
    void setSearchText(const QString& text);
    void setViewMode(ViewMode mode);
    // A null set menu creates one.
    void openFormuleForm(const Formule* formule);
    void deleteFormule(const Formule& formule);
    void openArborescence();

signals:
    // The pages this screen opened (tests drive them).
    void formOpened(QWidget* form);
    void arborescenceOpened(QWidget* screen);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void loadPermissions();
    void render();
    QWidget* buildGridCard(const Formule& f);
    QWidget* buildKanbanCard(const Formule& f);
    QWidget* buildCompactCard(const Formule& f);
    QWidget* buildListTile(const Formule& f);
    // A formula's card of that name and look ("#name { look }"): a click opens
    // the formula's form for those who may manage formulas.
    FormuleCardFrame* formuleCard(const Formule& f, const char* name, const char* look);
    QWidget* buildListView();
    QWidget* buildKanbanView();
    QWidget* buildArborescenceView();
    QWidget* picture(const Formule& f, int w, int h, int radius);
    QToolButton* deleteIcon(const Formule& f);
    void pushPage(QWidget* page, std::function<void()> onClose);
    void placeFab();

    bool arborescence_;
    FormuleScreenServices services_;
    std::vector<Formule> formules_;
    std::vector<Formule> filtered_;
    std::vector<FormuleFamille> familles_;
    std::vector<FormuleCategorie> categories_;
    bool loading_ = true;
    bool reloadWhenShown_ = false;  // a load ended while the page was covered
    bool mayManage_ = false;
    ViewMode mode_ = ViewMode::grille;
    ventes::LatestLoad load_{this};
    ventes::LatestLoad action_{this};
    // A deletion not yet through keeps its key for the next press: a retry
    // after a lost answer is the same deletion.
    std::shared_ptr<LanActionsParDocument> suppressions_ = std::make_shared<LanActionsParDocument>();

    QToolButton* arboButton_ = nullptr;
    QToolButton* addButton_ = nullptr;
    QPushButton* fab_ = nullptr;
    QLineEdit* search_ = nullptr;
    QToolButton* modeButtons_[3]{};
    QStackedWidget* body_ = nullptr;
    QLabel* emptyIcon_ = nullptr;
    QLabel* emptyTitle_ = nullptr;
    QLabel* emptyText_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    FormulesGrid* grid_ = nullptr;
};

// A clickable card frame of the set-menu views.
class FormuleCardFrame : public QFrame {
    Q_OBJECT
public:
    using QFrame::QFrame;
signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

}  // namespace tavrin::catalogue
