#pragma once

#include <QDialog>

#include <memory>
#include <optional>

#include "features/clients/models/client.h"
#include "features/clients/models/mouvement_compte_client.h"
#include "features/clients/screens/client_form_screen.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tavrin::clients {

// Records money a client hands in as one credit of the client's account,
// taken in one of the configured payment modes (cash first) and recorded as
// a settlement: its entry, the cash-in on the mode's treasury account and,
// in cash, the open drawer's expected cash. Accepted once the deposit is
// stored. The movement is built at the first "Enregistrer" and kept until
// it is stored, so a retry after a failure sends the same movement and the
// deposit is recorded once.
class DepotSoldeDialog : public QDialog {
    Q_OBJECT
public:
    explicit DepotSoldeDialog(Client client, ClientScreensServices services = {}, QWidget* parent = nullptr);
    ~DepotSoldeDialog() override;

    // "1500,50" reads 1500.5; none for anything that is not a finite amount above 0.
    static std::optional<double> lireMontant(const QString& text);
    // "+0 FCFA", "-2500 FCFA": rounded, no separators.
    static QString soldeTexte(double solde);

    void save();
    bool isSaving() const { return isSaving_; }
    // The movement stored, once accepted.
    const std::optional<MouvementCompteClient>& mouvement() const { return mouvement_; }
    // The identifier drawn when the dialog opened, kept by every try until
    // one goes through: a deposit whose answer was lost is never stored twice.
    const std::string& mouvementId() const { return mouvementId_; }
    // Shown when the server already held this deposit with other figures
    // (a try that landed before the amount was edited); empty otherwise.
    const QString& dejaEnregistre() const { return dejaEnregistre_; }

private:
    void setSaving(bool saving);

    Client client_;
    ClientScreensServices services_;
    std::optional<MouvementCompteClient> mouvement_;
    std::string mouvementId_;
    QString dejaEnregistre_;
    bool isSaving_ = false;
    QLineEdit* montant_;
    QComboBox* mode_;
    QPlainTextEdit* note_;
    QPushButton* enregistrer_;
    std::unique_ptr<ventes::LatestLoad> load_;
};

}  // namespace tavrin::clients
