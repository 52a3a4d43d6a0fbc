/*
 * Supplies the two supplier writes that the server machine runs on behalf of client machines,
 * creation and deletion, and registers them with the rights they need. A handler reads its JSON
 * arguments, calls the matching database function and wraps the result as JSON. Each database
 * function does its lookup and its write inside one runBatchedSyncEvents call, so the decision and
 * the change belong together. Unusable arguments, and a creation that fails with a
 * std::runtime_error, become LanOperationRefused.
 */
#include "features/fournisseurs/services/fournisseurs_lan_operations.h"

#include <stdexcept>

#include "core/database/isar_database_service_native.h"
#include "core/services/journal_operation_service.h"
#include "core/services/lan_operation_declarations.h"
#include "core/services/lan_operations.h"
#include "platform/json.h"

namespace tavrin::fournisseurs {

namespace {

// The bounds of what a client machine may ask: an identifier of the form
// this system draws, never an empty or unbounded one.
constexpr std::size_t kIdentifiantMax = 64;

// A missing argument reaches this as a null Json, which is not a string and is refused like a
// malformed one. The length is counted in bytes: 64 passes, 65 does not.
std::string identifiantDemande(const Json& valeur) {
    if (!valeur.is_string()) throw LanOperationRefused("Identifiant de fournisseur invalide");
    std::string id = valeur.get<std::string>();
    if (id.empty() || id.size() > kIdentifiantMax) throw LanOperationRefused("Identifiant de fournisseur invalide");
    return id;
}

}  // namespace

Fournisseur creerFournisseurIci(IsarDatabaseService& db, const Fournisseur& f) {
    if (f.id.empty() || f.id.size() > kIdentifiantMax) throw std::runtime_error("Identifiant de fournisseur invalide");
    return db.runBatchedSyncEvents([&]() -> Fournisseur {
        // This lookup must precede the code comparison: a repeated creation would otherwise find
        // its own record and be refused. The stored supplier wins over f, so resending f1 as Alpha
        // corrige returns Alpha and writes nothing.
        if (auto stocke = db.getFournisseurById(f.id)) return *stocke;
        // The match is exact and covers every stored supplier; the throw leaves before
        // addFournisseur, so nothing is written.
        for (const auto& autre : db.getFournisseurs())
            if (autre.code == f.code) throw std::runtime_error(kFournisseurEmailPris + autre.nom);
        db.addFournisseur(f);
        return f;
    });
}

bool supprimerFournisseurIci(IsarDatabaseService& db, const std::string& id,
                             const std::function<void(const Fournisseur&)>& avant) {
    return db.runBatchedSyncEvents([&] {
        const auto stocke = db.getFournisseurById(id);
        // Nothing stored means avant is not called either, so no journal entry is made for a
        // removal that did not take place.
        if (!stocke) return false;
        if (avant) avant(*stocke);
        db.deleteFournisseur(id);
        return true;
    });
}

void registerFournisseursLanOperations(LanOperationRegistry& registry) {
    // The purchasing desk creates suppliers while pricing, as on the server machine.
    registry.add(kOpCreerFournisseur,
                 LanOperationRight::anyOf({LanOperationRight::feature("fournisseurs", "creer"),
                                           LanOperationRight::feature("achat", "associer_prix")}),
                 [](IsarDatabaseService& db, const LanOperationCaller&, const Json& args) {
                     Fournisseur f;
                     // A missing fournisseur key makes at() throw, and it ends in the same fixed
                     // refusal as a record that cannot be read.
                     try {
                         f = Fournisseur::fromJson(args.at("fournisseur"));
                     } catch (const std::exception&) {
                         throw LanOperationRefused("Fournisseur à créer illisible");
                     }
                     // Kept apart from the reading above so that the text survives: a taken code
                     // reaches the asking machine as the full message, with the name of the
                     // supplier holding it.
                     try {
                         return Json{{"fournisseur", creerFournisseurIci(db, f).toJson()}};
                     } catch (const std::runtime_error& e) {
                         throw LanOperationRefused(e.what());
                     }
                 });
    registry.add(kOpSupprimerFournisseur, LanOperationRight::feature("fournisseurs", "supprimer"),
                 [](IsarDatabaseService& db, const LanOperationCaller&, const Json& args) {
                     const std::string id = identifiantDemande(args.contains("fournisseurId") ? args.at("fournisseurId") : Json());
                     // Journalled here, with the supplier as stored (the route read
                     // it in this transaction) and the user the route recorded: a
                     // press again after a lost answer is answered from its key and
                     // writes no second entry.
                     const bool supprime = supprimerFournisseurIci(db, id, [&](const Fournisseur& f) {
                         JournalOperationService::instance().logDelete("fournisseurs", id, json::stringOr(args, "userId", ""),
                                                                       json::stringOr(args, "userName", ""), f.nom);
                     });
                     // false is an ordinary answer, not a refusal.
                     return Json{{"supprime", supprime}};
                 });
    lanRecordServerFields({.collection = "fournisseurs", .madeAt = {"createdAt"},
                           .madeBy = {{"createdBy", "createdByName"}}, .changedAt = {"updatedAt"},
                           .byOperation = {"totalAchats", "nombreCommandes", "derniereCommande"},
                           .userFields = {"code", "numeroCompte", "numeroFiscal"}});
    // The identifier sits inside the nested record, hence the dotted path; the deletion has its
    // own at the top level. pressAgainAnswered goes with creerFournisseurIci, which answers a
    // known identifier with the stored supplier.
    lanOperationCreates(registry, kOpCreerFournisseur, {.collection = "fournisseurs", .idArgument = "fournisseur.id",
                                                        .exists = "Ce fournisseur existe déjà", .whenGiven = true,
                                                        .pressAgainAnswered = true});
    registry.actsOn(kOpSupprimerFournisseur, {.collection = "fournisseurs", .idArgument = "fournisseurId",
                                              .missing = "Ce fournisseur a été supprimé entre-temps"});
}

}  // namespace tavrin::fournisseurs
