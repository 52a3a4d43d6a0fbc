#pragma once

#include <optional>
#include <string>
#include <vector>

#include "features/catalogue/models/catalogue_rights.h"
#include "core/database/record_patch.h"
#include "features/catalogue/models/promotion.h"

namespace tavrin {
class IsarDatabaseService;
class JournalOperationService;
namespace users {
class UserService;
}
}  // namespace tavrin

namespace tavrin::catalogue {

inline constexpr const char* kDroitGererPromotions = "gerer_promotions";
inline constexpr const char* kDroitGererGroupesPrix = "gerer_groupes_prix";
inline constexpr const char* kPromotionNonTrouvee = "Promotion non trouvée";
inline constexpr const char* kPromotionDroitRefuse = "Vous n'avez pas la permission d'effectuer cette action";

// The one way the application reads and writes promotions. It keeps no list
// of its own: every call goes to the local database service, which on a
// client machine forwards to the LAN server. Writes check that the signed-in
// user may manage promotions; reads are open to all (the counter prices with
// them).
class PromotionService {
public:
    // users null: the process-wide user service.
    explicit PromotionService(IsarDatabaseService& db, users::UserService* users = nullptr) : db_(db), users_(users) {}
    static PromotionService& instance();

    // Every promotion, latest start first on the server machine; on a client
    // machine in the server's order, and none when the server cannot be read.
    std::vector<Promotion> getPromotions();
    // Switched on and inside their period at this instant of the device clock,
    // both ends included, read afresh: in storage order on the server machine
    // (the counter keeps the first of equally good ones), in the server's
    // order on a client machine. A database failure of the server machine
    // propagates; an unreachable server gives none.
    std::vector<Promotion> getPromotionsActives();
    std::optional<Promotion> getPromotionById(const std::string& id);
    // Nothing when there is none with that id. Journalled in journal on the
    // server machine; on a client machine, one operation of the server under
    // this thread's action key, which journals it in the server's journal.
    void deletePromotion(const std::string& id, JournalOperationService& journal);
    // Switched to `actif`, stamped with the application clock; throws
    // kPromotionNonTrouvee when the id is unknown.
    Promotion togglePromotion(const std::string& id, bool actif);

    // A form's save: what the user changed of the copy it opened (ouverte),
    // applied to the promotion as stored now, or the new promotion; under the
    // session's key until it goes through. Answers what was stored.
    Promotion enregistrer(const std::optional<Promotion>& ouverte, const Promotion& p, RecordPatchSession& session);
    // The list's switch: the flag the user asked for, from the copy the list
    // showed, as a patch of that flag alone.
    Promotion basculer(const Promotion& vue, bool actif, RecordPatchSession& session);

    // Whether the signed-in user may create, edit, switch and delete promotions.
    bool peutGerer() const;

private:
    void exigerDroit() const;
    users::UserService& users() const;

    IsarDatabaseService& db_;
    users::UserService* users_;
};

}  // namespace tavrin::catalogue
