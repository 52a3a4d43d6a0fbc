#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/widgets/date_range_picker.h"
#include "features/tresorerie/models/compte_tresorerie.h"
#include "features/tresorerie/models/operation_tresorerie.h"

class QComboBox;
class QHBoxLayout;
class QLabel;
class QVBoxLayout;
class QPushButton;

namespace tavrin::tresorerie {

// The four orders of the operations list.
enum class SortOption { dateDesc, dateAsc, montantDesc, montantAsc };
QString libelleSortOption(SortOption option);

// The five filters of the operations list; the search is apart.
struct OperationsFiltres {
    std::optional<std::string> compte;
    std::optional<TypeOperation> type;
    std::optional<CategorieOperation> categorie;
    std::optional<StatutOperation> statut;
    std::optional<DateRange> periode;
    int actifs() const {
        return (compte ? 1 : 0) + (type ? 1 : 0) + (categorie ? 1 : 0) + (statut ? 1 : 0) + (periode ? 1 : 0);
    }
};

// The sheet of the four orders ("sortRow_<value>"): a row hands its order
// back and closes the sheet.
class SortSheet : public QDialog {
    Q_OBJECT
public:
    SortSheet(SortOption courant, std::function<void(SortOption)> onSelect, QWidget* parent = nullptr);
};

// The filter sheet: a working copy of the filters, handed back only by
// "Appliquer les filtres"; "Effacer" and the period field close it without.
class FiltersSheet : public QDialog {
    Q_OBJECT
public:
    FiltersSheet(std::vector<CompteTresorerie> comptes, OperationsFiltres courant,
                 std::function<void(const OperationsFiltres&)> onApply, std::function<void()> onClear,
                 std::function<void()> onChoosePeriod, QWidget* parent = nullptr);

    const OperationsFiltres& working() const { return working_; }

private:
    void redraw();

    std::vector<CompteTresorerie> comptes_;
    OperationsFiltres working_;
    std::function<void(const OperationsFiltres&)> onApply_;
    std::function<void()> onClear_;
    std::function<void()> onChoosePeriod_;
    QPushButton* entree_;
    QPushButton* sortie_;
    std::vector<std::pair<StatutOperation, QPushButton*>> statuts_;
    std::vector<std::pair<CategorieOperation, QPushButton*>> categories_;
    QComboBox* compte_ = nullptr;
};

// The read-only card of one operation, closed by a tap outside it.
// What the detail sheet lets the user do with the operation, by its status
// and the user's rights: a draft is validated ("valider", needs
// peutValider), edited in its form ("modifier", not a transfer request),
// cancelled ("annuler") or deleted ("supprimer", pressed twice); a
// validated one is corrected by its reverse ("corriger"). Each press closes
// the sheet and hands its action to lancer. Without lancer the sheet only
// shows.
struct OperationDetailActions {
    bool peutValider = false;  // "gerer_comptes"
    bool peutSaisir = false;   // "creer_operation"
    std::function<void(const QString& action)> lancer;
};

class OperationDetailSheet : public QDialog {
    Q_OBJECT
public:
    using Actions = OperationDetailActions;
    OperationDetailSheet(const OperationTresorerie& operation, const std::vector<CompteTresorerie>& comptes,
                         QWidget* parent = nullptr, Actions actions = {});
    // The value of the row of that label, or none when the card has no such row.
    std::optional<QString> valeur(const QString& libelle) const;

private:
    void ajouterActions(QVBoxLayout* v, const OperationTresorerie& op, const Actions& actions);
    void ajouterSuppression(QHBoxLayout* rang, const Actions& actions);
};

}  // namespace tavrin::tresorerie
