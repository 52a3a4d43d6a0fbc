#include "features/pointage/services/pointage_import_operation.h"

#include <algorithm>
#include <map>
#include <set>
#include <string>

#include "core/database/isar_database_service_native.h"
#include "core/database/isar_database_service_pointage_lot.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "features/personnel/services/personnel_service.h"
#include "features/pointage/services/pointage_lan_operations.h"
#include "features/users/services/user_service.h"

namespace tavrin::pointage {

namespace {

// The stored records by member and day (the day of the record's own date,
// as the records' screens key them); the first of a day read is the one
// merged into, as the day look-up of the records' service finds it.
using PointageImportJour = std::pair<std::int64_t, std::int64_t>;
using PointageImportJours = std::map<PointageImportJour, Pointage>;

PointageImportJour pointageImportJour(const Pointage& p) {
    return {p.personnelId, p.date.year() * 10000LL + p.date.month() * 100 + p.date.day()};
}

PointageImportJours pointageImportJours(const std::vector<Pointage>& stored) {
    PointageImportJours jours;
    for (const auto& p : stored) jours.emplace(pointageImportJour(p), p);
    return jours;
}

// Writes one lot against the stored records by day (kept up to date with
// what the lot wrote). Runs inside the lot's write transaction.
PointageImportResultat pointageImportEcrireLot(IsarDatabaseService& db, PointageImportJours& jours,
                                               const Pointage* first, const Pointage* last) {
    PointageImportResultat lot;
    // The lot's change events are stored together at its end: a record
    // refused by the database queued none.
    db.runBatchedSyncEvents([&] {
        // One draw for the lot's new records: those whose member and day
        // have no record yet, counted once per member and day.
        std::set<PointageImportJour> nouveaux;
        for (const Pointage* p = first; p != last; ++p)
            if (!jours.count(pointageImportJour(*p))) nouveaux.insert(pointageImportJour(*p));
        const std::vector<std::int64_t> reserved = db.reserveIntegerIds("pointages", nouveaux.size());
        // The lot's writes by day, over the stored ones: a second line of
        // one member and day merges into the record the first one made.
        PointageImportJours ecrits;
        std::size_t nextReserved = 0;
        auto aEcrire = [&](const Pointage& p) {
            const PointageImportJour jour = pointageImportJour(p);
            const Pointage* existing = nullptr;
            if (auto it = ecrits.find(jour); it != ecrits.end())
                existing = &it->second;
            else if (auto st = jours.find(jour); st != jours.end())
                existing = &st->second;
            if (existing) {
                Pointage merged = *existing;
                merged.heureArrivee = p.heureArrivee ? p.heureArrivee : existing->heureArrivee;
                merged.heureDepart = p.heureDepart ? p.heureDepart : existing->heureDepart;
                merged.note = "Import badgeuse";
                merged.estModifie = true;
                return std::pair{merged, true};
            }
            const std::int64_t id =
                nextReserved < reserved.size() ? reserved[nextReserved++] : db.nextIntegerId("pointages");
            return std::pair{p.copyWith({.id = id}), false};
        };
        auto retenir = [&] {
            for (auto& [jour, p] : ecrits) jours.insert_or_assign(jour, std::move(p));
        };
        // The lot as one batch in one savepoint: one read of the stored keys,
        // the rows through one statement, their events stored together.
        std::vector<Pointage> batch;
        batch.reserve(static_cast<std::size_t>(last - first));
        for (const Pointage* p = first; p != last; ++p) {
            Pointage stored = aEcrire(*p).first;
            ecrits.insert_or_assign(pointageImportJour(stored), stored);
            batch.push_back(std::move(stored));
        }
        if (db.tryAsOneSavepoint([&] { putPointagesLot(db, batch); })) {
            lot.importes = last - first;
            retenir();
            return;
        }
        // A record refused undid the lot: it is written again record by
        // record, each one write of the database service with a savepoint
        // of its own, so a refused record leaves the others.
        ecrits.clear();
        nextReserved = 0;
        for (const Pointage* p = first; p != last; ++p) {
            try {
                const auto [stored, merge] = aEcrire(*p);
                if (merge)
                    db.updatePointage(stored);
                else
                    db.addPointage(stored);
                ecrits.insert_or_assign(pointageImportJour(stored), stored);
                ++lot.importes;
            } catch (const std::exception&) {
                ++lot.erreurs;
            }
        }
        retenir();
    });
    return lot;
}

}  // namespace

bool PointageImportOperation::peutImporter(const std::optional<users::User>& actor) {
    return actor && (users::UserService::isEffectiveAdmin(*actor) || actor->hasFeaturePermission(kModuleCode, kDroitImporter));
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
        PointageImportJours jours = pointageImportJours(db.getPointagesBetween(debut, fin));
        return pointageImportEcrireLot(db, jours, lot.data(), lot.data() + lot.size());
    });
}

PointageImportResultat PointageImportOperation::importer(const std::vector<PointageImportLine>& lines,
                                                         const std::optional<users::User>& actor) {
    if (!peutImporter(actor)) throw PointageImportRefuse(kPermissionRefusee);
    PointageImportJours jours;
    personnel::PersonnelService staff({}, db_, personnel::PersonnelService::Accounts{});
    try {
        staff.loadPersonnelOrThrow();
        // A client machine's lots are merged by the server into its own
        // records: the list here would only be a second, older copy.
        if (db_.hasDatabase()) jours = pointageImportJours(db_.getPointages());
    } catch (const std::exception& e) {
        throw PointageImportRefuse(e.what());
    }

    PointageImportResultat result;
    const std::vector<Pointage> imported = PointageImportService::convertirEnPointages(lines);
    for (std::size_t start = 0, numero = 1; start < imported.size(); start += kLot, ++numero) {
        const std::size_t end = std::min(imported.size(), start + kLot);
        PointageImportResultat lot;
        if (db_.hasDatabase()) {
            // One transaction per lot: one commit to the disk for its records.
            lot = db_.isar().writeTxn(
                [&] { return pointageImportEcrireLot(db_, jours, imported.data() + start, imported.data() + end); });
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
