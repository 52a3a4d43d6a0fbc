#include "features/pointage/services/pointage_import_operation.h"

#include "core/database/isar_database_service_native.h"
#include "features/personnel/services/personnel_service.h"
#include "features/pointage/services/pointage_service.h"
#include "features/users/services/user_service.h"

namespace tavrin::pointage {

PointageImportResultat PointageImportOperation::importer(const std::vector<PointageImportLine>& lines,
                                                         const std::optional<users::User>& actor) {
    if (!actor || !(users::UserService::isEffectiveAdmin(*actor) || actor->hasFeaturePermission(kModuleCode, kDroitImporter)))
        throw PointageImportRefuse(kPermissionRefusee);
    PointageService records({}, db_);
    personnel::PersonnelService staff({}, db_, personnel::PersonnelService::Accounts{});
    try {
        staff.loadPersonnelOrThrow();
        records.loadPointagesOrThrow();
    } catch (const std::exception& e) {
        throw PointageImportRefuse(e.what());
    }

    PointageImportResultat result;
    const std::vector<Pointage> imported = PointageImportService::convertirEnPointages(lines);
    auto writeOne = [&](const Pointage& p) {
        // The day look-up sees this import's own writes: a second line of one
        // member and day merges into the record the first one made.
        if (const auto existing = records.getPointageForDate(p.personnelId, p.date)) {
            Pointage merged = *existing;
            merged.heureArrivee = p.heureArrivee ? p.heureArrivee : existing->heureArrivee;
            merged.heureDepart = p.heureDepart ? p.heureDepart : existing->heureDepart;
            merged.note = "Import badgeuse";
            records.updatePointage(merged);
        } else {
            records.addPointage(p);
        }
    };
    if (!db_.hasDatabase()) {
        for (const auto& p : imported) {
            try {
                writeOne(p);
                ++result.importes;
            } catch (const std::exception&) {
                ++result.erreurs;
            }
        }
        return result;
    }
    store::Store& store = db_.isar();
    for (std::size_t start = 0; start < imported.size(); start += kLot) {
        const std::size_t end = std::min(imported.size(), start + kLot);
        PointageImportResultat lot;
        store.writeTxn([&] {
            for (std::size_t i = start; i < end; ++i) {
                try {
                    store.writeTxn([&] { writeOne(imported[i]); });  // a savepoint
                    ++lot.importes;
                } catch (const std::exception&) {
                    ++lot.erreurs;
                }
            }
        });
        result.importes += lot.importes;
        result.erreurs += lot.erreurs;
    }
    return result;
}

}  // namespace tavrin::pointage
