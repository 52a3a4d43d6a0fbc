#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/facturation/models/reglement.h"
#include "features/tresorerie/models/operation_tresorerie.h"
#include "features/tresorerie/screens/tresorerie_screen_support.h"

class QDialog;
class QLabel;
class QPushButton;
class QStackedWidget;
class QTabWidget;

namespace tavrin {
class RefreshFollower;
}
namespace tavrin::ventes {
class CardList;
class LatestLoad;
}

namespace tavrin::tresorerie {

// The page on which a validated operation is paired with a settlement, or a
// pairing undone: the first tab lists both sides still to pair, the second
// every reconciled operation. The confirmation dialogs act on the records
// they were opened for, whatever reloads meanwhile; the service refuses a
// pairing another user made first. The buttons follow the user's rights.
class RapprochementScreen : public QWidget {
    Q_OBJECT
public:
    explicit RapprochementScreen(TresoScreenServices services = {}, QWidget* parent = nullptr);
    ~RapprochementScreen() override;

    void loadData();
    bool loading() const { return loading_; }
    const std::vector<OperationTresorerie>& operations() const { return operations_; }
    const std::vector<facturation::Reglement>& reglements() const { return reglements_; }
    const std::vector<OperationTresorerie>& rapprochees() const { return rapprochees_; }
    const std::optional<OperationTresorerie>& selectedOperation() const { return operation_; }
    const std::optional<facturation::Reglement>& selectedReglement() const { return reglement_; }
    bool peutRapprocher() const { return peutRapprocher_; }
    bool peutDissocier() const { return peutDissocier_; }

    // A tap on a tile of either column: selects it, or clears the column's
    // selection when it is the selected one.
    void toggleOperation(int row);
    void toggleReglement(int row);
    // Opens "Confirmer le rapprochement" for the two selected records.
    QDialog* confirmerRapprochement();
    // Opens "Dissocier le rapprochement" for that reconciled operation.
    QDialog* confirmerDissociation(int row);

    QString actionText() const;

private:
    void showAll();
    void showAction();
    void rapprocher(const std::string& operationId, const std::string& reglementId);
    void dissocier(const std::string& operationId);

    TresoScreenServices services_;
    bool loading_ = true;
    bool peutRapprocher_ = false;
    bool peutDissocier_ = false;
    std::vector<OperationTresorerie> operations_;
    std::vector<facturation::Reglement> reglements_;
    std::vector<OperationTresorerie> rapprochees_;
    std::optional<OperationTresorerie> operation_;
    std::optional<facturation::Reglement> reglement_;

    std::unique_ptr<ventes::LatestLoad> load_;
    std::unique_ptr<ventes::LatestLoad> action_;
    RefreshFollower* refresh_ = nullptr;

    QLabel* subtitle_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QTabWidget* tabs_ = nullptr;
    QWidget* actionBar_ = nullptr;
    QLabel* actionLabel_ = nullptr;
    QPushButton* rapprocherButton_ = nullptr;
    QLabel* operationsTitle_ = nullptr;
    QLabel* reglementsTitle_ = nullptr;
    QStackedWidget* operationsArea_ = nullptr;
    QStackedWidget* reglementsArea_ = nullptr;
    QStackedWidget* rapprocheesArea_ = nullptr;
    ventes::CardList* operationsList_ = nullptr;
    ventes::CardList* reglementsList_ = nullptr;
    ventes::CardList* rapprocheesList_ = nullptr;
};

}  // namespace tavrin::tresorerie
