/*
 * Declares the deposit dialog and the result it hands back. The static show() opens the form and
 * reports through a callback, while the accessors and the public selectMode() and valider() let
 * other code drive and read the same state. Amounts are derived from vente_ and acquis_ on demand;
 * mode_, error_ and result_ hold what the user has done so far.
 */
#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <vector>

#include "features/parametres/models/parametres_ventes.h"
#include "features/ventes/models/paiement.h"
#include "features/ventes/models/vente.h"
#include "features/ventes/widgets/counter_dialog_support.h"
#include "core/widgets/number_field.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tavrin::ventes {

// What the deposit dialog gives back: the deposit row, then the payer rows
// not yet recorded on the sale.
struct AcompteResult {
    std::vector<Paiement> paiements;
    bool confirme = true;
};

// Records a deposit on a sale, up to what the client still owes of it.
class AcompteDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::show;
    AcompteDialog(std::vector<parametres::ModePaiementConfig> modes, std::vector<Paiement> payerRows, Vente vente,
                  QWidget* parent = nullptr);

    // done receives an empty optional when the dialog is closed without a validated deposit.
    static AcompteDialog* show(QWidget* parent, std::vector<parametres::ModePaiementConfig> modes,
                               std::vector<Paiement> payerRows, const Vente& vente,
                               std::function<void(std::optional<AcompteResult>)> done);

    const std::optional<AcompteResult>& result() const { return result_; }
    double montantTiers() const { return acquis_.montantTiers; }
    double montantMaxClient() const;
    double montantSaisi() const;
    const std::optional<parametres::ModePaiementConfig>& modeSelectionne() const { return mode_; }
    QString errorText() const { return error_.value_or(QString()); }

    void selectMode(const std::string& modeId);
    void valider();

private:
    static bool needsReference(const std::optional<parametres::ModePaiementConfig>& m);
    void refresh();

    std::vector<parametres::ModePaiementConfig> modesDisponibles_;
    Vente vente_;
    // Computed from vente_, so it must stay declared after it: members are initialised in
    // declaration order.
    PaiementsAcquis acquis_;
    std::optional<parametres::ModePaiementConfig> mode_;
    std::optional<QString> error_;
    std::optional<AcompteResult> result_;

    // These widgets belong to the dialog through Qt parenting; the pointers do not own them.
    NumberField* montantField_;
    std::vector<QPushButton*> chips_;
    QWidget* refBox_;
    QLineEdit* refField_;
    QLabel* errorLabel_;
};

}  // namespace tavrin::ventes
