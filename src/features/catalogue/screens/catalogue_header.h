#pragma once

#include <QFrame>
#include <QStringList>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "features/catalogue/screens/catalogue_filter.h"

class QHBoxLayout;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace tavrin::catalogue {

// The green "Nouveau"-style button of the catalogue.
QPushButton* cataloguePrimaryButton(const char* name, const QString& text);

// The screen's top bar: the box icon, the title, the entries (buttons on a
// desktop, the overflow menu elsewhere) and "Nouveau".
class CatalogueTopBar : public QFrame {
    Q_OBJECT
public:
    explicit CatalogueTopBar(QWidget* parent = nullptr);
    void setTitle(const QString& title);
    void setEntries(const QStringList& labels, bool desktop);
    QPushButton* nouveauButton() const { return nouveau_; }

signals:
    void entryChosen(const QString& label);
    void nouveauClicked();

private:
    QLabel* title_;
    QHBoxLayout* entries_;
    QToolButton* overflow_;
    QPushButton* nouveau_;
};

// The content card's header: "Tous les produits", the count badge, the sort
// menu (the current key in bold with its direction) and the view buttons.
class CatalogueContentHeader : public QWidget {
    Q_OBJECT
public:
    explicit CatalogueContentHeader(QWidget* parent = nullptr);
    void setCount(std::size_t count);
    void setSort(CatalogueSort sort, bool ascending);
    void setViewMode(CatalogueViewMode mode);
    void setMobile(bool mobile);

signals:
    void sortChosen(CatalogueSort sort);
    void viewModeChosen(CatalogueViewMode mode);

private:
    QLabel* title_;
    QLabel* count_;
    QToolButton* sort_;
    QMenu* sortMenu_;
    std::vector<QToolButton*> modeButtons_;
    std::optional<std::pair<CatalogueSort, bool>> shownSort_;
};

}  // namespace tavrin::catalogue
