/*
 * Keeps the stock vouchers in memory and builds, stores and announces new transfer vouchers. A
 * first load copies the database's vouchers into the list; creerBon then builds a voucher, writes
 * it to the database and passes it to retenir, which adds it to the list and raises the change
 * counter. An operation that stores the voucher itself calls nouveauBonTransfert, then retenir.
 * Database calls are made outside the mutex, which guards only the list and the loaded flag.
 */
#include "features/stocks/services/bon_stock_service.h"

#include <cstdio>
#include <random>

#include "core/database/isar_database_service_native.h"
#include "core/services/mongo_sync_service.h"
#include "platform/dispatcher.h"
#include "platform/log.h"

namespace tavrin::stocks {

namespace {

// An ordinary generator: references make no claim of uniqueness.
int bonTirage(int max) {
    // One generator per thread, so concurrent draws need no lock. Both 0 and max can be drawn.
    thread_local std::mt19937 gen{std::random_device{}()};
    return std::uniform_int_distribution<int>(0, max)(gen);
}

}  // namespace

BonStockService& BonStockService::instance() {
    static BonStockService service(IsarDatabaseService::instance());
    return service;
}

ValueNotifier<std::int64_t>& BonStockService::bonChangeNotifier() {
    static ValueNotifier<std::int64_t> notifier(0);
    return notifier;
}

void BonStockService::initialize() {
    {
        // The block releases the lock before loadData, which takes the same non-recursive mutex
        // and would otherwise deadlock.
        std::lock_guard lock(mutex_);
        if (loaded_) return;
    }
    loadData();
}

void BonStockService::loadData() {
    std::vector<BonStock> lus;
    try {
        lus = db_.getBonsStock();
    } catch (const std::exception& e) {
        // The load goes on with an empty result and still sets loaded_, so a later initialize does
        // not try again.
        log::warning(std::string("[BonStockService] Bons non chargés: ") + e.what());
    }
    std::lock_guard lock(mutex_);
    // Two threads can both pass the test in initialize and read the database; the first to arrive
    // here fills the list and the other drops its copy.
    if (loaded_) return;
    // Inserted at the front because retenir may have appended vouchers while the database was
    // being read.
    bons_.insert(bons_.begin(), lus.begin(), lus.end());
    loaded_ = true;
}

std::vector<BonStock> BonStockService::bons() const {
    std::lock_guard lock(mutex_);
    return bons_;
}

BonStock BonStockService::nouveauBonTransfert(const DateTime& date, const std::string& entrepotDestinationId,
                                              const std::string& entrepotDestinationNom,
                                              const std::string& entrepotSourceId,
                                              const std::string& entrepotSourceNom,
                                              const std::vector<LigneBon>& lignes,
                                              const std::optional<std::string>& motif,
                                              const std::optional<std::string>& notes) {
    double total = 0;
    // Lines of 2 at 500 and 3 at 100 give 1300; no lines give 0.
    for (const auto& l : lignes) total += l.quantite * l.prixUnitaire;
    return BonStock{
        .id = generateId("BT"),
        .reference = generateReference(TypeBon::transfert),
        .type = TypeBon::transfert,
        .statut = StatutBon::brouillon,
        .date = date,
        .entrepotSourceId = entrepotSourceId,
        .entrepotSourceNom = entrepotSourceNom,
        .entrepotDestinationId = entrepotDestinationId,
        .entrepotDestinationNom = entrepotDestinationNom,
        .lignes = lignes,
        .montantTotal = total,
        .motif = motif,
        .notes = notes,
        .createdAt = MongoSyncService::now(),
    };
}

BonStock BonStockService::creerBon(const DateTime& date, const std::string& entrepotDestinationId,
                                   const std::string& entrepotDestinationNom, const std::string& entrepotSourceId,
                                   const std::string& entrepotSourceNom, const std::vector<LigneBon>& lignes,
                                   const std::optional<std::string>& motif, const std::optional<std::string>& notes) {
    BonStock b = nouveauBonTransfert(date, entrepotDestinationId, entrepotDestinationNom, entrepotSourceId,
                                     entrepotSourceNom, lignes, motif, notes);
    db_.addBonStock(b);
    retenir(b);
    return b;
}

void BonStockService::retenir(const BonStock& bon) {
    {
        std::lock_guard lock(mutex_);
        // A voucher already held returns here, before the post, so listeners are not notified
        // twice for it.
        for (const auto& b : bons_)
            if (b.id == bon.id) return;
        bons_.push_back(bon);
    }
    // Posted once the lock is released. Adding 1 gives the notifier a new value each time, and the
    // lambda captures nothing, so it does not depend on this object.
    Dispatcher::main().post([] {
        auto& n = bonChangeNotifier();
        n.set(n.value() + 1);
    });
}

std::string BonStockService::generateReference(TypeBon type) {
    const char* prefix = type == TypeBon::entree ? "BE-" : type == TypeBon::sortie ? "BS-" : "BT-";
    const DateTime t = MongoSyncService::now().toUtc();
    char buf[40];
    // The draw runs from 0 to 9998 and is padded, so 42 gives "0042". The day is the UTC one and
    // can differ from the local date near midnight.
    std::snprintf(buf, sizeof buf, "%s%04d%02d%02d-%04d", prefix, t.year(), t.month(), t.day(), bonTirage(9998));
    return buf;
}

std::string BonStockService::generateId(const std::string& prefix) {
    char buf[24];
    std::snprintf(buf, sizeof buf, "%06d", bonTirage(999998));
    return prefix + "-" + std::to_string(MongoSyncService::now().millisecondsSinceEpoch()) + "-" + buf;
}

}  // namespace tavrin::stocks
