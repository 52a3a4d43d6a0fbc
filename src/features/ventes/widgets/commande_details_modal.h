#pragma once

#include <QDialog>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/parametres/models/parametres_generaux.h"
#include "features/ventes/models/commande.h"
#include "features/users/models/user.h"
#include "features/ventes/screens/cash_screen_support.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace tavrin::ventes {

// The order workflow as the settings of the moment configure it.
namespace workflow {
using parametres::StepCommande;
// The configured steps that are on, by `ordre`; the five built-in ones when
// the settings hold none.
std::vector<StepCommande> activeSteps(const std::optional<parametres::ParametresGeneraux>& settings);
// The order's stepId, else its status name.
std::string currentStepId(const Commande& c);
// Searched in the configured steps as stored, inactive ones included.
std::optional<StepCommande> currentStep(const Commande& c, const std::optional<parametres::ParametresGeneraux>& settings);
std::optional<StepCommande> nextStep(const Commande& c, const std::optional<parametres::ParametresGeneraux>& settings);
std::optional<StatutCommande> builtinStatutForStep(const std::string& stepId);
// "#RRGGBB" read as an opaque colour; anything else the fallback.
QColor stepColor(const std::string& couleur);
}  // namespace workflow

// What the order dialog tells its opener: a change (advance or
// cancellation), and the counter's two hand-overs; an absent one hides its button.
struct CommandeDetailsCallbacks {
    std::function<void()> onChanged{};
    std::function<void()> onChargerDansPanier{};
    std::function<void()> onEncaisser{};
};

// One customer order above the counter or the table plan: its content, its
// steps, and the actions the user may take on it (advance, print the
// preparation tickets, cash in, load into the cart, cancel). Every change
// goes through the order service, which checks the rights again.
class CommandeDetailsModal : public QDialog {
    Q_OBJECT
public:
    using QDialog::show;
    using Callbacks = CommandeDetailsCallbacks;
    CommandeDetailsModal(Commande commande, CashScreenServices services, Callbacks callbacks, QWidget* parent = nullptr);

    // Opens the dialog over parent; it deletes itself once closed.
    static CommandeDetailsModal* show(QWidget* parent, const Commande& commande, CashScreenServices services,
                                      Callbacks callbacks = {});

    const Commande& commande() const { return commande_; }
    bool isBusy() const { return busy_; }
    bool isWide() const { return wide_; }

    void advanceToNextStep();
    // Prints the preparation tickets; silent: the settings' switch is not
    // consulted. zoneIds: only the lines of these zones (empty: all).
    void imprimerBonPreparation(bool silencieux = false, const std::vector<std::string>& zoneIds = {});
    void annulerCommande();

private:
    enum Perm { confirmer, marquerPrete, marquerLivree, encaisser, annuler, imprimerBon, chargerPanier, permCount };
    bool canAdvance() const;
    void buildHeader(QWidget* host);
    void buildStepIndicator(QWidget* host);
    QWidget* buildBody();
    void refreshActions();
    void setBusy(bool busy);
    void advanceTo(const parametres::StepCommande& step);
    QWidget* messageHost() const;

    Commande commande_;
    CashScreenServices services_;
    Callbacks callbacks_;
    std::optional<users::User> user_;
    bool perms_[permCount] = {};
    bool busy_ = false;
    bool wide_ = false;
    LatestLoad work_{this};

    QPushButton* imprimer_ = nullptr;
    QPushButton* encaisser_ = nullptr;
    QPushButton* charger_ = nullptr;
    QPushButton* annuler_ = nullptr;
    QPushButton* primary_ = nullptr;
    QLabel* busyRing_ = nullptr;
};

// Makes a tap on an order card of the orders consultation screen open this
// dialog (no cash-in nor load there). Called once at start-up.
void installCommandeDetailsOpener(CashScreenServices services = {});

}  // namespace tavrin::ventes
