#include "features/ventes/services/commandes_service.h"

#include "features/users/services/user_service.h"

#include "core/database/isar_database_service_native.h"
#include "core/services/mongo_sync_service.h"
#include "features/ventes/services/ventes_service.h"

namespace tavrin::ventes {

namespace {
constexpr const char* kCommandeIntrouvable = "Commande introuvable";
}  // namespace

void exigerDroitPos(const ActingUser& acteur, const char* featureKey) {
    const auto user = acteur ? acteur() : std::nullopt;
    if (!user || !(user->isAdmin || user->hasFeaturePermission("pos", featureKey)))
        throw VenteRefusee(kPermissionRefusee);
}

CommandesService& CommandesService::instance() {
    auto& db = IsarDatabaseService::instance();
    // The acting user is whoever is signed in on this machine.
    static CommandesService service(db, StockReservationService::instance(), parametresStockes(db),
                                    [] { return users::UserService::instance().signedInUser(); });
    return service;
}

Commande CommandesService::creerNouvelleCommande(const std::string& typeCommandeId, const std::string& createdBy,
                                                 const std::string& createdByName, const std::string& entrepotId,
                                                 const std::string& entrepotNom) {
    exigerDroitPos(acteur_, "commande_creer");
    Commande c;
    c.reference = generateReference();
    const DateTime now = MongoSyncService::now();
    c.dateCreation = now;
    c.createdAt = now;
    c.id = IsarDatabaseService::generateId("commande");
    c.statut = StatutCommande::brouillon;
    c.stepId = "";
    c.typeCommandeId = typeCommandeId;
    c.entrepotId = entrepotId;
    c.entrepotNom = entrepotNom;
    c.createdBy = createdBy;
    c.createdByName = createdByName;
    return c;
}

std::string CommandesService::generateReference() { return db_.generateCommandeReference(); }

void CommandesService::stocker(const Commande& c) {
    if (db_.getCommandeById(c.id))
        db_.updateCommande(c);
    else
        db_.addCommande(c);
}

Commande CommandesService::sauvegarderCommande(const Commande& commande) {
    if (!db_.getCommandeById(commande.id)) exigerDroitPos(acteur_, "commande_creer");
    if (commande.reserveStock()) reservation_.verifierReservationPourCommande(commande, commande.id);
    stocker(commande);
    return commande;
}

std::vector<Commande> CommandesService::getCommandes() { return db_.getCommandes(); }

Commande CommandesService::depuisStockee(const Commande& commande) {
    // The stored order decides, never the dialog's copy: one deleted meanwhile
    // is not stored again.
    auto stockee = db_.getCommandeById(commande.id);
    if (!stockee) throw VenteRefusee(kCommandeIntrouvable);
    Commande c = std::move(*stockee);
    // The right to move an order on follows the status it stands in.
    const char* droit = nullptr;
    switch (c.statut) {
        case StatutCommande::brouillon: droit = "commande_confirmer"; break;
        case StatutCommande::confirmee:
        case StatutCommande::enPreparation: droit = "commande_marquer_prete"; break;
        case StatutCommande::prete: droit = "commande_marquer_livree"; break;
        default: break;
    }
    if (droit) {
        exigerDroitPos(acteur_, droit);
    } else {
        // No step follows these statuses: only an administrator moves the step.
        const auto user = acteur_ ? acteur_() : std::nullopt;
        if (!user || !user->isAdmin) throw VenteRefusee(kPermissionRefusee);
    }
    return c;
}

Commande CommandesService::confirmerCommande(const Commande& commande, const std::string& userId,
                                             const std::string& userName) {
    Commande c = depuisStockee(commande);
    if (!c.peutEtreConfirmee()) throw VenteRefusee("La commande ne peut pas être confirmée");
    const auto p = parametres_ ? parametres_() : std::nullopt;
    if (p && p->ventes.clientObligatoire && !c.clientId)
        throw VenteRefusee("Un client est requis pour confirmer cette commande");
    c.statut = StatutCommande::confirmee;
    c.stepId = "confirmee";
    c.dateConfirmation = MongoSyncService::now();
    c.validatedBy = userId;
    c.validatedByName = userName;
    c.validatedAt = MongoSyncService::now();
    stocker(c);
    return c;
}

Commande CommandesService::marquerEnPreparation(const Commande& commande) {
    Commande c = depuisStockee(commande);
    if (c.statut != StatutCommande::brouillon && c.statut != StatutCommande::confirmee)
        throw VenteRefusee("La commande ne peut pas être marquée comme en préparation");
    c.statut = StatutCommande::enPreparation;
    c.stepId = "enPreparation";
    stocker(c);
    return c;
}

Commande CommandesService::marquerPrete(const Commande& commande) {
    Commande c = depuisStockee(commande);
    if (c.statut != StatutCommande::confirmee && c.statut != StatutCommande::enPreparation)
        throw VenteRefusee("La commande ne peut pas être marquée comme prête");
    c.statut = StatutCommande::prete;
    c.stepId = "prete";
    stocker(c);
    return c;
}

Commande CommandesService::marquerLivree(const Commande& commande) {
    Commande c = depuisStockee(commande);
    if (c.statut != StatutCommande::prete) throw VenteRefusee("La commande ne peut pas être marquée comme livrée");
    c.statut = StatutCommande::livree;
    c.stepId = "livree";
    c.dateLivraisonReelle = MongoSyncService::now();
    stocker(c);
    return c;
}

Commande CommandesService::annulerCommande(const Commande& commande, const std::string& motif) {
    exigerDroitPos(acteur_, "commande_annuler");
    auto stockee = db_.getCommandeById(commande.id);
    if (!stockee) throw VenteRefusee(kCommandeIntrouvable);
    Commande c = std::move(*stockee);
    if (c.statut == StatutCommande::facturee) throw VenteRefusee("Une commande facturée ne peut pas être annulée");
    if (c.acompteVerse > 0)
        throw VenteRefusee("Cette commande a un acompte. Veuillez rembourser le client avant d'annuler.");
    c.statut = StatutCommande::annulee;
    c.stepId = "annulee";
    c.notes = c.notes.value_or("") + "\nAnnulation: " + motif;
    stocker(c);
    return c;
}

Commande CommandesService::mettreAJourStepWorkflow(const Commande& commande, const std::string& stepId) {
    Commande c = depuisStockee(commande);
    // An order cashed or cancelled at another till has left the workflow.
    if (c.statut == StatutCommande::facturee) throw VenteRefusee(kCommandeDejaEncaissee);
    if (c.statut == StatutCommande::annulee) throw VenteRefusee(kCommandeAnnulee);
    c.stepId = stepId;
    stocker(c);
    return c;
}

}  // namespace tavrin::ventes
