#include "features/users/services/record_patch_lan_operation.h"

#include "core/database/isar_database_service_native.h"
#include "core/database/record_patch.h"
#include "core/services/lan_operation_declarations.h"
#include "core/services/lan_operations.h"
#include "features/users/services/lan_operation_acteur.h"

namespace tavrin::users {

void registerRecordPatchLanOperation(LanOperationRegistry& registry) {
    // Each patch is checked against its collection's own right below.
    registry.add(kOpAppliquerModifications, LanOperationRight::anySignedInAccount(),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller,
                                               const Json& args) {
        std::vector<RecordPatch> patches;
        if (const Json* a = json::detail::listAt(args, "patches"))
            for (const auto& p : *a) patches.push_back(RecordPatch::fromJson(p));
        const auto acteur = acteurDeLOperation(db, caller);
        try {
            for (const auto& p : patches) {
                const auto& kind = RecordPatchKinds::instance().get(p.collection);
                if (!acteur || !kind.autorise || !kind.autorise(*acteur))
                    throw LanOperationRefused("Vous n'avez pas le droit de modifier cet enregistrement");
            }
            // A new record's creator is the account asking; a machine names
            // the user signed in at its till, and that stands.
            const users::User* auteur = caller.machine || !acteur ? nullptr : &*acteur;
            Json enregistres = Json::array();
            for (auto& d : appliquerModificationsIci(db, patches, auteur)) enregistres.push_back(std::move(d));
            return Json{{"enregistres", std::move(enregistres)}};
        } catch (const RecordPatchConflict& e) {
            throw LanOperationRefused(e.what(), e.toJson());
        } catch (const RecordPatchRefused& e) {
            throw LanOperationRefused(e.what());
        }
    });
    // Each patch names its record in a collection of its own (a form's save
    // spans an article and its prices): appliquerModificationsIci reads each
    // as stored in this transaction, refuses a change of one not stored and
    // a creation of one stored, and never writes the figures its kind keeps.
    lanOperationActsOnNoRecord(registry, kOpAppliquerModifications,
                               "chaque modification nomme son enregistrement dans sa propre collection, lu tel "
                               "qu'enregistré dans la transaction");
}

}  // namespace tavrin::users
