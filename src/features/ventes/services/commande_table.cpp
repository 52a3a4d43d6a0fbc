/*
 * Opens the draft order of a dining table, either directly on the machine that holds the database
 * or by asking the server machine through a LAN operation. Both ways end in ouvrirIci, which looks
 * for the order by id, then for an empty draft on the table, and creates one only when neither
 * turns up. The registered handler finds the acting account, settles whose name the draft carries,
 * and turns a sales refusal into one the asking machine can receive.
 */
#include "features/ventes/services/commande_table.h"

#include "core/database/isar_database_service_native.h"
#include "core/services/lan_operation_declarations.h"
#include "core/services/lan_operations.h"
#include "features/clients/models/table_salle.h"
#include "features/users/services/lan_operation_acteur.h"
#include "features/ventes/services/commandes_service.h"
#include "features/ventes/services/ventes_lan_operations.h"

namespace tavrin::ventes {

namespace {

// Counted in bytes, as it is compared with std::string::size(); it also caps the creator's name a
// till sends.
constexpr std::size_t kIdCommandeTableMax = 200;

// Refuses an empty id or one over the limit: 200 bytes pass, 201 do not. The handler calls it
// while building ouvrirIci's arguments, so nothing is read or stored under an id that was not
// bounded.
std::string idCommandeTableBorne(const Json& args, std::string_view cle) {
    std::string id = json::requireString(args, cle);
    if (id.empty() || id.size() > kIdCommandeTableMax) throw LanOperationRefused("Commande de table invalide");
    return id;
}

// acteur's rights decide; the draft is created by createur (the till's
// signed-in user when a machine asks).
Commande ouvrirIci(IsarDatabaseService& db, const users::User& acteur, const users::User& createur,
                   const std::string& tableId, const std::string& commandeId) {
    // Looked up before the table, so a repeated request still gets its order when the table has
    // been removed since.
    if (auto deja = db.getCommandeById(commandeId)) return *deja;
    std::optional<clients::TableSalle> table;
    for (auto& t : db.getTablesSalle())
        if (t.id == tableId) table = std::move(t);
    if (!table) throw VenteRefusee("Cette table a été supprimée entre-temps");
    // A table left with an empty draft (opened, then closed without lines)
    // takes that draft again rather than a new order each tap.
    for (auto& c : db.getCommandes())
        if (c.tableId == tableId && c.statut == StatutCommande::brouillon && c.lignes.empty()) return std::move(c);
    // This service lives for one call. Its callback returns acteur, so creerNouvelleCommande
    // checks commande_creer on that account and not on createur; the empty settings suffice
    // because that method reads neither settings nor reservations.
    StockReservationService reservation(db, {});
    CommandesService commandes(db, reservation, {}, [acteur] { return std::optional(acteur); });
    Commande c = commandes.creerNouvelleCommande("surPlace", createur.id, createur.username);
    // Replaces the generated id with the caller's before storing; otherwise the lookup by id above
    // would not find this order when the request comes again.
    c.id = commandeId;
    c.tableId = table->id;
    c.tableNom = table->nom;
    c.salleNom = table->salleNom;
    db.addCommande(c);
    return c;
}

}  // namespace

Commande ouvrirCommandeTable(IsarDatabaseService& db, const users::User& acteur, const std::string& tableId,
                             const std::string& commandeId) {
    if (!db.hasDatabase())
        return Commande::fromJson(
            venteSurServeur(db, kOpOuvrirCommandeTable,
                            Json{{"tableId", tableId},
                                 {"commandeId", commandeId},
                                 {"createdBy", acteur.id},
                                 {"createdByName", acteur.username}})
                .at("commande"));
    // Here the same account supplies the rights and signs the draft.
    return db.runBatchedSyncEvents([&] { return ouvrirIci(db, acteur, acteur, tableId, commandeId); });
}

void registerCommandeTableLanOperation(LanOperationRegistry& registry) {
    registry.add(kOpOuvrirCommandeTable, LanOperationRight::feature("pos", "commande_creer"),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
                     const auto acteur = users::acteurDeLOperation(db, caller);
                     if (!acteur) throw LanOperationRefused(kPermissionRefusee);
                     // A till names its signed-in user; an account is recorded as itself.
                     Json a = args;
                     // Changes a copy, since args is const; the creator is read from that copy
                     // below.
                     users::enregistrerAuNomDeLAppelant(a, caller, acteur, "createdBy");
                     // A machine's text for the name is cut, not refused: of 250 bytes the first
                     // 200 are kept. An account caller gets the username of the resolved account,
                     // whatever createdByName says.
                     const users::User createur{
                         .id = json::stringOr(a, "createdBy", ""),
                         .username = caller.machine ? json::stringOr(a, "createdByName", "").substr(0, kIdCommandeTableMax)
                                                    : acteur->username};
                     try {
                         return Json{{"commande", ouvrirIci(db, *acteur, createur, idCommandeTableBorne(a, "tableId"),
                                                            idCommandeTableBorne(a, "commandeId"))
                                                      .toJson()}};
                     } catch (const VenteRefusee& e) {
                         throw LanOperationRefused(e.what());
                     }
                 });
    // The table's new order never lands on a stored one.
    lanOperationCreates(registry, kOpOuvrirCommandeTable,
                        {.collection = "commandes", .idArgument = "commandeId",
                         .exists = "Cette commande existe déjà"});
}

}  // namespace tavrin::ventes
