// The server machine's side of the treasury operations asked by client machines.
#include "features/tresorerie/services/tresorerie_lan_operations.h"

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operations.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/tresorerie/services/tresorerie_service.h"

namespace tavrin::tresorerie {

namespace {

LanOperationRegistry::Handler tresorerieRegle(std::function<Json(TresorerieService&, const Json&)> f) {
    return [f = std::move(f)](IsarDatabaseService& db, const LanOperationCaller&, const Json& args) {
        comptabilite::ComptabiliteService compta(db);
        TresorerieService tresorerie(db, compta);
        try {
            return f(tresorerie, args);
        } catch (const std::runtime_error& e) {
            throw LanOperationRefused(e.what());
        }
    };
}

}  // namespace

void registerTresorerieLanOperations(LanOperationRegistry& registry) {
    registry.add(kOpAjouterOperation, tresorerieRegle([](TresorerieService& t, const Json& a) {
                     t.addOperation(OperationTresorerie::fromJson(a.at("operation")),
                                    AjoutOperation{.sansEcriture = a.value("sansEcriture", false)});
                     return Json::object();
                 }));
    registry.add(kOpModifierOperation, tresorerieRegle([](TresorerieService& t, const Json& a) {
                     t.updateOperation(OperationTresorerie::fromJson(a.at("operation")));
                     return Json::object();
                 }));
    registry.add(kOpApprouverVirement, tresorerieRegle([](TresorerieService& t, const Json& a) {
                     t.approuverDemandeVirement(OperationTresorerie::fromJson(a.at("demande")),
                                                json::stringOr(a, "userId", ""), json::stringOr(a, "userName", ""));
                     return Json::object();
                 }));
}

Json tresorerieSurServeur(IsarDatabaseService& db, const char* operation, const Json& args) {
    try {
        return db.repository().runOperation(operation, lanOperationKey(operation), args);
    } catch (const LanOperationRefused& e) {
        throw std::runtime_error(e.what());
    }
}

}  // namespace tavrin::tresorerie
