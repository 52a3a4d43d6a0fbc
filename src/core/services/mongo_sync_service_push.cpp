// The push of local changes: the flagged rows of the flagged collections, the
// rows changed since the push cursor of the others (less those the server
// already acknowledged at the same stamp), and a deletion mark for every
// local deletion not yet accepted by the server.
//
// Who wins: the copy with the later modification stamp ("_modifiedAt",
// microseconds on the calibrated application clock; a deletion mark carries
// the time of the deletion). Equal stamps go to the greater "_site" (the
// writing site's device identifier, compared as text), on the server and on
// every site alike. The server applies an update only over an older copy (a
// condition in its filter); a refused one is answered by reading the
// server's copy back and applying it like a pulled one, never by sending
// again. Seeded records are stamped at the epoch, so any real edit wins.
#include <chrono>
#include <iterator>
#include <map>
#include <set>
#include <thread>

#include "core/database/isar_database_service_native.h"
#include "core/services/mongo_sync_service.h"
#include "core/services/mongo_sync_stock_figures.h"
#include "core/services/mongo_sync_worker.h"
#include "platform/clock.h"
#include "platform/preferences.h"

namespace tavrin {

namespace {

std::string pushIdText(const Json& doc) {
    if (!doc.contains("id")) return "";
    const Json& v = doc["id"];
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
    return "";
}

using WatchFn = Subscription (*)(IsarDatabaseService&, std::function<void()>);

#define TAVRIN_PUSH_WATCH(name, fn) \
    {name, [](IsarDatabaseService& s, std::function<void()> f) { return s.fn(std::move(f)); }}

const std::vector<std::pair<const char*, WatchFn>>& pushWatchedCollections() {
    static const std::vector<std::pair<const char*, WatchFn>> table = {
        TAVRIN_PUSH_WATCH("familles", watchFamilles),
        TAVRIN_PUSH_WATCH("categories", watchCategories),
        TAVRIN_PUSH_WATCH("articles", watchArticles),
        TAVRIN_PUSH_WATCH("variantes", watchVariantes),
        TAVRIN_PUSH_WATCH("article_variantes", watchArticleVariantes),
        TAVRIN_PUSH_WATCH("groupes_prix", watchGroupesPrix),
        TAVRIN_PUSH_WATCH("article_groupes_prix", watchArticleGroupesPrix),
        TAVRIN_PUSH_WATCH("promotions", watchPromotions),
        TAVRIN_PUSH_WATCH("ventes", watchVentes),
        TAVRIN_PUSH_WATCH("commandes", watchCommandes),
        TAVRIN_PUSH_WATCH("sessionsCaisse", watchSessionsCaisse),
        TAVRIN_PUSH_WATCH("contacts", watchContacts),
        TAVRIN_PUSH_WATCH("clients", watchClients),
        TAVRIN_PUSH_WATCH("groupes_clients", watchGroupes),
        TAVRIN_PUSH_WATCH("tiers_payants", watchTiersPayants),
        TAVRIN_PUSH_WATCH("regles_couverture", watchReglesCouverture),
        TAVRIN_PUSH_WATCH("champs_personnalises", watchChampsPersonnalises),
        TAVRIN_PUSH_WATCH("fournisseurs", watchFournisseurs),
        TAVRIN_PUSH_WATCH("categories_fournisseur", watchCategoriesFournisseurs),
        TAVRIN_PUSH_WATCH("comptes", watchComptes),
        TAVRIN_PUSH_WATCH("ecritures", watchEcritures),
        TAVRIN_PUSH_WATCH("journaux", watchJournaux),
        TAVRIN_PUSH_WATCH("exercices_comptables", watchExercices),
        TAVRIN_PUSH_WATCH("entrepots", watchEntrepots),
        TAVRIN_PUSH_WATCH("emplacements", watchEmplacements),
        TAVRIN_PUSH_WATCH("stock_emplacements", watchStocksEmplacement),
        TAVRIN_PUSH_WATCH("article_entrepots", watchArticleEntrepots),
        TAVRIN_PUSH_WATCH("mouvements_stock", watchMouvementsStock),
        TAVRIN_PUSH_WATCH("bons_stock", watchBonsStock),
        TAVRIN_PUSH_WATCH("expressions_besoin", watchExpressionsBesoins),
        TAVRIN_PUSH_WATCH("factures", watchFactures),
        TAVRIN_PUSH_WATCH("devis", watchDevis),
        TAVRIN_PUSH_WATCH("comptes_tresorerie", watchComptesTresorerie),
        TAVRIN_PUSH_WATCH("operations_tresorerie", watchOperationsTresorerie),
        TAVRIN_PUSH_WATCH("users", watchUsers),
        TAVRIN_PUSH_WATCH("permission_groups", watchPermissionGroups),
        TAVRIN_PUSH_WATCH("leads", watchLeads),
        TAVRIN_PUSH_WATCH("tickets", watchTickets),
        TAVRIN_PUSH_WATCH("activites", watchActivites),
        TAVRIN_PUSH_WATCH("prospects", watchProspects),
        TAVRIN_PUSH_WATCH("campagnes", watchCampagnes),
        TAVRIN_PUSH_WATCH("messages", watchMessages),
        TAVRIN_PUSH_WATCH("notifications", watchNotifications),
        TAVRIN_PUSH_WATCH("personnels", watchPersonnels),
        TAVRIN_PUSH_WATCH("postes", watchPostes),
        TAVRIN_PUSH_WATCH("departments", watchDepartments),
        TAVRIN_PUSH_WATCH("conges", watchConges),
        TAVRIN_PUSH_WATCH("fiches_paie", watchFichesPaie),
        TAVRIN_PUSH_WATCH("competences", watchCompetences),
        TAVRIN_PUSH_WATCH("personnel_competences", watchPersonnelCompetences),
        TAVRIN_PUSH_WATCH("pointages", watchPointages),
        TAVRIN_PUSH_WATCH("audit_logs", watchAuditLogs),
        TAVRIN_PUSH_WATCH("commentaires", watchCommentaires),
        TAVRIN_PUSH_WATCH("tpe_transactions", watchTpeTransactions),
        TAVRIN_PUSH_WATCH("parametres", watchParametres),
        TAVRIN_PUSH_WATCH("formules", watchFormules),
        TAVRIN_PUSH_WATCH("mouvements_compte_client", watchMouvementsCompteClient),
        // The restaurant tables live in a settings row.
        TAVRIN_PUSH_WATCH("tables_salle", watchParametres),
        TAVRIN_PUSH_WATCH("avoirs", watchAvoirs),
        TAVRIN_PUSH_WATCH("reglements", watchReglements),
        TAVRIN_PUSH_WATCH("echeances", watchEcheances),
        TAVRIN_PUSH_WATCH("conditions_paiement", watchConditionsPaiement),
        TAVRIN_PUSH_WATCH("taxes", watchTaxes),
        TAVRIN_PUSH_WATCH("devis_facturation", watchDevisFacturation),
        TAVRIN_PUSH_WATCH("conversations", watchConversations),
        TAVRIN_PUSH_WATCH("chat_messages", watchChatMessages),
    };
    return table;
}

#undef TAVRIN_PUSH_WATCH

// Hands items to fn in small parts inside write transactions that each end
// after a few milliseconds, as the pull's do: a transaction holds the write
// lock, and a till's sale waits for it. Each transaction is atomic (one that
// fails is undone whole and its exception goes on); the rows left go in the
// next one. The budget is read after each part, so a part stays small.
template <class T, class F>
void pushInSlices(IsarDatabaseService& s, const std::vector<T>& items, F&& fn,
                  std::chrono::steady_clock::time_point (*now)()) {
    if (items.empty()) return;
    auto& store = s.isar();
    const store::Store::HoldKind holdKind("push_bookkeeping");
    constexpr std::size_t kPart = 8;
    std::size_t from = 0;
    while (from < items.size()) {
        const auto until = now() + MongoSyncService::kPullApplySliceTime;
        from = store.writeTxn([&] {
            std::size_t at = from;
            do {
                const std::size_t to = std::min(items.size(), at + kPart);
                fn(std::vector<T>(items.begin() + static_cast<std::ptrdiff_t>(at),
                                  items.begin() + static_cast<std::ptrdiff_t>(to)));
                at = to;
            } while (at < items.size() && now() < until);
            return at;
        });
        // A write waiting for the lock takes it before the next slice.
        std::this_thread::yield();
    }
}


// Adds this site's increments to the cloud's figures, each once: a document
// takes a group of increment ids only when it holds none of them, and keeps
// the last ids it took in. The ids read back in the documents are the
// increments taken in; the others (a record not in the cloud yet, a lost
// answer) go again at the next push. Gives the ids taken in and the
// documents read back.
struct PushedStockDeltas {
    std::vector<std::string> taken;
    std::vector<Json> cloudCopies;
};
PushedStockDeltas pushStockDeltas(CloudStore& cloud, const std::string& c, const CloudStockFigure& figure,
                                  const std::vector<PendingStockDelta>& deltas, std::int64_t ts, std::size_t bulkSize,
                                  std::string& errors) {
    constexpr std::size_t kIdsPerOperation = 100;
    std::map<std::string, std::vector<const PendingStockDelta*>> byRecord;
    for (const auto& d : deltas) byRecord[d.documentId].push_back(&d);
    std::vector<CloudUpdateOne> ops;
    std::vector<std::string> records;
    for (const auto& [id, list] : byRecord) {
        records.push_back(id);
        for (std::size_t from = 0; from < list.size(); from += kIdsPerOperation) {
            Json ids = Json::array();
            double sum = 0;
            for (std::size_t k = from; k < std::min(list.size(), from + kIdsPerOperation); ++k) {
                ids.push_back(list[k]->eventId);
                sum += list[k]->amount;
            }
            Json filter{{"id", id}, {kCloudStockDeltaIdsField, Json{{"$nin", ids}}}};
            Json update{{"$inc", Json{{figure.field, sum}}},
                        {"$push", Json{{kCloudStockDeltaIdsField,
                                        Json{{"$each", std::move(ids)}, {"$slice", -kCloudStockDeltaIdsKept}}}}},
                        {"$set", Json{{"_ts", ts}}}};
            ops.push_back({std::move(filter), std::move(update), false});
        }
    }
    for (std::size_t from = 0; from < ops.size(); from += bulkSize) {
        const std::vector<CloudUpdateOne> slice(ops.begin() + static_cast<std::ptrdiff_t>(from),
                                                ops.begin() + static_cast<std::ptrdiff_t>(std::min(ops.size(), from + bulkSize)));
        for (const auto& f : cloud.bulkUpdate(c, slice).failures)
            errors += (errors.empty() ? "" : " | ") + f.message;
    }
    PushedStockDeltas out;
    std::set<std::string> held;
    for (std::size_t from = 0; from < records.size(); from += bulkSize) {
        const std::vector<std::string> part(records.begin() + static_cast<std::ptrdiff_t>(from),
                                            records.begin() + static_cast<std::ptrdiff_t>(std::min(records.size(), from + bulkSize)));
        for (auto& doc : cloud.findByIds(c, part)) {
            if (doc.contains(kCloudStockDeltaIdsField) && doc[kCloudStockDeltaIdsField].is_array())
                for (const auto& e : doc[kCloudStockDeltaIdsField])
                    if (e.is_string()) held.insert(e.get<std::string>());
            out.cloudCopies.push_back(std::move(doc));
        }
    }
    for (const auto& d : deltas)
        if (held.contains(d.eventId)) out.taken.push_back(d.eventId);
    return out;
}

}  // namespace

void pushStockFigureOnInsertOnly(CloudUpdateOne& op, const CloudStockFigure& figure, double unsent) {
    Json& set = op.update["$set"];
    if (!set.is_object() || !set.contains(figure.field)) return;
    Json base = set[figure.field];
    set.erase(figure.field);
    if (base.is_number()) base = base.get<double>() - unsent;
    op.update["$setOnInsert"] = Json{{figure.field, std::move(base)}};
    if (op.update.contains("$unset")) op.update["$unset"].erase(figure.field);
}

void MongoSyncService::loadPushCursors() {
    Preferences& prefs = preferences();
    for (auto name : IsarDatabaseService::mirroredCollectionNames()) {
        const std::string c(name);
        if (auto text = prefs.getString(kPushCursorPrefix + c))
            if (auto t = DateTime::tryParse(*text)) pushCursors_[c] = t->toUtc();
    }
}

void MongoSyncService::savePushCursor(const std::string& c, const DateTime& t) {
    pushCursors_[c] = t;
    if (unsavedPushCursors_) {
        unsavedPushCursors_->emplace_back(kPushCursorPrefix + c, t.toUtc().toIso8601String());
        return;
    }
    try {
        preferences().setString(kPushCursorPrefix + c, t.toUtc().toIso8601String());
    } catch (const PreferencesError&) {
        // The cursor in memory holds until the next start.
    }
}

void MongoSyncService::setupWatchers() {
    std::vector<Subscription> subs;
    for (const auto& [name, watch] : pushWatchedCollections()) {
        const std::string c = name;
        subs.push_back(watch(db(), [this, c] {
            if (pulling_) {
                std::lock_guard lock(sharedMutex_);
                deferredPushes_.insert(c);
                return;
            }
            schedulePush(c);
        }));
    }
    std::lock_guard lock(sharedMutex_);
    watchers_ = std::move(subs);
}

void MongoSyncService::schedulePush(const std::string& c) {
    auto timer = Clock::instance().startTimer(kPushDebounce, false, [this, c] {
        worker_->post([this, c] {
            if (!connected_)
                log("Push " + c + " bloqué: sync non lancée");
            else if (!isMongoConnected())
                log("Push " + c + " bloqué: MongoDB non connecté");
            else
                pushCollection(c);
        });
    });
    std::lock_guard lock(sharedMutex_);
    pushTimers_[c] = std::move(timer);  // replaces, and so cancels, a pending one
}

void MongoSyncService::pushAll() {
    if (!isMongoConnected()) return;
    unsavedPushCursors_.emplace();
    for (auto name : IsarDatabaseService::mirroredCollectionNames()) pushCollection(std::string(name));
    try {
        preferences().setStrings(*unsavedPushCursors_);
    } catch (const PreferencesError&) {
        // The cursors in memory hold until the next start.
    }
    unsavedPushCursors_.reset();
}

void MongoSyncService::pushCollection(const std::string& c) {
    if (!isMongoConnected()) return;
    try {
        auto& s = db();
        const auto cursor = pushCursors_.find(c);
        const DateTime pushTime = nowMongo();

        // What goes: the documents with the version they were read at (flagged
        // rows), and the delete events whose mark the server has not accepted.
        struct Selected {
            Json doc;
            std::int64_t version = 0;
        };
        std::vector<Selected> selected;
        const bool flagged = IsarDatabaseService::isFlaggedCollection(c);
        auto& acknowledged = pushedStamps_[c];
    const std::int64_t pushTimeUs = pushTime.microsecondsSinceEpoch();
        // The copies and the pending events are read in one snapshot: a stock
        // figure then holds exactly the increments read with it, and a sale
        // committing meanwhile is neither counted in the copy nor taken off it.
        std::vector<SyncEvent> pendingEvents;
        s.isar().readTxn([&] {
            if (flagged) {
                for (auto& p : s.getPendingDocuments(c)) selected.push_back({std::move(p.document), p.version});
            } else {
                // By when this machine stored the change, not by a record date that
                // may come from a client machine with a slow clock; the overlap
                // takes in writes that committed while the previous push ran. A
                // site's first push takes every row written here (a full push
                // also the rows last written by a pull).
                // A cursor ahead of the clock (the machine's clock set back since)
                // counts from now: what was written meanwhile is stamped earlier.
                const DateTime since =
                    cursor != pushCursors_.end()
                        ? (cursor->second.isAfter(pushTime) ? pushTime : cursor->second)
                              .subtract(std::chrono::milliseconds(kPullOverlapMs))
                        : DateTime::fromMicrosecondsSinceEpoch(fullPush_ ? 0 : 1, true);
                const std::int64_t forgetBeforeUs = since.microsecondsSinceEpoch();
                // An entry acknowledged before the selection's start cannot be read again.
                std::erase_if(acknowledged, [&](const auto& kv) { return kv.second.second < forgetBeforeUs; });
                for (auto& d : s.getDocumentsChangedSince(c, since)) {
                    // A copy the server already acknowledged at this stamp: the
                    // overlap reads it again, it does not go again.
                    const auto stamp = stampField(d, "_modifiedAt");
                    if (stamp)
                        if (auto it = acknowledged.find(pushIdText(d)); it != acknowledged.end() && it->second.first == *stamp)
                            continue;
                    selected.push_back({std::move(d), 0});
                }
            }
            pendingEvents = s.getPendingSyncEvents();
        });
        std::map<std::string, std::vector<std::string>> deleteEvents;  // id -> event ids
        std::map<std::string, std::int64_t> deletedAt;                 // id -> calibrated time of the deletion
        const std::int64_t offsetUs = offsetUs_.load();
        for (const auto& e : pendingEvents)
            if (e.collection == c && e.operation == SyncEvent::kDelete) {
                deleteEvents[e.documentId].push_back(e.eventId);
                auto& at = deletedAt[e.documentId];
                at = std::max(at, e.createdAt.microsecondsSinceEpoch() + offsetUs);
            }

        const CloudStockFigure* figure = cloudStockFigureOf(c);
        std::vector<PendingStockDelta> stockDeltas;
        if (figure) stockDeltas = pendingStockDeltas(pendingEvents, *figure);
        const auto unsentDeltas = pendingStockDeltaSums(stockDeltas);

        if (selected.empty() && deleteEvents.empty() && stockDeltas.empty()) {
            pushCursors_[c] = pushTime;
            return;
        }
        log("Début push " + c + " (Heure Mongo: " + pushTime.toIso8601String() + ")");

        const std::string site = deviceId().value_or("");
        const std::int64_t ts = nowMongo().millisecondsSinceEpoch();
        std::vector<CloudUpdateOne> ops;
        struct Origin {
            std::optional<std::size_t> selected;
            std::vector<std::string> events;
            std::string id;
            std::optional<std::int64_t> stamp;
        };
        std::vector<Origin> origins;
        for (std::size_t i = 0; i < selected.size(); ++i) {
            const Json& doc = selected[i].doc;
            const std::string id = pushIdText(doc);
            if (id.empty()) continue;
            const auto stamp = stampField(doc, "_modifiedAt");
            Origin origin{i, {}, id, stamp};
            if (doc.value("_deleted", false)) {
                if (auto it = deleteEvents.find(id); it != deleteEvents.end()) {
                    origin.events = std::move(it->second);
                    deleteEvents.erase(it);
                }
                ops.push_back(deletionMarkUpdate(id, stamp, ts, site));
            } else {
                // Moved into the update, not copied: a push holds every
                // selected document at once.
                ops.push_back(documentUpdate(std::move(selected[i].doc), id, stamp, ts, site));
                if (figure) {
                    const auto unsent = unsentDeltas.find(id);
                    pushStockFigureOnInsertOnly(ops.back(), *figure, unsent == unsentDeltas.end() ? 0.0 : unsent->second);
                }
            }
            origins.push_back(std::move(origin));
        }
        for (auto& [id, events] : deleteEvents) {
            auto stamp = pendingDeleteStamp(c, id);
            if (!stamp) stamp = deletedAt[id];
            ops.push_back(deletionMarkUpdate(id, stamp, ts, site));
            origins.push_back({std::nullopt, std::move(events), id, stamp});
        }

        std::vector<IsarDatabaseService::PushedDocument> accepted;
        std::vector<std::string> acceptedEvents;
        std::set<std::string> acceptedMarks;
        std::vector<std::string> outdated;  // the server holds a newer copy
        std::set<std::string> outdatedSet;
        // Date-selected copies the server settled: accepted, or refused for a newer one.
        std::vector<IsarDatabaseService::SettledDocument> settled;
        bool refused = false;
        std::optional<std::string> failure;
        const std::size_t sent = ops.size();
        for (std::size_t from = 0; from < ops.size() && !failure; from += kBulkSize) {
            const std::size_t to = std::min(ops.size(), from + kBulkSize);
            // Each operation is sent once: moved, not copied, into its slice.
            std::vector<CloudUpdateOne> slice(std::make_move_iterator(ops.begin() + static_cast<std::ptrdiff_t>(from)),
                                              std::make_move_iterator(ops.begin() + static_cast<std::ptrdiff_t>(to)));
            CloudBulkResult result;
            try {
                result = store_->bulkUpdate(c, slice);
            } catch (const std::exception& e) {
                failure = e.what();
                break;
            }
            std::set<std::size_t> failed;
            std::string messages;
            for (const auto& f : result.failures) {
                failed.insert(f.index);
                if (f.code == CloudBulkResult::kDuplicateKey && from + f.index < origins.size()) {
                    // Not an error: the condition on the stamp found a newer
                    // copy there. That copy is fetched, never overwritten.
                    const Origin& o = origins[from + f.index];
                    if (outdatedSet.insert(o.id).second) outdated.push_back(o.id);
                    if (!flagged && o.selected && o.stamp) settled.push_back({o.id, *o.stamp});
                    continue;
                }
                messages += (messages.empty() ? "" : " | ") + f.message;
                refused = true;
            }
            if (!messages.empty()) log("❌ bulkWrite " + c + ": " + messages, SyncLogType::error);
            for (std::size_t k = from; k < to; ++k) {
                if (failed.contains(k - from)) continue;
                const Origin& o = origins[k];
                if (flagged && o.selected) accepted.push_back({o.id, selected[*o.selected].version});
                if (!o.events.empty()) acceptedMarks.insert(o.id);
                acceptedEvents.insert(acceptedEvents.end(), o.events.begin(), o.events.end());
                if (!flagged && o.selected && o.stamp) {
                    acknowledged[o.id] = {*o.stamp, pushTimeUs};
                    settled.push_back({o.id, *o.stamp});
                }
                // The server holds this site's copy now.
                if (auto sites = pulledSites_.find(c); sites != pulledSites_.end()) sites->second.erase(o.id);
            }
        }
        // Only what the server accepted, at the version that was read: a
        // refused or re-edited row stays pending and goes again.
        // The bookkeeping goes in short write transactions too: a push of
        // many documents must not hold the till's writes up either.
        pushInSlices(s, accepted, [&](const auto& part) { s.clearSyncFlags(c, part); }, sliceNow_);
        pushInSlices(s, acceptedEvents, [&](const auto& part) { s.markSyncEventsSynced(part); }, sliceNow_);
        // An acknowledged mark settles the deletion: the pull no longer needs
        // to be shielded from older copies (the server keeps the mark).
        forgetPendingDeletes(c, acceptedMarks);
        if (!outdated.empty()) adoptServerCopies(c, outdated);
        // A settled copy goes once: a row whose change stamp runs ahead of the
        // calibrated clock (written before a calibration moved it back), or
        // whose newer server copy was not taken, is no longer selected by its
        // date. A copy adopted from the server is already no change of ours.
        pushInSlices(s, settled, [&](const auto& part) { s.markDocumentsSettled(c, part); }, sliceNow_);
        if (failure) throw std::runtime_error(*failure);
        // The increments after the records, so that a record new in the
        // cloud is there to take them.
        if (figure && !stockDeltas.empty()) {
            std::string errors;
            const auto pushed = pushStockDeltas(*store_, c, *figure, stockDeltas, ts, kBulkSize, errors);
            if (!errors.empty()) log("❌ bulkWrite " + c + " (incréments): " + errors, SyncLogType::error);
            pushInSlices(s, pushed.taken, [&](const auto& part) { s.markSyncEventsSynced(part); }, sliceNow_);
            // An increment the cloud had taken in already (its answer lost)
            // changed no stamp there: the figures read back set ours now.
            holdCloudStockFigures(s, *figure, pushed.cloudCopies);
            log("↑ push " + c + ": " + std::to_string(pushed.taken.size()) + " incrément(s) de stock",
                SyncLogType::push);
        }
        log("↑ push " + c + ": " + std::to_string(sent - outdated.size()) + " docs" +
                (outdated.empty() ? "" : " (" + std::to_string(outdated.size()) + " plus récents sur le serveur)"),
            SyncLogType::push);
        // A refused operation keeps the cursor, so that its document goes again.
        if (!refused) savePushCursor(c, pushTime);
        onMain([this, c, pushTime] {
            auto activity = watcherActivityNotifier.value();
            activity[c] = pushTime;
            watcherActivityNotifier.set(std::move(activity));
        });
    } catch (const std::exception& e) {
        log("Erreur push " + c + ": " + e.what(), SyncLogType::error);
    }
}

// --- the updates ----------------------------------------------------------------

Json MongoSyncService::olderCopyFilter(const std::string& id, std::optional<std::int64_t> stamp, const std::string& site) {
    // The last writer wins by the modification stamp; equal stamps go to the
    // greater site identifier, so every site settles on the same copy. An
    // upsert whose condition fails meets the unique index on "id" and is
    // refused (11000): the newer copy there is kept.
    if (!stamp) return Json{{"id", id}, {"_modifiedAt", Json{{"$exists", false}}}};
    return Json{{"id", id},
                {"$or", Json::array({Json{{"_modifiedAt", Json{{"$lt", *stamp}}}},
                                     Json{{"_modifiedAt", *stamp}, {"_site", Json{{"$lte", site}}}},
                                     Json{{"_modifiedAt", Json{{"$exists", false}}}}})}};
}

namespace {

// What cleanForMongo then mapToObject make of a document, done in place on
// a document the push no longer needs: "_id" keys dropped at every depth,
// then null members and null list items dropped under maps.
void pushStripIds(Json& v) {
    if (v.is_object()) {
        v.erase("_id");
        for (auto& [key, member] : v.items()) pushStripIds(member);
    } else if (v.is_array()) {
        for (auto& e : v) pushStripIds(e);
    }
}

void pushDropNulls(Json& object) {
    for (auto it = object.begin(); it != object.end();) {
        if (it.value().is_null()) {
            it = object.erase(it);
            continue;
        }
        if (it.value().is_object()) {
            pushDropNulls(it.value());
        } else if (it.value().is_array()) {
            Json& list = it.value();
            for (auto e = list.begin(); e != list.end();) {
                if (e->is_null()) {
                    e = list.erase(e);
                    continue;
                }
                if (e->is_object()) pushDropNulls(*e);
                ++e;
            }
        }
        ++it;
    }
}

}  // namespace

CloudUpdateOne MongoSyncService::documentUpdate(Json&& doc, const std::string& id, std::optional<std::int64_t> stamp,
                                                std::int64_t ts, const std::string& site) {
    if (!doc.is_object()) doc = Json::object();
    pushStripIds(doc);
    doc["id"] = id;
    doc["_ts"] = ts;
    doc["_site"] = site;
    Json unset = Json{{"_deleted", ""}};
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.value().is_null()) unset[it.key()] = "";
    pushDropNulls(doc);
    Json update = Json::object();
    update["$set"] = std::move(doc);
    update["$unset"] = std::move(unset);
    return {olderCopyFilter(id, stamp, site), std::move(update), true};
}

CloudUpdateOne MongoSyncService::documentUpdate(const Json& doc, const std::string& id,
                                                std::optional<std::int64_t> stamp, std::int64_t ts,
                                                const std::string& site) {
    return documentUpdate(Json(doc), id, stamp, ts, site);
}

CloudUpdateOne MongoSyncService::deletionMarkUpdate(const std::string& id, std::optional<std::int64_t> stamp,
                                                    std::int64_t ts, const std::string& site) {
    // "_ts" is when the server got the mark (the pulls' cursor); "_modifiedAt"
    // when the record was deleted, which is what copies are compared with.
    Json set{{"_deleted", true}, {"_ts", ts}, {"id", id}, {"_site", site}};
    if (stamp) set["_modifiedAt"] = *stamp;
    return {olderCopyFilter(id, stamp, site), Json{{"$set", std::move(set)}}, true};
}

}  // namespace tavrin
