#pragma once

#include <QDialog>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/database/record_patch.h"
#include "features/catalogue/models/article.h"
#include "features/catalogue/models/categorie.h"
#include "features/catalogue/models/famille.h"
#include "features/clients/models/client.h"
#include "features/clients/models/regle_couverture.h"
#include "features/clients/models/tiers_payant.h"
#include "features/clients/screens/client_form_screen.h"
#include "features/ventes/screens/cash_screen_support.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace tavrin::clients {

// The client's share beside a payer share typed as a percentage: 100 less
// it, rounded, within 0..100.
long long partClientPourcent(const QString& partTiers);

// The dialog that creates or edits a coverage rule of a payer: its level,
// what it covers, its default rate and, when the payer allows it, the rate
// of each client linked to the payer. Accepted after a store.
class CouvertureRegleFormDialog : public QDialog {
    Q_OBJECT
public:
    CouvertureRegleFormDialog(TiersPayant tiersPayant, std::optional<RegleCouverture> regle,
                              std::vector<catalogue::Famille> familles, std::vector<catalogue::Categorie> categories,
                              std::vector<catalogue::Article> articles, ClientScreensServices services = {},
                              QWidget* parent = nullptr);
    ~CouvertureRegleFormDialog() override;

    void save();
    void setNiveau(const std::string& niveau);
    void chooseReference(const std::string& id);
    void setSearch(const QString& text);

    const std::string& niveau() const { return niveau_; }
    const std::optional<std::string>& refId() const { return refId_; }
    const std::string& refNom() const { return refNom_; }
    bool clientsLoading() const { return clientsLoading_; }
    bool isSaving() const { return saving_; }
    // The clients linked to the payer, by name.
    const std::vector<Client>& clients() const { return clients_; }
    std::vector<const Client*> filteredClients() const;
    QLineEdit* defaultRateInput() const { return defaut_; }
    QLineEdit* clientRateInput(const std::string& clientId) const;
    // The choices of the reference list: (value, text).
    std::vector<std::pair<std::string, QString>> refItems() const;
    QString labelRef() const;

signals:
    void stored(const RegleCouverture& regle);

private:
    // A creation pressed again with a correction after lost answers: the
    // rule stored is the first press's (stocke); the dialog now edits it.
    void premiereCreationGardee(const RegleCouverture& stocke, const QString& raison);
    void buildFrame();
    void loadClients();
    void rebuildRefs();
    void rebuildClients();
    std::string nomFromRef(const std::optional<std::string>& id) const;
    QWidget* tauxRow(QLineEdit* input);

    TiersPayant tp_;
    std::optional<RegleCouverture> regle_;
    std::vector<catalogue::Famille> familles_;
    std::vector<catalogue::Categorie> categories_;
    std::vector<catalogue::Article> articles_;
    ClientScreensServices services_;

    std::string niveau_;
    std::optional<std::string> refId_;
    std::string refNom_;
    bool actif_ = true;
    std::map<std::string, double> clientOverrides_;  // percentages
    std::vector<Client> clients_;
    std::map<std::string, QLineEdit*> clientInputs_;
    bool clientsLoading_ = false;
    bool clientsReadFailed_ = false;
    QString search_;
    bool saving_ = false;

    QComboBox* niveauCombo_ = nullptr;
    QLabel* refLabel_ = nullptr;
    QComboBox* refCombo_ = nullptr;
    QLineEdit* defaut_ = nullptr;
    QCheckBox* actifSwitch_ = nullptr;
    QStackedWidget* clientsBody_ = nullptr;
    QWidget* clientsList_ = nullptr;
    QVBoxLayout* clientsLayout_ = nullptr;
    QPushButton* saveBtn_ = nullptr;

    ventes::LatestLoad clientsLoad_{this};
    ventes::LatestLoad store_{this};
    // The saves of the opened record, as patches of what it opened with.
    std::shared_ptr<RecordPatchSession> patchSession_ = std::make_shared<RecordPatchSession>();
    // A new record's id, stamps and creation key, drawn at its first press and
    // kept across presses: a press after a lost answer sends what the first
    // one sent and meets the one first stored.
    std::optional<RegleCouverture> enCreation_;
    std::shared_ptr<LanActionEnAttente> creation_ = std::make_shared<LanActionEnAttente>();
};

}  // namespace tavrin::clients
