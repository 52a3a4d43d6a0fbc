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
class QScrollArea;
class QVBoxLayout;
class QWidget;

namespace tavrin::ventes {

// What the payment dialog gives back: the payments to add to the sale (the
// client's row, then the payer rows not yet recorded on it). The sale's
// already recorded payments stay as they are and are not repeated here.
struct PaiementResult {
    std::vector<Paiement> paiements;
    bool confirme = true;
};

// Settles the client's part of a sale: one payment mode, the cash handed
// over and the change, or a bank reference. Reads and writes nothing stored.
class PaiementDialog : public QDialog {
    Q_OBJECT
public:
    using QDialog::show;
    // avoirClient: the credit the sale's client holds on the account, as
    // the counter read it; absent when unknown (the server still checks).
    PaiementDialog(std::vector<parametres::ModePaiementConfig> modes, std::vector<Paiement> payerRows, Vente vente,
                   QWidget* parent = nullptr, std::optional<double> avoirClient = std::nullopt);

    // Opens the dialog over parent; done gets the result, or nothing on
    // "Annuler" or the close button.
    static PaiementDialog* show(QWidget* parent, std::vector<parametres::ModePaiementConfig> modes,
                                std::vector<Paiement> payerRows, const Vente& vente,
                                std::function<void(std::optional<PaiementResult>)> done,
                                std::optional<double> avoirClient = std::nullopt);

    const std::optional<PaiementResult>& result() const { return result_; }
    const std::vector<Paiement>& paiements() const { return paiements_; }

    double montantTiers() const { return acquis_.montantTiers; }
    double montantDu() const;
    double totalPaye() const;
    double resteAPayer() const;
    bool paiementComplet() const { return totalPaye() >= montantDu() - 0.01; }
    // What the chosen payment still lacks, from what the dialog knows: the
    // cash handed over below the amount due, or an "Avoir" above the
    // client's credit. Absent when nothing is missing.
    struct Manque {
        QString texte;
        double montant = 0;
    };
    std::optional<Manque> manque() const;
    // "Paiement validé": the amount is covered and the mode allows it.
    bool paiementValide() const { return paiementComplet() && !manque(); }
    double montantRemis() const;
    double renduMonnaie() const;

    void selectMode(int index);  // index into the configured modes
    void supprimerPaiement(int index);
    void valider();

private:
    bool hasEspeces() const;
    bool hasRef() const;
    void refresh();
    void rebuildRows();

    std::vector<parametres::ModePaiementConfig> modes_;
    Vente vente_;
    std::optional<double> avoirClient_;
    PaiementsAcquis acquis_;
    std::vector<Paiement> paiements_;
    std::optional<QString> cashError_;
    std::optional<PaiementResult> result_;

    QScrollArea* scroll_;
    QWidget* body_;
    QLabel* caption_;
    QLabel* montantDuLabel_;
    QLabel* tiersLine_;
    std::vector<QPushButton*> modeButtons_;
    QWidget* reglementsSection_;
    QVBoxLayout* rowsLayout_;
    QWidget* cashPanel_;
    QLabel* cashIcon_;
    NumberField* cashField_;
    QLabel* cashErrorLabel_;
    QLabel* renduLabel_;
    QWidget* refPanel_;
    QLabel* refTitle_;
    QLineEdit* refField_;
    QLabel* statusLabel_;
    QLabel* statusAmount_;
    QPushButton* validerButton_;
};

}  // namespace tavrin::ventes
