#pragma once

#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "features/comptabilite/models/ecriture.h"
#include "features/comptabilite/models/exercice_comptable.h"
#include "platform/subscription.h"

class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tavrin {
class AppTerminologyService;
template <class T>
class PostedValueNotifier;
}  // namespace tavrin
namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::comptabilite {

class ComptabiliteService;
class RapportService;

// What the accounting home uses; a null one is the process-wide one.
struct ComptabiliteHomeServices {
    ComptabiliteService* compta = nullptr;
    RapportService* rapports = nullptr;
    PostedValueNotifier<int>* refreshCounter = nullptr;
    AppTerminologyService* terminology = nullptr;
};

// The accounting module's page: the current fiscal year, the month's
// products, charges and result (the income statement of the month so far),
// five quick actions and the month's ten latest entries. The set-up and
// the three reads run on a worker; a refresh elsewhere reloads it silently.
class ComptabiliteHomeScreen : public QWidget {
    Q_OBJECT
public:
    // The screens the quick actions open; an unset one hides its card.
    struct Openers {
        std::function<QWidget*()> planComptable;
        std::function<QWidget*()> saisie;
        std::function<QWidget*()> balance;
        std::function<QWidget*()> grandLivre;
        std::function<QWidget*()> bilan;
    };
    static Openers& openers();

    explicit ComptabiliteHomeScreen(ComptabiliteHomeServices services = {}, QWidget* parent = nullptr);
    ~ComptabiliteHomeScreen() override;

    void loadData(bool silent = false);
    bool loading() const { return loading_; }
    const std::optional<ExerciceComptable>& exercice() const { return exercice_; }
    const std::vector<Ecriture>& dernieres() const { return dernieres_; }
    double produits() const { return produits_; }
    double charges() const { return charges_; }
    QString title() const;

private:
    void redraw();
    void rebuildActions();

    ComptabiliteHomeServices services_;
    bool loading_ = true;
    std::optional<ExerciceComptable> exercice_;
    std::vector<Ecriture> dernieres_;
    double produits_ = 0;
    double charges_ = 0;

    Subscription refresh_, terms_;
    ventes::LatestLoad* load_;
    QLabel* title_;
    QStackedWidget* body_;
    QStackedWidget* exerciceCard_;
    QLabel* exerciceLibelle_;
    QLabel* exercicePeriode_;
    QLabel* moisTitre_;
    QLabel* produitsValue_;
    QLabel* chargesValue_;
    QLabel* resultatValue_;
    QLabel* resultatIcon_;
    QWidget* resultatCard_;
    QGridLayout* actions_;
    QStackedWidget* ecrituresStack_;
    QVBoxLayout* ecrituresList_;
};

}  // namespace tavrin::comptabilite
