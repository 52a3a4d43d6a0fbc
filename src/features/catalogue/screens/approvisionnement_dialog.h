#pragma once

#include <QDialog>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "features/catalogue/services/approvisionnement_service.h"
#include "features/users/models/user.h"

class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::catalogue {

// What the caller loaded and hands to the supply dialog.
struct ApprovisionnementDialogOptions {
    SaveurApprovisionnement saveur = SaveurApprovisionnement::ficheArticle;
    Article article;
    std::optional<ArticleVariante> variante;  // the variant flavours
    std::vector<fournisseurs::Fournisseur> fournisseurs;  // the active suppliers
    std::vector<stocks::Entrepot> entrepots;              // the active warehouses
    // Each active warehouse's active locations, in natural name order.
    std::map<std::string, std::vector<stocks::Emplacement>> emplacementsParEntrepot;
    std::optional<std::string> entrepotTravailId;
    std::optional<std::string> emplacementTravailId;
    std::optional<users::User> user;
    // A location's path ("Dépôt → Allée A → Rayon 1").
    std::function<std::string(const std::string&)> chemin;
    IsarDatabaseService* database = nullptr;  // null: the process-wide one
    facturation::FacturationService* facturation = nullptr;  // null: the process-wide one
    // Run on the main thread after a stored supply, before the dialog closes
    // (the caller reloads; the dialog then shows "Approvisionnement enregistré"
    // on its parent).
    std::function<void(const ResultatApprovisionnement&)> onEnregistre;
};

// The dialog "Approvisionnement": a quantity of an article or a variant
// coming in from a supplier into a location, delivered or awaited. The
// supply runs on a worker with both buttons disabled; its result applies only
// while the dialog is shown. A press after a failure with the same entries is
// the same supply (its identifiers and key are kept), so a retried supply
// whose first answer was lost is stored once.
class ApprovisionnementDialog : public QDialog {
    Q_OBJECT
public:
    explicit ApprovisionnementDialog(ApprovisionnementDialogOptions options, QWidget* parent = nullptr);
    ~ApprovisionnementDialog() override;

    // The leaf locations of a warehouse among the loaded active ones.
    std::vector<stocks::Emplacement> emplacementsFeuillesDe(const std::optional<std::string>& entrepotId) const;

    const std::optional<std::string>& entrepotId() const { return entrepotId_; }
    const std::optional<std::string>& emplacementId() const { return emplacementId_; }
    bool enCours() const { return enCours_; }

    // Nothing closes the dialog while a supply is being stored.
    void reject() override;

private:
    void choisirEntrepot(const std::optional<std::string>& id);
    void remplirEmplacements();
    void valider();
    void setEnCours(bool enCours);

    ApprovisionnementDialogOptions options_;
    std::optional<std::string> fournisseurId_;
    std::optional<std::string> entrepotId_;
    std::optional<std::string> emplacementId_;
    bool enCours_ = false;

    struct EnAttente {
        std::string empreinte;
        Approvisionnement appro;
        std::string cle;
    };
    std::optional<EnAttente> enAttente_;

    QComboBox* fournisseur_;
    QComboBox* entrepot_;
    QLabel* emplacementLabel_;
    QComboBox* emplacement_;
    QLineEdit* quantite_;
    QLineEdit* prix_;
    QPushButton* livre_;
    QPushButton* attente_;
    QPushButton* annuler_;
    QPushButton* valider_;
    ventes::LatestLoad* load_;
};

}  // namespace tavrin::catalogue
