#pragma once

#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "features/tresorerie/models/compte_tresorerie.h"
#include "features/tresorerie/screens/operation_form_dialog.h"
#include "platform/subscription.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tavrin {
class JournalOperationService;
template <class T>
class PostedValueNotifier;
}  // namespace tavrin
namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::tresorerie {

struct CompteGestionServices {
    TresorerieScreenServices screens{};
    JournalOperationService* journal = nullptr;
    PostedValueNotifier<int>* refreshCounter = nullptr;
};

// Every treasury account in a table with its type, number, name, balance
// and status, narrowed by a status and a type filter; with the user's
// rights, accounts are created, edited, switched on and off and deleted.
class CompteGestionScreen : public QWidget {
    Q_OBJECT
public:
    explicit CompteGestionScreen(CompteGestionServices services = {}, QWidget* parent = nullptr);
    ~CompteGestionScreen() override;

    bool loading() const { return loading_; }
    const std::vector<CompteTresorerie>& comptes() const { return comptes_; }
    const std::vector<CompteTresorerie>& affiches() const { return affiches_; }
    // "tous", "actifs", "inactifs".
    void setStatutFilter(const QString& statut);
    void setTypeFilter(std::optional<TypeCompte> type);

    void loadData();
    // Open the form dialog ("compteFormDialog") or the confirmation ("confirmDialog").
    void showCompteForm(const std::optional<CompteTresorerie>& compte);
    void toggleActif(const CompteTresorerie& compte);
    void deleteCompte(const CompteTresorerie& compte);

private:
    void applyFilters();
    void redraw();

    CompteGestionServices services_;
    bool loading_ = true;
    std::vector<CompteTresorerie> comptes_;
    std::vector<CompteTresorerie> affiches_;
    QString statutFilter_ = QStringLiteral("tous");
    std::optional<TypeCompte> typeFilter_;
    bool peutCreer_ = false;
    bool peutModifier_ = false;
    bool peutSupprimer_ = false;

    Subscription refresh_;
    ventes::LatestLoad* load_;
    ventes::LatestLoad* write_;
    QLabel* subtitle_ = nullptr;
    std::vector<QPushButton*> statutChips_;
    std::vector<QPushButton*> typeChips_;
    QLabel* resultats_;
    QStackedWidget* body_;
    QVBoxLayout* rows_;
};

}  // namespace tavrin::tresorerie
