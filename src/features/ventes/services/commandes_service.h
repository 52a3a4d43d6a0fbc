#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/users/models/user.h"
#include "features/ventes/models/commande.h"
#include "features/ventes/services/stock_reservation_service.h"

namespace tavrin {

class IsarDatabaseService;

namespace ventes {

// The user on whose behalf a service acts (the logged-in user), or none.
using ActingUser = std::function<std::optional<users::User>()>;

inline constexpr const char* kPermissionRefusee = "Vous n'avez pas la permission d'effectuer cette action";

// Refuses with kPermissionRefusee unless the acting user holds the counter
// right (an administrator holds them all).
void exigerDroitPos(const ActingUser& acteur, const char* featureKey);

// Customer orders: creation, saving with the stock reservation check, and
// the built-in status transitions with their refusals. Every transition
// starts from the stored order, so that a dialog opened earlier never
// erases what was stored since, and returns the copy it stored.
class CommandesService {
public:
    CommandesService(IsarDatabaseService& db, StockReservationService& reservation, ParametresSource parametres,
                     ActingUser acteur)
        : db_(db), reservation_(reservation), parametres_(std::move(parametres)), acteur_(std::move(acteur)) {}
    static CommandesService& instance();
    // Wires the logged-in user once the user service exists.
    void setActingUser(ActingUser acteur) { acteur_ = std::move(acteur); }

    Commande creerNouvelleCommande(const std::string& typeCommandeId, const std::string& createdBy,
                                   const std::string& createdByName, const std::string& entrepotId = "",
                                   const std::string& entrepotNom = "");
    std::string generateReference();
    // Checks the reservation when the order holds stock, then adds or replaces it.
    Commande sauvegarderCommande(const Commande& commande);
    std::vector<Commande> getCommandes();

    Commande confirmerCommande(const Commande& commande, const std::string& userId, const std::string& userName);
    Commande marquerEnPreparation(const Commande& commande);
    Commande marquerPrete(const Commande& commande);
    Commande marquerLivree(const Commande& commande);
    Commande annulerCommande(const Commande& commande, const std::string& motif);
    Commande mettreAJourStepWorkflow(const Commande& commande, const std::string& stepId);

private:
    void stocker(const Commande& c);
    // The stored copy of the order (the caller's when it was never stored),
    // after checking the right its stored status asks for.
    Commande depuisStockee(const Commande& commande);

    IsarDatabaseService& db_;
    StockReservationService& reservation_;
    ParametresSource parametres_;
    ActingUser acteur_;
};

}  // namespace ventes
}  // namespace tavrin
