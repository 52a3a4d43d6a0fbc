#pragma once

// Parts the catalogue's formula and price pages are built from: the page on
// the theme's background, the white top bar, the loading page, and the order
// of the formula tree's families and categories.

#include <QHBoxLayout>
#include <QPalette>
#include <QProgressBar>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <vector>

#include "core/theme/app_theme.h"

namespace tavrin::catalogue {

// Names the page and fills it with the page background; its column has no
// margins and no spacing.
inline QVBoxLayout* cataloguePageColumn(QWidget* page, const char* objectName) {
    page->setObjectName(objectName);
    page->setAutoFillBackground(true);
    QPalette pal = page->palette();
    pal.setColor(QPalette::Window, QColor(AppTheme::pageBackground));
    page->setPalette(pal);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    return col;
}

// The white "topBar" with a thin bottom line, added to col; its row has those margins.
inline QHBoxLayout* catalogueTopBar(QVBoxLayout* col, QMargins margins) {
    auto* bar = new QWidget;
    bar->setObjectName("topBar");
    bar->setStyleSheet("#topBar { background: white; border-bottom: 1px solid #EBEBEB; }");
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(margins);
    col->addWidget(bar);
    return row;
}

// An endless ring ("loadingIndicator") in the middle of the page.
inline QWidget* catalogueLoadingPage() {
    auto* page = new QWidget;
    auto* lc = new QVBoxLayout(page);
    auto* ring = new QProgressBar;
    ring->setObjectName("loadingIndicator");
    ring->setRange(0, 0);
    ring->setTextVisible(false);
    ring->setFixedWidth(160);
    lc->addStretch();
    lc->addWidget(ring, 0, Qt::AlignHCenter);
    lc->addStretch();
    return page;
}

// The formula tree's families and categories by name, ties in stored order.
template <class Familles, class Categories>
void catalogueTrierArbre(Familles& familles, Categories& categories) {
    std::stable_sort(familles.begin(), familles.end(), [](const auto& a, const auto& b) { return a.nom < b.nom; });
    std::stable_sort(categories.begin(), categories.end(), [](const auto& a, const auto& b) { return a.nom < b.nom; });
}

}  // namespace tavrin::catalogue
