#pragma once

// Pieces the pages that list their records as painted cards share, beside the
// bands and the loading page of screen_bar_parts.h: the white head band with
// its title row, the search field, the refresh button, the status filter's
// coloured entries, the empty state's icon and the cards' list.

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

#include <string_view>

#include "core/theme/app_theme.h"

namespace tavrin {

// A white band with a thin bottom line, named objectName; its column (margins
// 16, 10) is handed back through column.
inline QFrame* cardListHeadBand(const QString& objectName, QVBoxLayout** column) {
    auto* entete = new QFrame;
    entete->setObjectName(objectName);
    entete->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: white; border-bottom: 1px solid #E3E6EC; }").arg(objectName));
    *column = new QVBoxLayout(entete);
    (*column)->setContentsMargins(16, 10, 16, 10);
    return entete;
}

// A Material icon of that size and colour, for a band's title row.
inline QLabel* cardListIcon(std::string_view icon, int px, const QString& colour) {
    auto* l = new QLabel(AppTheme::iconText(icon));
    l->setFont(AppTheme::iconFont(px));
    l->setStyleSheet(QStringLiteral("color: %1;").arg(colour));
    return l;
}

// The page's title ("title"): large and bold, its text set by the page.
inline QLabel* cardListTitle() {
    auto* title = new QLabel;
    title->setObjectName(QStringLiteral("title"));
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700; color: #1A1A1A;"));
    return title;
}

// The search field ("searchField", "Rechercher...") on a light grey fill.
inline QLineEdit* cardListSearch() {
    auto* f = new QLineEdit;
    f->setObjectName(QStringLiteral("searchField"));
    f->setPlaceholderText(QStringLiteral("Rechercher..."));
    f->setMinimumWidth(180);
    f->setStyleSheet(QStringLiteral("QLineEdit { background: #F1F3F7; border: none; border-radius: 8px; padding: 7px 10px; }"));
    return f;
}

// The flat refresh icon button ("refreshButton"); a tooltip when given.
inline QToolButton* cardListRefresh(const QString& toolTip = {}) {
    auto* b = new QToolButton;
    b->setObjectName(QStringLiteral("refreshButton"));
    if (!toolTip.isEmpty()) b->setToolTip(toolTip);
    b->setFont(AppTheme::iconFont(22));
    b->setText(AppTheme::iconText("refresh"));
    b->setAutoRaise(true);
    return b;
}

// A status filter's entry: the status's colour as a dot before its label,
// the value as its data.
inline void addStatusFilterEntry(QComboBox* combo, const QString& label, const QColor& colour, int value) {
    QPixmap point(10, 10);
    point.fill(Qt::transparent);
    QPainter pp(&point);
    pp.setRenderHint(QPainter::Antialiasing);
    pp.setBrush(colour);
    pp.setPen(Qt::NoPen);
    pp.drawEllipse(0, 0, 10, 10);
    pp.end();
    combo->addItem(QIcon(point), label, value);
}

// The large grey icon over an empty list's texts.
inline QLabel* cardListEmptyIcon(std::string_view icon) {
    auto* l = new QLabel(AppTheme::iconText(icon));
    l->setFont(AppTheme::iconFont(56));
    l->setStyleSheet(QStringLiteral("color: #B0B6C3;"));
    return l;
}

// The cards' list: frameless, scrolled by pixel, on the pages' grey.
inline QListView* cardListView(const QString& objectName) {
    auto* liste = new QListView;
    liste->setObjectName(objectName);
    liste->setFrameShape(QFrame::NoFrame);
    liste->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    liste->setStyleSheet(QStringLiteral("QListView { background: #F4F6FA; }"));
    return liste;
}

}  // namespace tavrin
