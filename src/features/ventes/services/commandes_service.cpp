/*
 * Carries orders through their life: creation, changes from a cart, workflow steps and
 * cancellation. Without a local database a write is sent to the server machine as an operation and
 * the order it answers is returned. With one, rights and status are checked against the stored
 * order before the change is saved, so for an existing order the caller's copy mainly supplies the
 * id. The second half registers the server side of these operations: each request gets its own
 * service, acting for the asking account, and ends in the same methods a local call uses.
 */
#include "features/ventes/services/commandes_service.h"

#include <algorithm>
#include <tuple>

#include "features/users/services/user_service.h"

#include "core/database/isar_database_service_native.h"
#include "core/services/lan_operation_declarations.h"
#include "core/services/lan_operations.h"
#include "core/services/mongo_sync_service.h"
#include "features/users/services/lan_operation_acteur.h"
#include "features/ventes/services/ventes_lan_operations.h"
#include "features/ventes/services/ventes_service.h"

namespace tavrin::ventes {

namespace {
constexpr const char* kCommandeIntrouvable = "Commande introuvable";

// The stored order a client machine's operation answers.
Commande commandeDuServeur(IsarDatabaseService& db, const char* operation, const Json& args) {
    return Commande::fromJson(venteSurServeur(db, operation, args).at("commande"));
}

// The order's lines at the prices, taxes and discounts the server derives for
// a sale, with the acting user's discount rights: the order is cashed at what
// it stores, so what it stores is never a till's figure. `convenue` is the
// order as stored, whose agreed prices and discounts stand on a cart reload.
void prixDeLaCommande(IsarDatabaseService& db, const ActingUser& acteur, Commande& c,
                      const std::optional<Commande>& convenue) {
    // Pricing works on a sale, so the order's lines, discount and client are lent to a temporary
    // one. Only the priced lines come back; the order's other fields stay as they were.
    Vente v;
    v.id = c.id;
    v.lignes = c.lignes;
    v.remiseGlobale = c.remiseGlobale;
    v.clientId = c.clientId;
    c.lignes = prixDuServeur(db, acteur, v, convenue, c.entrepotId).lignes;
}

}  // namespace

// Optional client and table fields are left out when unset instead of being written as empty text.
// The difference matters to modifierDepuisPanier, where an absent client means the stored one
// stays.
Json PanierCommande::toJson() const {
    Json l = Json::array();
    for (const auto& x : lignes) l.push_back(x.toJson());
    Json j{{"lignes", std::move(l)}, {"remiseGlobale", remiseGlobale}, {"userId", userId}, {"userName", userName}};
    const auto put = [&j](const char* key, const std::optional<std::string>& v) {
        if (v) j[key] = *v;
    };
    put("clientId", clientId);
    put("clientNom", clientNom);
    put("tableId", tableId);
    put("tableNom", tableNom);
    put("salleNom", salleNom);
    return j;
}

// Reads leniently: lignes that is missing or not an array gives a cart without lines, a missing
// discount gives 0, and missing user fields give empty text. The number of lines is not limited
// here but in the operation's handler.
PanierCommande PanierCommande::fromJson(const Json& j) {
    PanierCommande p;
    if (const Json* l = json::find(j, "lignes"); l && l->is_array())
        for (const auto& x : *l) p.lignes.push_back(LigneVente::fromJson(x));
    p.remiseGlobale = json::optDouble(j, "remiseGlobale").value_or(0);
    p.clientId = json::optString(j, "clientId");
    p.clientNom = json::optString(j, "clientNom");
    p.tableId = json::optString(j, "tableId");
    p.tableNom = json::optString(j, "tableNom");
    p.salleNom = json::optString(j, "salleNom");
    p.userId = json::stringOr(j, "userId", "");
    p.userName = json::stringOr(j, "userName", "");
    return p;
}

// Passes only when the callback is set, returns a user, and that user is an administrator or holds
// the given "pos" feature. A service without a callback and a machine with nobody signed in are
// therefore both refused.
void exigerDroitPos(const ActingUser& acteur, const char* featureKey) {
    const auto user = acteur ? acteur() : std::nullopt;
    if (!user || !(user->isAdmin || user->hasFeaturePermission("pos", featureKey)))
        throw VenteRefusee(kPermissionRefusee);
}

CommandesService& CommandesService::instance() {
    // The service is built on the first call and kept, but its callback is asked at each check, so
    // a change of signed-in user counts at once without rebuilding it.
    auto& db = IsarDatabaseService::instance();
    // The acting user is whoever is signed in on this machine.
    static CommandesService service(db, StockReservationService::instance(), parametresStockes(db),
                                    [] { return users::UserService::instance().signedInUser(); });
    return service;
}

// Builds the draft in memory only; storing it is left to the caller, which may still change its id
// or add a table first, as ouvrirCommandeTable does. The right is checked before a reference is
// requested.
Commande CommandesService::creerNouvelleCommande(const std::string& typeCommandeId, const std::string& createdBy,
                                                 const std::string& createdByName, const std::string& entrepotId,
                                                 const std::string& entrepotNom) {
    exigerDroitPos(acteur_, "commande_creer");
    Commande c;
    // A client machine's new order is numbered by the server when it stores it.
    if (db_.hasDatabase()) c.reference = generateReference();
    // One clock reading, so dateCreation and createdAt are identical.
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

// Updates the order when its id is stored and inserts it otherwise. Methods that change an
// existing order end here, while a new order goes straight to addCommande.
void CommandesService::stocker(const Commande& c) {
    if (db_.getCommandeById(c.id))
        db_.updateCommande(c);
    else
        db_.addCommande(c);
}

// Orders that do not reserve stock skip the check. Both callers run it just before their write, so
// a refusal thrown here leaves the order unsaved.
void CommandesService::verifierReservation(const Commande& c) {
    if (c.reserveStock()) reservation_.verifierReservationPourCommande(c, c.id);
}

Commande CommandesService::enregistrerNouvelleCommande(const Commande& nouvelle) {
    if (!db_.hasDatabase()) return commandeDuServeur(db_, kOpCommandeCreer, Json{{"commande", nouvelle.toJson()}});
    // An id already stored returns that order untouched: no second pricing, number or insert.
    // Sending the same creation twice thus yields one order.
    if (auto deja = db_.getCommandeById(nouvelle.id)) return *deja;
    exigerDroitPos(acteur_, "commande_creer");
    Commande c = nouvelle;
    // A new order has no stored version whose agreed prices could stand, hence nullopt.
    prixDeLaCommande(db_, acteur_, c, std::nullopt);
    // A draft numbered by creerNouvelleCommande keeps its number; one made on a client machine
    // arrives without any and receives it here.
    if (c.reference.empty()) c.reference = generateReference();
    verifierReservation(c);
    db_.addCommande(c);
    return c;
}

// Replaces lines, overall discount and table with the cart's, and leaves status, step and
// reference alone. Nothing is written until the status checks, pricing and reservation check have
// passed, because all the changes are made on a copy.
Commande CommandesService::modifierDepuisPanier(const std::string& commandeId, const PanierCommande& panier) {
    if (!db_.hasDatabase())
        return commandeDuServeur(db_, kOpCommandeModifierPanier,
                                 Json{{"commandeId", commandeId}, {"panier", panier.toJson()}});
    exigerDroitPos(acteur_, "commande_charger_panier");
    auto stockee = db_.getCommandeById(commandeId);
    if (!stockee) throw VenteRefusee(kCommandeIntrouvable);
    Commande c = std::move(*stockee);
    if (c.statut == StatutCommande::facturee) throw VenteRefusee(kCommandeDejaEncaissee);
    if (c.statut == StatutCommande::annulee) throw VenteRefusee(kCommandeAnnulee);
    // Must be copied before the cart's lines go in; taken later, it would present the cart's own
    // prices as the agreed ones.
    const Commande convenue = c;
    c.lignes = panier.lignes;
    c.remiseGlobale = panier.remiseGlobale;
    // A cart without a client keeps the stored one, and the name changes only together with the
    // id, so the two stay paired.
    if (panier.clientId) {
        c.clientId = panier.clientId;
        c.clientNom = panier.clientNom;
    }
    // Runs after the client is settled, because pricing is given the order's clientId.
    prixDeLaCommande(db_, acteur_, c, convenue);
    // Unlike the client, the table is copied even when unset: a cart without a table detaches the
    // order from the one it had.
    c.tableId = panier.tableId;
    c.tableNom = panier.tableNom;
    c.salleNom = panier.salleNom;
    // The history entry and updatedAt share this instant.
    const DateTime now = MongoSyncService::now();
    c.modifications.push_back(
        Json{{"userId", panier.userId}, {"userName", panier.userName}, {"date", now.toIso8601String()}});
    c.updatedAt = now;
    verifierReservation(c);
    stocker(c);
    return c;
}

// Sends a step id to the method that owns it. On a client machine the step methods call back into
// this one, so a single operation serves them all; the remote branch returns before the dispatch,
// which keeps the two from calling each other endlessly.
Commande CommandesService::avancerVersEtape(const Commande& commande, const std::string& stepId,
                                            const std::string& userId, const std::string& userName) {
    if (!db_.hasDatabase())
        return commandeDuServeur(
            db_, kOpCommandeAvancer,
            Json{{"commandeId", commande.id}, {"stepId", stepId}, {"userId", userId}, {"userName", userName}});
    if (stepId == enumName(StatutCommande::confirmee)) return confirmerCommande(commande, userId, userName);
    if (stepId == enumName(StatutCommande::enPreparation)) return marquerEnPreparation(commande);
    if (stepId == enumName(StatutCommande::prete)) return marquerPrete(commande);
    if (stepId == enumName(StatutCommande::livree)) return marquerLivree(commande);
    // An id that matches none of the four, such as a step the shop defined itself, changes stepId
    // only and leaves statut as it is.
    return mettreAJourStepWorkflow(commande, stepId);
}

std::vector<Commande> CommandesService::getCommandes() { return db_.getCommandes(); }

// The common start of the step methods: it reloads the order and checks the right to leave its
// current status. Whether the requested step may follow is for the calling method to decide.
// Moving a brouillon straight to enPreparation, for instance, needs commande_confirmer, while the
// same move from confirmee needs commande_marquer_prete.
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
        // These two share a right because marquerPrete accepts an order from either.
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

// Adds to the status change who confirmed the order and when. The client requirement is tested on
// the stored order, so a client chosen only in the caller's copy does not satisfy it.
Commande CommandesService::confirmerCommande(const Commande& commande, const std::string& userId,
                                             const std::string& userName) {
    if (!db_.hasDatabase()) return avancerVersEtape(commande, std::string(enumName(StatutCommande::confirmee)), userId, userName);
    Commande c = depuisStockee(commande);
    if (!c.peutEtreConfirmee()) throw VenteRefusee("La commande ne peut pas être confirmée");
    // Without a settings callback, or without settings behind it, no client is demanded.
    const auto p = parametres_ ? parametres_() : std::nullopt;
    if (p && p->ventes.clientObligatoire && !c.clientId)
        throw VenteRefusee("Un client est requis pour confirmer cette commande");
    // statut and stepId are set together: the rights and transition checks read the first, while
    // the second holds the position in the shop's workflow.
    c.statut = StatutCommande::confirmee;
    c.stepId = "confirmee";
    c.dateConfirmation = MongoSyncService::now();
    c.validatedBy = userId;
    c.validatedByName = userName;
    c.validatedAt = MongoSyncService::now();
    stocker(c);
    return c;
}

// Confirmation is optional on this path: a brouillon is accepted as well as a confirmee. The
// validatedBy and dateConfirmation fields are not touched here, so they stay unset on an order
// that was never confirmed.
Commande CommandesService::marquerEnPreparation(const Commande& commande) {
    // This step records no user, so the two user fields go out empty.
    if (!db_.hasDatabase()) return avancerVersEtape(commande, std::string(enumName(StatutCommande::enPreparation)), {}, {});
    Commande c = depuisStockee(commande);
    if (c.statut != StatutCommande::brouillon && c.statut != StatutCommande::confirmee)
        throw VenteRefusee("La commande ne peut pas être marquée comme en préparation");
    c.statut = StatutCommande::enPreparation;
    c.stepId = "enPreparation";
    stocker(c);
    return c;
}

// Preparation may be skipped, since a confirmee order is accepted directly; a brouillon must first
// be confirmed or put in preparation.
Commande CommandesService::marquerPrete(const Commande& commande) {
    if (!db_.hasDatabase()) return avancerVersEtape(commande, std::string(enumName(StatutCommande::prete)), {}, {});
    Commande c = depuisStockee(commande);
    if (c.statut != StatutCommande::confirmee && c.statut != StatutCommande::enPreparation)
        throw VenteRefusee("La commande ne peut pas être marquée comme prête");
    c.statut = StatutCommande::prete;
    c.stepId = "prete";
    stocker(c);
    return c;
}

// Only a prete order qualifies, so an order already livree is refused and its actual delivery date
// is not overwritten by a second call.
Commande CommandesService::marquerLivree(const Commande& commande) {
    if (!db_.hasDatabase()) return avancerVersEtape(commande, std::string(enumName(StatutCommande::livree)), {}, {});
    Commande c = depuisStockee(commande);
    if (c.statut != StatutCommande::prete) throw VenteRefusee("La commande ne peut pas être marquée comme livrée");
    c.statut = StatutCommande::livree;
    c.stepId = "livree";
    c.dateLivraisonReelle = MongoSyncService::now();
    stocker(c);
    return c;
}

// Checks the right first, then the stored order's status and deposit. The whole order is loaded
// from the database, so the caller needs to supply only a valid id.
Commande CommandesService::annulerCommande(const Commande& commande, const std::string& motif) {
    if (!db_.hasDatabase())
        return commandeDuServeur(db_, kOpCommandeAnnuler, Json{{"commandeId", commande.id}, {"motif", motif}});
    exigerDroitPos(acteur_, "commande_annuler");
    auto stockee = db_.getCommandeById(commande.id);
    if (!stockee) throw VenteRefusee(kCommandeIntrouvable);
    Commande c = std::move(*stockee);
    if (c.statut == StatutCommande::facturee) throw VenteRefusee("Une commande facturée ne peut pas être annulée");
    // Any deposit still recorded blocks cancellation; acompteVerse has to be back at 0 first.
    if (c.acompteVerse > 0)
        throw VenteRefusee("Cette commande a un acompte. Veuillez rembourser le client avant d'annuler.");
    c.statut = StatutCommande::annulee;
    c.stepId = "annulee";
    // Appends to the notes instead of replacing them: "Sans sel" cancelled for "erreur" becomes
    // "Sans sel", a line break, then "Annulation: erreur". Without earlier notes the text starts
    // with the line break.
    c.notes = c.notes.value_or("") + "\nAnnulation: " + motif;
    stocker(c);
    return c;
}

// Moves stepId without touching statut, so the right asked for the next move still depends on the
// unchanged status.
Commande CommandesService::mettreAJourStepWorkflow(const Commande& commande, const std::string& stepId) {
    if (!db_.hasDatabase()) return avancerVersEtape(commande, stepId, {}, {});
    Commande c = depuisStockee(commande);
    // An order cashed or cancelled at another till has left the workflow.
    if (c.statut == StatutCommande::facturee) throw VenteRefusee(kCommandeDejaEncaissee);
    if (c.statut == StatutCommande::annulee) throw VenteRefusee(kCommandeAnnulee);
    c.stepId = stepId;
    stocker(c);
    return c;
}

// --- the server machine's side of a client machine's order writes --------------------------

namespace {

// Limits on what one request may carry. The id limit also applies to step ids; texts are measured
// in bytes, lignes in number of lines.
constexpr std::size_t kCommandeIdMax = 200;
constexpr std::size_t kCommandeLignesMax = 1000;
constexpr std::size_t kCommandeMotifMax = 2000;
constexpr const char* kCommandeInvalide = "Commande invalide";

// For texts that must be present and not empty. The cancellation reason may be empty, so its
// handler reads it another way.
std::string commandeTexteBorne(const Json& args, std::string_view cle, std::size_t max) {
    std::string v = json::requireString(args, cle);
    if (v.empty() || v.size() > max) throw LanOperationRefused(kCommandeInvalide);
    return v;
}

// The reference points into args and is valid only as long as args is. Handlers that need to
// rewrite the object copy it into their own Json first.
const Json& commandeObjet(const Json& args, std::string_view cle) {
    const Json* o = json::find(args, cle);
    if (!o || !o->is_object()) throw LanOperationRefused(kCommandeInvalide);
    return *o;
}

// The server's orders for one operation, acting for the asking account.
struct CommandesDuServeur {
    // The callback captures this and reads acteur from this very object. It must stay where it was
    // built: the service inside a copy would still consult the first object's account.
    CommandesDuServeur(IsarDatabaseService& db, const LanOperationCaller& caller)
        : db(db), acteur(users::acteurDeLOperation(db, caller)),
          reservation(db, parametresStockes(db)),
          commandes(db, reservation, parametresStockes(db), [this] { return acteur; }) {}
    // Members are initialised in this order, whatever the constructor's list says; commandes comes
    // last because it is built from db and reservation.
    IsarDatabaseService& db;
    // Empty when no account could be resolved, which the service's right checks treat as a
    // refusal.
    std::optional<users::User> acteur;
    StockReservationService reservation;
    CommandesService commandes;
};

using OperationDeCommande = std::function<Commande(CommandesDuServeur&, const LanOperationCaller&, const Json&)>;

// Where a new order starts: the first active step of the shop's order
// workflow, as stored (a draft without any). A later step is reached by
// moving the order on, with that step's right.
std::pair<StatutCommande, std::string> commandePremiereEtape(IsarDatabaseService& db) {
    // With no stored settings the built-in steps apply. Settings that exist but have no active
    // step lead to the "brouillon" fallback below instead.
    const auto g = parametresStockes(db)();
    auto actives = g ? g->commandesRdv.stepsCommande : parametres::StepCommande::builtins();
    std::erase_if(actives, [](const auto& st) { return !st.actif; });
    // Steps of equal ordre keep the sequence they are listed in. With A at 2, B at 1 but inactive,
    // and C at 1, B is already gone, C sorts first and the order starts there.
    std::stable_sort(actives.begin(), actives.end(), [](const auto& a, const auto& b) { return a.ordre < b.ordre; });
    const std::string premier = actives.empty() ? "brouillon" : actives.front().id;
    StatutCommande statut = StatutCommande::brouillon;
    // Looks for a status whose name equals the step id; the cast relies on the name table
    // following the enum's values from 0. A first step "confirmee" gives that status, whereas a
    // shop's own "accueil" matches nothing and gives brouillon with stepId "accueil".
    for (std::size_t i = 0; i < enumTable(StatutCommande{}).names.size(); ++i)
        if (enumTable(StatutCommande{}).names[i] == premier) statut = static_cast<StatutCommande>(i);
    return {statut, premier};
}

// The order's rules refuse with their own text; the asking machine hears it as such.
LanOperationRegistry::Handler operationDesCommandes(OperationDeCommande f) {
    // Wraps a handler so that each request builds its own service and account, and no caller's
    // rights carry over to the next. The resulting order is answered under "commande", the member
    // commandeDuServeur reads.
    return [f = std::move(f)](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        CommandesDuServeur s(db, caller);
        try {
            return Json{{"commande", f(s, caller, args).toJson()}};
        } catch (const PrixVenteChange& e) {
            // A changed price also sends its detail, which the plain refusal below does not have;
            // this is why it has a catch of its own, placed first.
            throw LanOperationRefused(e.what(), e.detail());
        } catch (const VenteRefusee& e) {
            // Refusals the handlers throw directly as LanOperationRefused need no such
            // translation.
            throw LanOperationRefused(e.what());
        }
    };
}

}  // namespace

// Ties each operation to its right and its handler, then declares which stored records it creates
// or acts on. Handlers bound the input and settle the user's name; status rules, pricing and
// storage stay in CommandesService, so a till's request meets the same rules as a local one.
void registerCommandesLanOperations(LanOperationRegistry& registry) {
    registry.add(kOpCommandeCreer, LanOperationRight::feature("pos", "commande_creer"),
                 operationDesCommandes([](CommandesDuServeur& s, const LanOperationCaller& caller, const Json& a) {
                     Json j = commandeObjet(a, "commande");
                     // Done on the JSON before parsing, so the Commande built from it already
                     // carries the settled creator.
                     users::enregistrerAuNomDeLAppelant(j, caller, s.acteur, "createdBy", "createdByName");
                     Commande c = Commande::fromJson(j);
                     // An order without lines is accepted; only an empty or oversized id, or more
                     // than 1000 lines, is refused.
                     if (c.id.empty() || c.id.size() > kCommandeIdMax || c.lignes.size() > kCommandeLignesMax)
                         throw LanOperationRefused(kCommandeInvalide);
                     // These statuses are refused outright, whereas any other one sent is silently
                     // replaced by the workflow's first step below.
                     if (c.statut == StatutCommande::facturee || c.statut == StatutCommande::annulee ||
                         c.statut == StatutCommande::enAttenteDestockage)
                         throw LanOperationRefused(kCommandeInvalide);
                     // It starts where the shop's workflow starts, whatever
                     // status the till sent.
                     std::tie(c.statut, c.stepId) = commandePremiereEtape(s.db);
                     // Its number, dates, payments and history are the server's to write.
                     const DateTime now = MongoSyncService::now();
                     // The empty reference is what makes enregistrerNouvelleCommande draw a
                     // number.
                     c.reference.clear();
                     c.dateCreation = now;
                     c.createdAt = now;
                     c.paiements.clear();
                     c.acompteVerse = 0;
                     c.facturationComplete = false;
                     c.modifications.clear();
                     // If the id is already stored, this returns the stored order and the values
                     // prepared above are dropped.
                     return s.commandes.enregistrerNouvelleCommande(c);
                 }));
    registry.add(kOpCommandeModifierPanier, LanOperationRight::feature("pos", "commande_charger_panier"),
                 operationDesCommandes([](CommandesDuServeur& s, const LanOperationCaller& caller, const Json& a) {
                     Json p = commandeObjet(a, "panier");
                     // The settled user ends up in the order's modifications history through the
                     // cart, so this has to precede fromJson.
                     users::enregistrerAuNomDeLAppelant(p, caller, s.acteur, "userId", "userName");
                     const PanierCommande panier = PanierCommande::fromJson(p);
                     if (panier.lignes.size() > kCommandeLignesMax) throw LanOperationRefused(kCommandeInvalide);
                     return s.commandes.modifierDepuisPanier(commandeTexteBorne(a, "commandeId", kCommandeIdMax), panier);
                 }));
    // Each step's own right is checked against the status as stored.
    registry.add(kOpCommandeAvancer,
                 LanOperationRight::anyOf({LanOperationRight::feature("pos", "commande_confirmer"),
                                           LanOperationRight::feature("pos", "commande_marquer_prete"),
                                           LanOperationRight::feature("pos", "commande_marquer_livree")}),
                 operationDesCommandes([](CommandesDuServeur& s, const LanOperationCaller& caller, const Json& args) {
                     Json a = args;
                     users::enregistrerAuNomDeLAppelant(a, caller, s.acteur, "userId", "userName");
                     // Holds nothing but the id, which is enough because the step methods reload
                     // the order through depuisStockee before judging it.
                     const Commande stockee{.id = commandeTexteBorne(a, "commandeId", kCommandeIdMax)};
                     // The user's id and name end up in the order only when the step is a
                     // confirmation; the other step methods do not take them.
                     return s.commandes.avancerVersEtape(stockee, commandeTexteBorne(a, "stepId", kCommandeIdMax),
                                                         json::stringOr(a, "userId", ""),
                                                         json::stringOr(a, "userName", ""));
                 }));
    registry.add(kOpCommandeAnnuler, LanOperationRight::feature("pos", "commande_annuler"),
                 operationDesCommandes([](CommandesDuServeur& s, const LanOperationCaller&, const Json& a) {
                     // A missing reason counts as empty and is accepted; one over 2000 bytes is
                     // refused, not shortened, so the notes never hold a truncated reason.
                     const std::string motif = json::stringOr(a, "motif", "");
                     if (motif.size() > kCommandeMotifMax) throw LanOperationRefused("Le motif d'annulation est trop long");
                     return s.commandes.annulerCommande(
                         Commande{.id = commandeTexteBorne(a, "commandeId", kCommandeIdMax)}, motif);
                 }));
    // A new order never lands on a stored one; the others name theirs.
    // A new order is made now by the user signed in; confirming, preparing,
    // validating and delivering are the workflow's steps, none yet.
    lanRecordServerFields({.collection = "commandes", .madeAt = {"createdAt", "dateCreation"},
                           .madeBy = {{"createdBy", "createdByName"}},
                           .laterSteps = {"validatedBy", "validatedByName", "validatedAt", "dateConfirmation",
                                          "dateLivraisonReelle", "preparedBy", "preparedByName", "preparedAt"},
                           .changedAt = {"updatedAt"},
                           .byOperation = {"statut", "stepId", "reference", "paiements", "acompteVerse",
                                           "facturationComplete", "modifications", "montantHT", "montantTVA",
                                           "montantTTC", "pointsFideliteGagnes", "lignes[].montantHT",
                                           "lignes[].montantTTC", "lignes[].tva"},
                           .userFields = {"dateLivraisonPrevue", "remiseMontant"}});
    // The id sits inside the order object here, hence the dotted path; the other operations carry
    // commandeId at the top level.
    lanOperationCreates(registry, kOpCommandeCreer,
                        {.collection = "commandes", .idArgument = "commande.id",
                         // Each line's rate is the stored article's (or set menu's), set
                         // when the order is priced: the till's never reaches it.
                         .exists = "Cette commande existe déjà", .whenGiven = true});
    // One declaration serves the three operations, as each acts on an existing order named by
    // commandeId. Its missing text is the same one the service uses when the order cannot be
    // found.
    const LanOperationRecord commande{.collection = "commandes", .idArgument = "commandeId",
                                      .missing = kCommandeIntrouvable};
    for (const char* op : {kOpCommandeModifierPanier, kOpCommandeAvancer, kOpCommandeAnnuler})
        registry.actsOn(op, commande);
}

}  // namespace tavrin::ventes
