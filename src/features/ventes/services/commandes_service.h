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
class LanOperationRegistry;

namespace ventes {

// The user on whose behalf a service acts (the logged-in user), or none.
using ActingUser = std::function<std::optional<users::User>()>;

inline constexpr const char* kPermissionRefusee = "Vous n'avez pas la permission d'effectuer cette action";

// Refuses with kPermissionRefusee unless the acting user holds the counter
// right (an administrator holds them all).
void exigerDroitPos(const ActingUser& acteur, const char* featureKey);

// The orders' writes a client machine has the server machine run, each once
// for the key of the user's action.
inline constexpr const char* kOpCommandeCreer = "ventes.commande.creer";
inline constexpr const char* kOpCommandeModifierPanier = "ventes.commande.modifierPanier";
inline constexpr const char* kOpCommandeAvancer = "ventes.commande.avancer";
inline constexpr const char* kOpCommandeAnnuler = "ventes.commande.annuler";

// What the counter's cart changes on an order loaded into it.
struct PanierCommande {
    std::vector<LigneVente> lignes;
    double remiseGlobale = 0;
    // A client chosen in the cart replaces the order's; none leaves it.
    std::optional<std::string> clientId, clientNom;
    std::optional<std::string> tableId, tableNom, salleNom;
    // Who changed it: added to the order's history with the date it is stored.
    std::string userId, userName;

    Json toJson() const;
    static PanierCommande fromJson(const Json& j);
};

// Customer orders: creation, the cart's changes with the stock reservation
// check, and the built-in status transitions with their refusals. Every
// change starts from the stored order, so that a dialog opened earlier never
// erases what was stored since, and returns the copy it stored. On a client
// machine each write is the server machine's operation on its stored order,
// under the key of the thread's user action.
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
    // Stores a new order under its id after checking the reservation when it
    // holds stock; one without a reference is numbered where it is stored.
    // The order of that id when it is stored already (the same press again
    // after a lost answer) is answered as stored.
    Commande enregistrerNouvelleCommande(const Commande& nouvelle);
    // The cart's changes applied to the order as stored (a step moved or a
    // deposit taken elsewhere meanwhile stays), after checking the
    // reservation; refused for an order gone, cashed or cancelled meanwhile.
    Commande modifierDepuisPanier(const std::string& commandeId, const PanierCommande& panier);
    std::vector<Commande> getCommandes();

    // The move to a step of the workflow: a built-in step by its transition
    // below, any other step as the step alone.
    Commande avancerVersEtape(const Commande& commande, const std::string& stepId, const std::string& userId,
                              const std::string& userName);

    Commande confirmerCommande(const Commande& commande, const std::string& userId, const std::string& userName);
    Commande marquerEnPreparation(const Commande& commande);
    Commande marquerPrete(const Commande& commande);
    Commande marquerLivree(const Commande& commande);
    Commande annulerCommande(const Commande& commande, const std::string& motif);
    Commande mettreAJourStepWorkflow(const Commande& commande, const std::string& stepId);

private:
    void stocker(const Commande& c);
    void verifierReservation(const Commande& c);
    // The stored copy of the order (the caller's when it was never stored),
    // after checking the right its stored status asks for.
    Commande depuisStockee(const Commande& commande);

    IsarDatabaseService& db_;
    StockReservationService& reservation_;
    ParametresSource parametres_;
    ActingUser acteur_;
};

void registerCommandesLanOperations(LanOperationRegistry& registry);

}  // namespace ventes
}  // namespace tavrin
