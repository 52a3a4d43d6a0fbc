#pragma once

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

#include "features/expression_besoin/models/expression_besoin.h"
#include "features/stocks/screens/reception_livraison_screen.h"
#include "platform/subscription.h"

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::stocks {

class ReceptionsEnAttenteModel;

// The storekeeper's list of ordered requisitions awaiting their goods, as
// painted cards: filter chips with their counts (over the whole list, before
// the search), a search over numbers, supplier and article names, and a tap
// that opens the delivery reception. The list reloads on the data
// repository's refresh counter (while shown), on every stock change, and
// when a reception closes having recorded one.
class ReceptionsEnAttenteScreen : public QWidget {
    Q_OBJECT
public:
    // Same services as the reception it opens; a null service is the process-wide one.
    explicit ReceptionsEnAttenteScreen(ReceptionServices services = {}, QWidget* parent = nullptr);
    ~ReceptionsEnAttenteScreen() override;

    void loadExpressions();
    // "tous", "enAttente", "partielles" or "livrees".
    void setFiltre(const QString& cle);
    void setRecherche(const QString& texte);
    std::vector<expression_besoin::ExpressionBesoin> filteredExpressions() const;
    const std::vector<expression_besoin::ExpressionBesoin>& expressions() const { return expressions_; }
    bool loading() const { return loading_; }
    QString filtreLabel() const;
    void openReception(const expression_besoin::ExpressionBesoin& e);

    // Received over ordered, over every article line; 0 without ordered
    // quantity; not capped, so an over-delivery reads above 1.
    static double ratioLivraison(const expression_besoin::ExpressionBesoin& e);
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void redessiner();

    ReceptionServices services_;
    std::vector<expression_besoin::ExpressionBesoin> expressions_;
    bool loading_ = true;
    QString recherche_;
    QString filtre_ = QStringLiteral("tous");
    bool rechercheMobile_ = false;
    Subscription refresh_;
    Subscription stock_;
    ventes::LatestLoad* load_;

    QLineEdit* rechercheDesktop_;
    QToolButton* boutonRecherche_;
    QWidget* rangeeMobile_;
    QLineEdit* rechercheEtroite_;
    QWidget* chipsDesktop_;
    std::vector<QPushButton*> chips_;
    QLabel* total_;
    QToolButton* menuFiltre_;
    QLabel* compteEtroit_;
    QStackedWidget* corps_;
    QListView* liste_;
    ReceptionsEnAttenteModel* model_;
    QLabel* videTitre_;
};

}  // namespace tavrin::stocks
