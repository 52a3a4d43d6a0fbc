#include "features/pointage/services/pointage_import_operation.h"

#include <algorithm>
#include <set>
#include <string>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "features/personnel/services/personnel_service.h"
#include "features/pointage/services/pointage_lan_operations.h"
#include "features/pointage/services/pointage_service.h"
#include "features/users/services/user_service.h"

namespace tavrin::pointage {

namespace {

std::int64_t pointageImportDayKey(const DateTime& d) { return d.year() * 10000LL + d.month() * 100 + d.day(); }

}  // namespace

bool PointageImportOperation::peutImporter(const std::optional<users::User>& actor) {
    return actor && (users::UserService::isEffectiveAdmin(*actor) || actor->hasFeaturePermission(kModuleCode, kDroitImporter));
}

PointageImportResultat PointageImportOperation::ecrireLot(IsarDatabaseService& db, PointageService& records,
                                                          const Pointage* first, const Pointage* last) {
    PointageImportResultat lot;
    // The lot's change events are stored together at its end: a record
    // refused by the database queued none.
    db.runBatchedSyncEvents([&] {
        // One draw for the lot's new records: those whose member and day
        // have no record yet, counted once per member and day.
        std::set<std::pair<std::int64_t, std::int64_t>> nouveaux;
        for (const Pointage* p = first; p != last; ++p)
            if (!records.getPointageForDate(p->personnelId, p->date))
                nouveaux.insert({p->personnelId, pointageImportDayKey(p->date)});
        const std::vector<std::int64_t> reserved = db.reserveIntegerIds("pointages", nouveaux.size());
        std::size_t nextReserved = 0;
        // The day look-up sees this lot's own writes: a second line of one
        // member and day merges into the record the first one made.
        auto ecrire = [&](const Pointage& p) {
            if (const auto existing = records.getPointageForDate(p.personnelId, p.date)) {
                Pointage merged = *existing;
                merged.heureArrivee = p.heureArrivee ? p.heureArrivee : existing->heureArrivee;
                merged.heureDepart = p.heureDepart ? p.heureDepart : existing->heureDepart;
                merged.note = "Import badgeuse";
                records.updatePointage(merged);
            } else if (nextReserved < reserved.size()) {
                records.addPointageReserve(p.copyWith({.id = reserved[nextReserved++]}));
            } else {
                records.addPointage(p);
            }
        };
        // The lot as one savepoint: a savepoint per record cost more than the
        // records themselves. A record refused inside it undoes the lot, which
        // is then written again record by record, each refused alone.
        if (db.tryAsOneSavepoint([&] {
                for (const Pointage* p = first; p != last; ++p) ecrire(*p);
            })) {
            lot.importes = last - first;
            return;
        }
        records.loadPointagesOrThrow();  // the list as the database holds it again
        nextReserved = 0;
        for (const Pointage* p = first; p != last; ++p) {
            try {
                // Each record is one write of the database service, a
                // savepoint of its own: a refused record leaves the others.
                ecrire(*p);
                ++lot.importes;
            } catch (const std::exception&) {
                ++lot.erreurs;
            }
        }
    });
    return lot;
}

PointageImportResultat PointageImportOperation::ecrireLotServeur(IsarDatabaseService& db,
                                                                 const std::vector<Pointage>& lot) {
    if (lot.empty()) return {};
    const auto [lo, hi] = std::minmax_element(lot.begin(), lot.end(), [](const Pointage& a, const Pointage& b) {
        return a.date.isBefore(b.date);
    });
    // A day's margin each side: the look-up keys each record by its own
    // zone's day, which the range must not cut.
    const DateTime debut = lo->date.subtract(std::chrono::hours(48));
    const DateTime fin = hi->date.add(std::chrono::hours(48));
    return db.isar().writeTxn([&] {
        PointageService records(db.getPointagesBetween(debut, fin), db);
        return ecrireLot(db, records, lot.data(), lot.data() + lot.size());
    });
}

PointageImportResultat PointageImportOperation::importer(const std::vector<PointageImportLine>& lines,
                                                         const std::optional<users::User>& actor) {
    if (!peutImporter(actor)) throw PointageImportRefuse(kPermissionRefusee);
    PointageService records({}, db_);
    personnel::PersonnelService staff({}, db_, personnel::PersonnelService::Accounts{});
    try {
        staff.loadPersonnelOrThrow();
        // A client machine's lots are merged by the server into its own
        // records: the list here would only be a second, older copy.
        if (db_.hasDatabase()) records.loadPointagesOrThrow();
    } catch (const std::exception& e) {
        throw PointageImportRefuse(e.what());
    }

    PointageImportResultat result;
    const std::vector<Pointage> imported = PointageImportService::convertirEnPointages(lines);
    for (std::size_t start = 0, numero = 1; start < imported.size(); start += kLot, ++numero) {
        const std::size_t end = std::min(imported.size(), start + kLot);
        PointageImportResultat lot;
        if (db_.hasDatabase()) {
            // One transaction per lot: one commit to the disk for its records,
            // each still refused alone by its own savepoint.
            lot = db_.isar().writeTxn([&] { return ecrireLot(db_, records, imported.data() + start, imported.data() + end); });
        } else {
            // Each lot under a key of its own within the caller's action: a
            // retry of the import after lost answers meets the lots already
            // written instead of writing them twice.
            Json list = Json::array();
            for (std::size_t i = start; i < end; ++i) list.push_back(imported[i].toJson());
            const std::string op = kOpImporterPointagesLot;
            const Json r = db_.repository().runOperation(op, lanOperationKey(op + "_" + std::to_string(numero)),
                                                         Json{{"pointages", list}});
            lot.importes = r.value("importes", std::int64_t{0});
            lot.erreurs = r.value("erreurs", std::int64_t{0});
        }
        result.importes += lot.importes;
        result.erreurs += lot.erreurs;
    }
    return result;
}

}  // namespace tavrin::pointage
