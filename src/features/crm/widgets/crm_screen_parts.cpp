/*
 * Builds the pieces that CRM screens and dialogs share: a header row, a list body with its waiting
 * and empty pages, header buttons, stat glyphs and the placing of a floating button. The builders
 * keep no state and hand back plain Qt objects, mostly without a parent, so ownership passes to Qt
 * when the caller puts them in its own layout. Object names come from the caller, which lets
 * screens and tests find the widgets.
 */
#include "features/crm/widgets/crm_screen_parts.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"

namespace tavrin::crm {

QLayout* crmDialogHeader(QDialog* dialog, const char* icon, const char* tint, const char* color, const QString& title,
                         const char* closeName) {
    auto* h = new QHBoxLayout;
    auto* i = new QLabel(AppTheme::iconText(icon));
    i->setFont(AppTheme::iconFont(22));
    i->setFixedSize(40, 40);
    i->setAlignment(Qt::AlignCenter);
    i->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px;").arg(tint, color));
    h->addWidget(i);
    auto* t = new QLabel(title);
    t->setStyleSheet("font-size: 18px; font-weight: 700;");
    // The stretch of 1 gives the title the spare width and pushes the close button to the right
    // edge.
    h->addWidget(t, 1);
    auto* fermer = new QPushButton(AppTheme::iconText("close"));
    fermer->setObjectName(closeName);
    fermer->setFont(AppTheme::iconFont(20));
    fermer->setFlat(true);
    QObject::connect(fermer, &QPushButton::clicked, dialog, &QDialog::reject);
    h->addWidget(fermer);
    return h;
}

// The stack comes back with two pages, added in the order their indexes rely on. The list is
// returned outside it and without a parent: the caller has to add it, alone or in a wrapper, for
// it to become page 2.
CrmListBody crmListBody(const CrmListBodyLook& look) {
    CrmListBody body;
    body.stack = new QStackedWidget;
    auto* attente = new QWidget;
    auto* av = new QVBoxLayout(attente);
    auto* barre = new QProgressBar;
    barre->setObjectName(look.loadingName);
    // A range of 0 to 0 puts the bar in its busy mode, which shows movement without a percentage.
    barre->setRange(0, 0);
    barre->setMaximumWidth(200);
    av->addWidget(barre, 0, Qt::AlignCenter);
    body.stack->addWidget(attente);
    auto* vide = new QWidget;
    auto* vv = new QVBoxLayout(vide);
    vv->addStretch();
    auto* vi = new QLabel(AppTheme::iconText(look.emptyIcon));
    vi->setFont(AppTheme::iconFont(64));
    vi->setStyleSheet("color: #C0C0C0;");
    vv->addWidget(vi, 0, Qt::AlignHCenter);
    body.emptyTitle = new QLabel(look.emptyTitle);
    body.emptyTitle->setObjectName(look.emptyTitleName);
    body.emptyTitle->setStyleSheet("font-size: 16px; font-weight: 600; color: #4B5563;");
    vv->addWidget(body.emptyTitle, 0, Qt::AlignHCenter);
    if (look.emptyHint) {
        body.emptyHint = new QLabel(*look.emptyHint);
        body.emptyHint->setObjectName(look.emptyHintName);
        body.emptyHint->setStyleSheet("color: #8A8A8A;");
        vv->addWidget(body.emptyHint, 0, Qt::AlignHCenter);
    }
    vv->addStretch();
    body.stack->addWidget(vide);
    body.list = new QListView;
    body.list->setObjectName(look.listName);
    body.list->setFrameShape(QFrame::NoFrame);
    body.list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    body.list->setSelectionMode(QAbstractItemView::NoSelection);
    body.list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body.list->setStyleSheet(look.listStyle);
    return body;
}

QToolButton* crmHeaderTool(QHBoxLayout* row, const char* name, const char* icon, const QString& tip) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setText(AppTheme::iconText(icon));
    b->setFont(AppTheme::iconFont(22));
    b->setToolTip(tip);
    row->addWidget(b);
    return b;
}

QLabel* crmStatIcon(const char* icon, const QColor& colour, const QColor& tint) {
    auto* i = new QLabel(AppTheme::iconText(icon));
    i->setFont(AppTheme::iconFont(20));
    i->setFixedSize(36, 36);
    i->setAlignment(Qt::AlignCenter);
    // HexArgb keeps the tint's transparency: QColor(16, 185, 129, 26) gives "#1a10b981", while the
    // plain name would drop the 1a and paint the square opaque.
    i->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px;").arg(tint.name(QColor::HexArgb), colour.name()));
    return i;
}

// The button sits in no layout, so this has to run again whenever the host's size changes. The
// size is settled first because the position depends on it: a 120 by 48 button in an 800 by 600
// host goes to (656, 528).
void crmPlaceFab(QPushButton* fab, const QWidget* host) {
    fab->adjustSize();
    fab->move(host->width() - fab->width() - 24, host->height() - fab->height() - 24);
    fab->raise();
}

}  // namespace tavrin::crm
