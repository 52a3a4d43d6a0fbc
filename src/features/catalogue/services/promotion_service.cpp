/*
 * Reads go straight to the database service, while each write first passes the check on the
 * signed-in user. Saving and switching both end in enregistrer, which turns two copies of a
 * promotion into a record patch and applies it through a session. Deletion goes through
 * supprimerDuCatalogue instead.
 */
#include "features/catalogue/services/promotion_service.h"

#include <stdexcept>

#include "core/database/isar_database_service_native.h"
#include "core/services/mongo_sync_service.h"
#include "features/catalogue/services/catalogue_ecritures.h"
#include "features/users/services/user_service.h"

namespace tavrin::catalogue {

// Built on the first call without a user service, so users() falls back to the process-wide one.
PromotionService& PromotionService::instance() {
    static PromotionService service(IsarDatabaseService::instance());
    return service;
}

users::UserService& PromotionService::users() const { return users_ ? *users_ : users::UserService::instance(); }

bool PromotionService::peutGerer() const {
    const auto user = users().signedInUser();
    return user && (users::UserService::isEffectiveAdmin(*user) ||
                    user->hasFeaturePermission(kModuleCatalogue, kDroitGererPromotions));
}

void PromotionService::exigerDroit() const {
    if (!peutGerer()) throw std::runtime_error(kPromotionDroitRefuse);
}

std::vector<Promotion> PromotionService::getPromotions() { return db_.getPromotions(); }

std::vector<Promotion> PromotionService::getPromotionsActives() { return db_.getPromotionsActives(); }

std::optional<Promotion> PromotionService::getPromotionById(const std::string& id) { return db_.getPromotionById(id); }

void PromotionService::deletePromotion(const std::string& id, JournalOperationService& journal) {
    exigerDroit();
    supprimerDuCatalogue(db_, SuppressionCatalogue::promotion, id, journal, users().signedInUser());
}

Promotion PromotionService::togglePromotion(const std::string& id, bool actif) {
    exigerDroit();
    const auto found = db_.getPromotionById(id);
    if (!found) throw std::runtime_error(kPromotionNonTrouvee);
    // A fresh session for each call, so two switches share nothing.
    RecordPatchSession session;
    return basculer(*found, actif, session);
}

Promotion PromotionService::enregistrer(const std::optional<Promotion>& ouverte, const Promotion& p,
                                        RecordPatchSession& session) {
    exigerDroit();
    // The patch is addressed by p.id, so p must keep the id of the copy that was opened.
    const RecordPatch patch = ouverte ? session.vers(patch_collections::kPromotions, p.id, ouverte->toJson(), p.toJson())
                                      : RecordPatch::creation(patch_collections::kPromotions, p.id, p.toJson());
    const auto ecrits = session.appliquer(db_, {patch});
    // When no object comes back, p itself is the answer.
    return ecrits.empty() || !ecrits.front().is_object() ? p : Promotion::fromJson(ecrits.front());
}

Promotion PromotionService::basculer(const Promotion& vue, bool actif, RecordPatchSession& session) {
    try {
        return enregistrer(vue, vue.copyWith(actif, MongoSyncService::now()), session);
    } catch (const RecordPatchRefused&) {
        // Only a refused patch is reworded; the error of exigerDroit passes through with its own
        // text.
        throw std::runtime_error(kPromotionNonTrouvee);
    }
}

}  // namespace tavrin::catalogue
