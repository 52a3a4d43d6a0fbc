#pragma once

#include <QDialog>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/tresorerie/models/compte_tresorerie.h"
#include "features/tresorerie/models/operation_tresorerie.h"
#include "platform/date_time.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;

namespace tavrin::users {
class UserService;
}
namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin {
class LanActionEnAttente;
class RecordPatchSession;
}

namespace tavrin::tresorerie {

class TresorerieService;

// What the treasury screens use; a null one is the process-wide one.
struct TresorerieScreenServices {
    TresorerieService* tresorerie = nullptr;
    users::UserService* users = nullptr;

    TresorerieService& treso() const;
    users::UserService& userService() const;
};

// The modal form of a new treasury operation: money in, money out, or a
// transfer between two of the business's accounts. Everything is stored as
// a draft, so no balance moves; a transfer becomes a request that the
// operations list approves. Accepted after a successful save.
class OperationFormDialog : public QDialog {
    Q_OBJECT
public:
    explicit OperationFormDialog(TresorerieScreenServices services = {}, QWidget* parent = nullptr);
    // The same form over a hand-entered draft, filled with it and titled as
    // an edit ("Modifier l'opération"): its save sends only the fields the
    // user changed, applied to the draft as stored then. A draft stays an
    // income or an outflow: no transfer is offered.
    OperationFormDialog(const OperationTresorerie& brouillon, TresorerieScreenServices services = {},
                        QWidget* parent = nullptr);
    ~OperationFormDialog() override;

    bool edition() const { return brouillon_.has_value(); }

    bool loading() const { return loading_; }
    bool saving() const { return saving_; }
    TypeOperation type() const { return type_; }
    CategorieOperation categorie() const { return categorie_; }
    const std::optional<std::string>& compteId() const { return compteId_; }
    const std::optional<std::string>& destinationId() const { return destinationId_; }
    const DateTime& dateOperation() const { return date_; }
    const std::vector<CompteTresorerie>& comptesOfferts() const { return comptes_; }
    // The account and destination lists of the current type and category.
    std::vector<CompteTresorerie> listeComptes() const;
    std::vector<CompteTresorerie> listeDestinations() const;
    bool estVirement() const { return categorie_ == CategorieOperation::virement; }

    void setType(TypeOperation type);
    void setCategorie(CategorieOperation categorie);
    void setCompte(const std::string& id);
    void setDestination(const std::string& id);
    void setDateOperation(const DateTime& date);
    void save();

private:
    OperationFormDialog(TresorerieScreenServices services, QWidget* parent,
                        std::optional<OperationTresorerie> brouillon);
    const std::vector<CategorieOperation>& categories() const;
    bool offerte(CategorieOperation categorie) const;
    void saveEdition(double montant, const std::optional<std::string>& reference,
                     const std::optional<std::string>& notes);
    // A save's two ends, on the main thread: the form closes, or it stays and says why.
    static std::function<void()> sauvegardee(QPointer<OperationFormDialog> moi);
    static void refusee(QPointer<OperationFormDialog> moi, const QString& erreur);
    void load();
    void refreshSelections();
    void redraw();
    bool validate();

    TresorerieScreenServices services_;
    TypeOperation type_ = TypeOperation::entree;
    CategorieOperation categorie_ = CategorieOperation::autreEntree;
    std::optional<std::string> compteId_;
    std::optional<std::string> destinationId_;
    DateTime date_;
    std::vector<CompteTresorerie> comptes_;
    bool loading_ = true;
    bool saving_ = false;
    bool redrawing_ = false;
    // The operation this dialog saves, drawn at its first press and kept with
    // its key until a save goes through: pressed again after a lost answer,
    // even corrected, it is stored once. Its entry time is drawn with them, so
    // that a press again sends the same entry.
    std::string idOperation_;
    std::string idDemande_;
    std::optional<DateTime> saisieLe_;
    std::shared_ptr<LanActionEnAttente> saisie_;
    // The draft as the form opened it, and the fields a conflict showed as
    // stored since (the base of the next press).
    std::optional<OperationTresorerie> brouillon_;
    // The categories a correction's draft offers: its own first.
    mutable std::vector<CategorieOperation> categoriesCorrection_;
    std::shared_ptr<RecordPatchSession> modification_;

    ventes::LatestLoad* load_;
    ventes::LatestLoad* save_;
    QStackedWidget* body_;
    QPushButton* entree_;
    QPushButton* sortie_;
    QComboBox* categorieCombo_;
    QLabel* compteLabel_;
    QComboBox* compteCombo_;
    QWidget* destinationRow_;
    QComboBox* destinationCombo_;
    QPushButton* dateButton_;
    QLabel* montantLabel_;
    QLineEdit* montant_;
    QLabel* montantError_;
    QLineEdit* libelle_;
    QLabel* libelleError_;
    QWidget* referenceRow_;
    QLineEdit* reference_;
    QPlainTextEdit* notes_;
    QPushButton* valider_;
};

}  // namespace tavrin::tresorerie
