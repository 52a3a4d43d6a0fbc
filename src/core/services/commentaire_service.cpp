/*
 * Reads, posts and deletes the comments attached to a target. When the service has a local
 * database the work is done there directly; otherwise it goes through the repository as a named
 * LAN operation. The handlers registered at the end answer those operations with the same local
 * helpers, so the duplicate check and the author check hold on both routes. Refusals inside the
 * helpers travel as exceptions, whose type is converted at each boundary while the message is
 * kept.
 */
#include "core/services/commentaire_service.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operation_declarations.h"
#include "core/services/lan_operations.h"
#include "core/services/mongo_sync_service.h"
#include "features/users/services/lan_operation_acteur.h"

namespace tavrin::commentaires {

namespace {

// Searches only the thread of the given target: an id that exists under another target or type
// comes back as nullopt.
std::optional<Commentaire> commentaireStocke(IsarDatabaseService& db, const std::string& targetId,
                                             const std::string& targetType, const std::string& id) {
    for (auto& c : db.getCommentaires(targetId, targetType))
        if (c.id == id) return std::move(c);
    return std::nullopt;
}

// Posting is idempotent by id within a thread. If "a" was stored with "Bonjour" and is posted
// again with "Salut", nothing is added and the stored "Bonjour" comment is returned, so callers
// must use the result rather than what they passed in.
Commentaire publierIci(IsarDatabaseService& db, const Commentaire& c) {
    return db.runBatchedSyncEvents([&] {
        if (auto deja = commentaireStocke(db, c.targetId, c.targetType, c.id)) return *deja;
        db.addCommentaire(c);
        return c;
    });
}

void supprimerIci(IsarDatabaseService& db, const std::string& targetId, const std::string& targetType,
                  const std::string& id, const std::string& userId) {
    db.runBatchedSyncEvents([&] {
        // The author is checked on the stored comment, not on the row shown.
        const auto stocke = commentaireStocke(db, targetId, targetType, id);
        if (!stocke) throw std::runtime_error("Commentaire introuvable");
        // The empty check comes first: without it, an unidentified user would match a stored
        // comment whose own userId is empty.
        if (userId.empty() || stocke->userId != userId)
            throw std::runtime_error("Seul l'auteur peut supprimer ce commentaire");
        db.deleteCommentaire(id);
    });
}

// Turns a refusal into a plain runtime_error, the type supprimerIci throws locally, so callers
// handle both routes alike. Other exceptions pass through unchanged.
Json surServeur(IsarDatabaseService& db, const char* operation, const Json& args) {
    try {
        return db.repository().runOperation(operation, lanOperationKey(operation), args);
    } catch (const LanOperationAppliedOtherwise&) {
        throw;  // the post went through with its first text: the thread says so
    } catch (const LanOperationRefused& e) {
        throw std::runtime_error(e.what());
    }
}

}  // namespace

std::vector<Commentaire> lire(IsarDatabaseService& db, const std::string& targetId, const std::string& targetType) {
    if (db.hasDatabase()) return db.getCommentaires(targetId, targetType);
    const Json r = surServeur(db, kOpLire, Json{{"targetId", targetId}, {"targetType", targetType}});
    std::vector<Commentaire> out;
    // When listAt yields null the result stays an empty vector.
    if (const Json* a = json::detail::listAt(r, "commentaires"))
        for (const auto& c : *a) out.push_back(Commentaire::fromJson(c));
    return out;
}

Commentaire publier(IsarDatabaseService& db, const Commentaire& c) {
    if (db.hasDatabase()) return publierIci(db, c);
    // Only the id, target and text are sent. The handler fills in author, name and creation date,
    // so the comment returned here can differ from c.
    return Commentaire::fromJson(surServeur(db, kOpPublier,
                                            Json{{"id", c.id},
                                                 {"targetId", c.targetId},
                                                 {"targetType", c.targetType},
                                                 {"content", c.content}})
                                     .at("commentaire"));
}

// userId counts only on the local route. Remotely it is not sent, and the handler uses the account
// behind the call instead.
void supprimer(IsarDatabaseService& db, const std::string& targetId, const std::string& targetType,
               const std::string& commentaireId, const std::string& userId) {
    if (db.hasDatabase()) return supprimerIci(db, targetId, targetType, commentaireId, userId);
    surServeur(db, kOpSupprimer,
               Json{{"id", commentaireId}, {"targetId", targetId}, {"targetType", targetType}});
}

void registerCommentaireLanOperations(LanOperationRegistry& registry) {
    // Every account comments; the author is the one asking, whatever the arguments say.
    registry.addRead(kOpLire, LanOperationRight::anySignedInAccount(),
                     [](IsarDatabaseService& db, const LanOperationCaller&, const Json& args) {
                         // Starts as an array so that a thread without comments still gives a
                         // list.
                         Json liste = Json::array();
                         for (const auto& c : db.getCommentaires(json::requireString(args, "targetId"),
                                                                 json::requireString(args, "targetType")))
                             liste.push_back(c.toJson());
                         return Json{{"commentaires", std::move(liste)}};
                     });
    registry.add(kOpPublier, LanOperationRight::anySignedInAccount(),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
                     const auto acteur = users::acteurDeLOperation(db, caller);
                     if (!acteur) throw LanOperationRefused("Compte inconnu ou inactif");
                     // The default makes a missing content and an empty one end in the same
                     // refusal.
                     const std::string contenu = json::stringOr(args, "content", "");
                     if (contenu.empty()) throw LanOperationRefused("Le commentaire est vide");
                     const Commentaire c{.id = json::requireString(args, "id"),
                                         .targetId = json::requireString(args, "targetId"),
                                         .targetType = json::requireString(args, "targetType"),
                                         .userId = acteur->id,
                                         .userName = acteur->fullName(),
                                         .content = contenu,
                                         .createdAt = MongoSyncService::now()};
                     // On a repeated id this is the comment already stored, not the one just
                     // built.
                     return Json{{"commentaire", publierIci(db, c).toJson()}};
                 });
    registry.add(kOpSupprimer, LanOperationRight::anySignedInAccount(),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
                     const auto acteur = users::acteurDeLOperation(db, caller);
                     try {
                         // An unknown account becomes an empty userId, which supprimerIci rejects.
                         // The lookup runs before that, so a missing comment is reported as
                         // "Commentaire introuvable" even then.
                         supprimerIci(db, json::requireString(args, "targetId"),
                                      json::requireString(args, "targetType"), json::requireString(args, "id"),
                                      acteur ? acteur->id : std::string());
                     } catch (const std::runtime_error& e) {
                         // Keeps the message, which surServeur passes on to its own caller.
                         throw LanOperationRefused(e.what());
                     }
                     return Json{{"supprime", true}};
                 });
    lanOperationActsOnNoRecord(registry, kOpLire, "lecture du fil d'un enregistrement");
    // The publish handler sets userId, userName and createdAt itself and reads none of them from
    // the arguments; keep this list in step with it.
    lanRecordServerFields({.collection = "commentaires", .byOperation = {"userId", "createdAt", "updatedAt",
                                                                         "userName"}});
    // idArgument must match the "id" key that publier sends and the handler reads.
    lanOperationCreates(registry, kOpPublier, {.collection = "commentaires", .idArgument = "id",
                                               .exists = "Ce commentaire existe déjà"});
    // Only its author removes a comment.
    registry.actsOn(kOpSupprimer, {.collection = "commentaires", .idArgument = "id", .missing = "Commentaire introuvable",
                                   .ownerField = "userId", .notYours = "Seul l'auteur peut supprimer ce commentaire"});
}

}  // namespace tavrin::commentaires
