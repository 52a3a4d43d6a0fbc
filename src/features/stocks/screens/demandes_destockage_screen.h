#pragma once

#include <QWidget>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "features/stocks/models/mouvement_stock.h"
#include "platform/subscription.h"

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;

namespace tavrin {
template <class T>
class PostedValueNotifier;
namespace users {
class UserService;
}
namespace ventes {
class LatestLoad;
}
}  // namespace tavrin

namespace tavrin::stocks {

class StockService;
class DestockageModel;

// A null service is the process-wide one.
struct DestockageServices {
    StockService* stock = nullptr;
    users::UserService* users = nullptr;
    PostedValueNotifier<int>* refreshCounter = nullptr;  // the data repository's
};

// What a destocking request's card shows.
struct CarteDestockage {
    QString reference;
    QString date;                 // "dd/MM/yyyy HH:mm"
    QStringList chips;            // "Articles: 2", "Quantité totale: 5", "Vente: …", "Source: …"
    QString motif;                // "Motif: …", empty without one
    QString note;                 // "Note: …", empty without one
    std::vector<std::pair<QString, QString>> lignes;  // "Nom (CODE)" and "x3", at most four
    QString autres;               // "+2 autre(s) article(s)", empty with four lines or fewer

    static CarteDestockage de(const MouvementStock& m);
};

// The pending destocking requests that sales left for a stock manager, as
// painted cards with "Rejeter" and "Valider". A card's buttons are disabled
// while its decision runs, so a quick second press decides nothing; a
// request decided meanwhile on another machine is refused by the stock
// service, whose message is shown. Reloads silently on every stock change
// and on the data repository's refresh counter.
class DemandesDestockageScreen : public QWidget {
    Q_OBJECT
public:
    explicit DemandesDestockageScreen(DestockageServices services = {}, QWidget* parent = nullptr);
    ~DemandesDestockageScreen() override;

    void loadDemandes(bool silent = false);
    void setRecherche(const QString& texte);
    std::vector<MouvementStock> filteredDemandes() const;
    const std::vector<MouvementStock>& demandes() const { return demandes_; }
    bool loading() const { return loading_; }
    bool enCours(const std::string& id) const { return enCours_.count(id) > 0; }

    void valider(const MouvementStock& demande);
    void rejeter(const MouvementStock& demande);

private:
    void redessiner();
    void decider(const MouvementStock& demande, bool valider, const std::optional<std::string>& raison);

    DestockageServices services_;
    std::vector<MouvementStock> demandes_;
    bool loading_ = true;
    QString recherche_;
    std::set<std::string> enCours_;
    Subscription refresh_;
    Subscription stock_;
    ventes::LatestLoad* load_;

    QLineEdit* recherche_field_;
    QStackedWidget* corps_;
    QListView* liste_;
    DestockageModel* model_;
};

}  // namespace tavrin::stocks
