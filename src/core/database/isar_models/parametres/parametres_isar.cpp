#include "core/database/isar_models/parametres/parametres_isar.h"

#include "core/services/mongo_sync_service.h"

namespace tavrin {

std::string ParametresIsar::systemValueKey(std::string_view name) {
    std::string key(kSystemValuePrefix);
    key += name;
    return key;
}

const store::CollectionSchema<ParametresIsar>& ParametresIsar::schema() {
    using namespace store;
    static const CollectionSchema<ParametresIsar> s("ParametresIsar", &ParametresIsar::id, {
        prop("businessId", &ParametresIsar::businessId, Index::uniqueReplace()),
        prop("parametresJson", &ParametresIsar::parametresJson),
        prop("updatedAt", &ParametresIsar::updatedAt),
    });
    return s;
}

ParametresIsar ParametresIsar::fromJsonMap(const Json& map, std::string_view key) {
    ParametresIsar row;
    row.businessId = std::string(key);
    row.parametresJson = json::dumpCompact(map);
    row.updatedAt = MongoSyncService::now();
    return row;
}

Json ParametresIsar::toJsonMap() const {
    Json j = json::parseText(parametresJson);
    json::requireObject(j);
    return j;
}

ParametresIsar ParametresIsar::fromDomain(const parametres::ParametresGeneraux& p) {
    return fromJsonMap(p.toJson(), kParametresGeneraux);
}

parametres::ParametresGeneraux ParametresIsar::toDomain() const {
    return parametres::ParametresGeneraux::fromJson(toJsonMap());
}

ParametresIsar ParametresIsar::fromParametresModules(const parametres::ParametresModules& m) {
    return fromJsonMap(m.toJson(), kParametresModules);
}

parametres::ParametresModules ParametresIsar::toParametresModules() const {
    return parametres::ParametresModules::fromJson(toJsonMap());
}

}  // namespace tavrin
