#pragma once

// Parts the stock pages that list requests as painted cards (stock exits to
// approve, requisitions to receive) are built from. Every part's name starts
// with the page's prefix: "<prefix>Header", "<prefix>Back", "<prefix>Refresh",
// "<prefix>Empty", "<prefix>EmptyTitle".

#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdint>
#include <functional>

#include "core/repository/data_repository_feed.h"
#include "core/repository/posted_value_notifier.h"
#include "core/widgets/card_list_parts.h"
#include "core/widgets/page_stack.h"
#include "features/stocks/services/stock_service.h"
#include "platform/subscription.h"

namespace tavrin::stocks {

// The navy band across the top, its labels and flat buttons white; its column
// (with those margins) is handed back through column.
inline QFrame* stocksListeBandeau(const QString& prefix, QMargins margins, QVBoxLayout** column) {
    auto* entete = new QFrame;
    entete->setObjectName(prefix + "Header");
    entete->setStyleSheet(QStringLiteral("QFrame#%1Header { background: #1A2B5F; } QLabel { color: white; }"
                                         "QToolButton, QPushButton#%1Back { color: white; border: none; background: "
                                         "transparent; font-size: 17px; }")
                              .arg(prefix));
    *column = new QVBoxLayout(entete);
    (*column)->setContentsMargins(margins);
    return entete;
}

// "←": takes the page off the nearest page stack it stands on.
inline QPushButton* stocksListeRetour(QWidget* page, const QString& prefix) {
    auto* retour = new QPushButton(QStringLiteral("←"));
    retour->setObjectName(prefix + "Back");
    QObject::connect(retour, &QPushButton::clicked, page, [page] {
        for (QWidget* p = page->parentWidget(); p; p = p->parentWidget())
            if (auto* s = qobject_cast<PageStack*>(p)) {
                s->pop();
                return;
            }
    });
    return retour;
}

// "⟳" ("Actualiser"): runs reload.
inline QToolButton* stocksListeActualiser(QWidget* page, const QString& prefix, std::function<void()> reload) {
    auto* actualiser = new QToolButton;
    actualiser->setObjectName(prefix + "Refresh");
    actualiser->setToolTip(QStringLiteral("Actualiser"));
    actualiser->setText(QStringLiteral("⟳"));
    QObject::connect(actualiser, &QToolButton::clicked, page, std::move(reload));
    return actualiser;
}

// The empty state added to corps: an icon when given (in iconStyle), the
// title, then the grey text, centred; the title is returned.
inline QLabel* stocksListeVide(QStackedWidget* corps, const QString& prefix, const QString& icone,
                               const QString& iconStyle, const QString& titre, const QString& texte) {
    auto* vide = new QWidget;
    vide->setObjectName(prefix + "Empty");
    auto* vv = new QVBoxLayout(vide);
    vv->addStretch();
    if (!icone.isEmpty()) {
        auto* i = new QLabel(icone);
        i->setStyleSheet(iconStyle);
        vv->addWidget(i, 0, Qt::AlignHCenter);
    }
    auto* vt = new QLabel(titre);
    vt->setObjectName(prefix + "EmptyTitle");
    vt->setStyleSheet("font-size: 16px; font-weight: 600;");
    vv->addWidget(vt, 0, Qt::AlignHCenter);
    auto* vx = new QLabel(texte);
    vx->setStyleSheet("color: #8A8A8A;");
    vv->addWidget(vx, 0, Qt::AlignHCenter);
    vv->addStretch();
    corps->addWidget(vide);
    return vt;
}

// Reloads: onRefresh on each tick of the refresh counter (the change feed's
// when null) while the page is shown, onStock on every stock change.
inline void stocksListeSuivre(QWidget* page, PostedValueNotifier<int>* counter, Subscription& refresh,
                              Subscription& stock, std::function<void()> onRefresh, std::function<void()> onStock) {
    PostedValueNotifier<int>& compteur = counter ? *counter : DataRepositoryFeed::instance().refreshCounter();
    QPointer<QWidget> moi(page);
    refresh = compteur.listen([moi, onRefresh = std::move(onRefresh)](const int&) {
        if (moi && moi->isVisible()) onRefresh();
    });
    stock = StockService::stockChangeNotifier().addListener([moi, onStock = std::move(onStock)](const std::int64_t&) {
        if (moi) onStock();
    });
}

}  // namespace tavrin::stocks
