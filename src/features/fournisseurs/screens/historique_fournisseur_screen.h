#pragma once

#include <QStringList>
#include <QWidget>

#include <string>
#include <vector>

#include "features/fournisseurs/models/fournisseur.h"
#include "features/stocks/models/mouvement_stock.h"
#include "platform/subscription.h"

class QDialog;
class QLabel;
class QListView;
class QStackedWidget;
class QHBoxLayout;

namespace tavrin {
template <class T>
class PostedValueNotifier;
}
namespace tavrin::stocks {
class StockService;
}
namespace tavrin::ventes {
class LatestLoad;
}
namespace tavrin::facturation {
class FacturationService;
}

namespace tavrin::fournisseurs {

class HistoriqueMouvementsModel;

// A null service is the process-wide one.
struct HistoriqueFournisseurServices {
    stocks::StockService* stock = nullptr;
    PostedValueNotifier<int>* refreshCounter = nullptr;
    facturation::FacturationService* facturation = nullptr;
};

// One supplier's purchase history: its stock entries, newest first, with
// totals over all of them, status chips with their counts, a card per entry
// and a detail sheet. Read-only; reloads on the refresh counter while shown.
class HistoriqueFournisseurScreen : public QWidget {
public:
    explicit HistoriqueFournisseurScreen(Fournisseur fournisseur, HistoriqueFournisseurServices services = {},
                                         QWidget* parent = nullptr);
    ~HistoriqueFournisseurScreen() override;

    void loadData();
    bool loading() const { return loading_; }
    const std::vector<stocks::MouvementStock>& mouvements() const { return mouvements_; }
    std::vector<stocks::MouvementStock> filtered() const;
    void setFilter(const QString& key);
    const QString& filter() const { return filter_; }
    // The detail sheet of one movement, opened over the page.
    QDialog* openDetail(const stocks::MouvementStock& m);

    static QString statutLabel(const stocks::MouvementStock& m);
    // The card's strip: "2 articles", "1 unités" (quantities truncated), the amount.
    static QStringList cardStrip(const stocks::MouvementStock& m);
    // "Lun 3 Mar 2025 à 09:05".
    static QString longDate(const DateTime& t);

    QSize minimumSizeHint() const override { return {320, 400}; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void redraw();
    int countFor(const QString& key) const;

    Fournisseur fournisseur_;
    HistoriqueFournisseurServices services_;
    std::vector<stocks::MouvementStock> mouvements_;
    double du_ = 0;     // owed to the supplier now, as the payment screen says
    double paye_ = 0;   // paid to the supplier over its invoices
    bool loading_ = true;
    QString filter_ = QStringLiteral("tous");
    Subscription refresh_;
    ventes::LatestLoad* load_;

    QWidget* statsDesktop_;
    QWidget* statsMobile_;
    // commandes, livrées, en attente, total, dû, payé; twice (desktop then mobile)
    std::vector<QLabel*> statValues_;
    QStackedWidget* content_;
    QLabel* countLabel_;
    QHBoxLayout* chips_;
    QStackedWidget* listStack_;
    QListView* list_;
    HistoriqueMouvementsModel* model_;
};

}  // namespace tavrin::fournisseurs
