// The push of local changes: the flagged rows of the flagged collections, the
// rows changed since the push cursor of the others, and a deletion mark for
// every local deletion not yet accepted by the server.
#include <iterator>

#include "core/database/isar_database_service_native.h"
#include "core/services/mongo_sync_service.h"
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

Json pushMark(const std::string& id, std::int64_t ts) {
    return Json{{"$set", Json{{"_deleted", true}, {"_ts", ts}, {"id", id}}}};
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
    };
    return table;
}

#undef TAVRIN_PUSH_WATCH

}  // namespace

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
        log("Début push " + c + " (Heure Mongo: " + pushTime.toIso8601String() + ")");

        // What goes: the documents with the version they were read at (flagged
        // rows), and the delete events whose mark the server has not accepted.
        struct Selected {
            Json doc;
            std::int64_t version = 0;
        };
        std::vector<Selected> selected;
        const bool flagged = IsarDatabaseService::isFlaggedCollection(c);
        if (flagged) {
            for (auto& p : s.getPendingDocuments(c)) selected.push_back({std::move(p.document), p.version});
        } else {
            // By when this machine stored the change, not by a record date that
            // may come from a client machine with a slow clock; the overlap
            // takes in writes that committed while the previous push ran.
            const DateTime since =
                cursor == pushCursors_.end()
                    ? DateTime::fromMicrosecondsSinceEpoch(0, true)
                    : cursor->second.subtract(std::chrono::milliseconds(kPullOverlapMs));
            for (auto& d : s.getDocumentsChangedSince(c, since)) selected.push_back({std::move(d), 0});
        }
        std::map<std::string, std::vector<std::string>> deleteEvents;  // id -> event ids
        for (const auto& e : s.getPendingSyncEvents())
            if (e.collection == c && e.operation == SyncEvent::kDelete) deleteEvents[e.documentId].push_back(e.eventId);

        if (selected.empty() && deleteEvents.empty()) {
            pushCursors_[c] = pushTime;
            return;
        }

        const std::int64_t ts = nowMongo().millisecondsSinceEpoch();
        std::vector<CloudUpdateOne> ops;
        struct Origin {
            std::optional<std::size_t> selected;
            std::vector<std::string> events;
        };
        std::vector<Origin> origins;
        for (std::size_t i = 0; i < selected.size(); ++i) {
            const Json& doc = selected[i].doc;
            const std::string id = pushIdText(doc);
            if (id.empty()) continue;
            Origin origin{i, {}};
            if (doc.value("_deleted", false)) {
                if (auto it = deleteEvents.find(id); it != deleteEvents.end()) {
                    origin.events = std::move(it->second);
                    deleteEvents.erase(it);
                }
                ops.push_back({Json{{"id", id}}, pushMark(id, ts), true});
            } else {
                Json cleaned = cleanForMongo(doc);
                cleaned["id"] = id;
                cleaned["_ts"] = ts;
                Json unset = Json{{"_deleted", ""}};
                for (auto it = cleaned.begin(); it != cleaned.end(); ++it)
                    if (it.value().is_null()) unset[it.key()] = "";
                // Moved into the update, not copied: a push holds every selected
                // document at once.
                Json update = Json::object();
                update["$set"] = std::move(cleaned);
                update["$unset"] = std::move(unset);
                ops.push_back({Json{{"id", id}}, mapToObject(update), true});
            }
            origins.push_back(std::move(origin));
        }
        for (auto& [id, events] : deleteEvents) {
            ops.push_back({Json{{"id", id}}, pushMark(id, ts), true});
            origins.push_back({std::nullopt, std::move(events)});
        }

        std::vector<IsarDatabaseService::PushedDocument> accepted;
        std::vector<std::string> acceptedEvents;
        bool refused = false;
        std::optional<std::string> failure;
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
            if (!result.failures.empty()) {
                std::string messages;
                for (const auto& f : result.failures) {
                    failed.insert(f.index);
                    messages += (messages.empty() ? "" : " | ") + f.message;
                }
                log("❌ bulkWrite " + c + ": " + messages, SyncLogType::error);
                refused = true;
            }
            for (std::size_t k = from; k < to; ++k) {
                if (failed.contains(k - from)) continue;
                const Origin& o = origins[k];
                if (o.selected) accepted.push_back({pushIdText(selected[*o.selected].doc), selected[*o.selected].version});
                acceptedEvents.insert(acceptedEvents.end(), o.events.begin(), o.events.end());
            }
        }
        // Only what the server accepted, at the version that was read: a
        // refused or re-edited row stays pending and goes again.
        if (flagged && !accepted.empty()) s.clearSyncFlags(c, accepted);
        if (!acceptedEvents.empty()) s.markSyncEventsSynced(acceptedEvents);
        if (failure) throw std::runtime_error(*failure);
        log("↑ push " + c + ": " + std::to_string(selected.size()) + " docs", SyncLogType::push);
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

}  // namespace tavrin
