// The pull of remote changes, collection by collection, with last-writer-wins.
#include <chrono>
#include <cmath>
#include <map>
#include <set>
#include <string_view>
#include <thread>

#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/catalogue/article_isar.h"
#include "core/database/isar_models/catalogue/article_variante_isar.h"
#include "core/database/isar_models/stocks/stock_emplacement_isar.h"
#include "core/database/store/commit_check.h"
#include "core/services/mongo_sync_service.h"
#include "core/services/mongo_sync_stock_figures.h"
#include "platform/preferences.h"

namespace tavrin {

namespace {

const store::SchemaBase& stockFigureSchema(const CloudStockFigure& f) {
    const std::string_view c = f.collection;
    if (c == "articles") return ArticleIsar::schema();
    if (c == "article_variantes") return ArticleVarianteIsar::schema();
    return StockEmplacementIsar::schema();
}

}  // namespace

const CloudStockFigure* cloudStockFigureOf(const std::string& collection) {
    static const CloudStockFigure figures[] = {
        {"articles", "stockActuel"}, {"article_variantes", "stockActuel"}, {"stock_emplacements", "quantite"}};
    for (const auto& f : figures)
        if (collection == f.collection) return &f;
    return nullptr;
}

std::vector<PendingStockDelta> pendingStockDeltas(const std::vector<SyncEvent>& pendingEvents,
                                                  const CloudStockFigure& figure) {
    std::vector<PendingStockDelta> out;
    for (const auto& e : pendingEvents) {
        if (e.operation != SyncEvent::kDelta || e.collection != figure.collection) continue;
        const Json payload = Json::parse(e.payload, nullptr, false);
        if (!payload.is_object() || !payload.contains("inc") || !payload["inc"].is_object()) continue;
        const Json& inc = payload["inc"];
        if (!inc.contains(figure.field) || !inc[figure.field].is_number()) continue;
        out.push_back({e.eventId, e.documentId, inc[figure.field].get<double>()});
    }
    return out;
}

std::map<std::string, double> pendingStockDeltaSums(const std::vector<PendingStockDelta>& deltas) {
    std::map<std::string, double> sums;
    for (const auto& d : deltas) sums[d.documentId] += d.amount;
    return sums;
}

std::map<std::string, double> unsentStockDeltaSums(IsarDatabaseService& s, const CloudStockFigure& figure) {
    std::map<std::string, double> sums;
    s.isar().withReadConnection([&](SqliteConnection& c) {
        auto& st = c.prepare("SELECT \"documentId\", \"payload\" FROM " + quoteIdentifier(SyncEvent::schema().name()) +
                             " WHERE \"synced\" = 0 AND \"operation\" = ? AND \"collection\" = ?");
        st.bind(1, std::string(SyncEvent::kDelta));
        st.bind(2, std::string(figure.collection));
        while (st.step()) {
            const Json payload = Json::parse(st.columnText(1), nullptr, false);
            if (!payload.is_object() || !payload.contains("inc") || !payload["inc"].is_object()) continue;
            const Json& inc = payload["inc"];
            if (inc.contains(figure.field) && inc[figure.field].is_number())
                sums[st.columnText(0)] += inc[figure.field].get<double>();
        }
        st.reset();
    });
    return sums;
}

void holdCloudStockFigures(IsarDatabaseService& s, const CloudStockFigure& figure, const std::vector<Json>& cloudCopies) {
    s.isar().writeTxn([&] {
        const auto unsent = unsentStockDeltaSums(s, figure);
        for (const auto& doc : cloudCopies) {
            if (!doc.contains(figure.field) || !doc[figure.field].is_number()) continue;
            if (!doc.contains("id") || !doc["id"].is_string()) continue;
            const std::string id = doc["id"].get<std::string>();
            double held = doc[figure.field].get<double>();
            if (auto it = unsent.find(id); it != unsent.end()) held += it->second;
            if (auto stored = storedStockFigure(s, figure, id); stored && std::abs(*stored - held) > 1e-9)
                storeStockFigure(s, figure, id, held);
        }
    });
}

std::optional<double> storedStockFigure(IsarDatabaseService& s, const CloudStockFigure& figure,
                                        const std::string& id) {
    std::optional<double> out;
    s.isar().withReadConnection([&](SqliteConnection& c) {
        auto& st = c.prepare("SELECT " + quoteIdentifier(figure.field) + " FROM " +
                             quoteIdentifier(stockFigureSchema(figure).name()) + " WHERE \"businessId\" = ?");
        st.bind(1, id);
        if (st.step()) out = st.columnDouble(0);
        st.reset();
    });
    return out;
}

void storeStockFigure(IsarDatabaseService& s, const CloudStockFigure& figure, const std::string& id, double value) {
    store::Store& db = s.isar();
    const store::SchemaBase& schema = stockFigureSchema(figure);
    db.writeTxn([&] {
        db.withWriteStatement([&](SqliteConnection& c) {
            c.execute("UPDATE " + quoteIdentifier(schema.name()) + " SET " + quoteIdentifier(figure.field) +
                          " = ? WHERE \"businessId\" = ?",
                      {SqlValue(value), SqlValue(id)});
        });
        // The screens showing the figure read it again.
        db.noteCollectionChange(schema);
    });
}

namespace {

std::string pullIdText(const Json& doc) {
    if (!doc.contains("id")) return "";
    const Json& v = doc["id"];
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
    return "";
}

// The record's fields, without the sync's own and without null members
// (never sent).
Json pullContentOf(const Json& doc) {
    Json out = MongoSyncService::mapToObject(MongoSyncService::cleanForMongo(doc));
    for (const char* k : {"_ts", "_site", "_modifiedAt", "_deleted"}) out.erase(k);
    return out;
}

// Equal values, the members of maps in any order: the store reads a row's
// fields in its columns' order, the server keeps the order it was sent, and a
// stock figure put back in a pulled copy goes last.
bool pullValuesEqual(const Json& a, const Json& b) {
    if (a.is_object() && b.is_object()) {
        if (a.size() != b.size()) return false;
        for (auto it = a.begin(); it != a.end(); ++it) {
            const auto other = b.find(it.key());
            if (other == b.end() || !pullValuesEqual(it.value(), *other)) return false;
        }
        return true;
    }
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!pullValuesEqual(a[i], b[i])) return false;
        return true;
    }
    return a == b;
}

// The collections whose documents the books bind together: what a client, a
// payer or a supplier owes, the treasury accounts' balances, the drawers,
// and the entries that book them. Their site wrote each document with its
// entry in one transaction; a pull that applied them collection by
// collection would leave, between its commits, a deposit's movement without
// its entry or an account's balance without the entry that moved it. A round
// reads them as the others, then applies each document with the ones it is
// bound to in one transaction, after the other collections.
bool pullAvecLesLivres(std::string_view c) {
    static const std::set<std::string_view> collections = {
        "ventes",  "sessionsCaisse", "mouvements_compte_client", "ecritures",
        "factures", "reglements",    "comptes_tresorerie",       "operations_tresorerie"};
    return collections.contains(c);
}

// One document of those collections read by the round, held until its end
// (its "_id" keys dropped; its "_site" and "_ts" kept for rememberPulledSite).
struct PullDocumentDesLivres {
    std::string collection;
    Json cleaned;
    std::int64_t keepSitesFromMs;
};

struct PullDesLivres {
    std::vector<PullDocumentDesLivres> documents;
    std::map<std::string, bool> parDelta;  // read by a delta query, by collection
};

// The round running on this thread, for pullCollection to hold its books'
// documents in (a round never runs inside another on one thread).
thread_local std::pair<const MongoSyncService*, PullDesLivres*> pullDesLivresEnCours{nullptr, nullptr};

std::string pullTexte(const Json& d, const char* key) {
    if (d.is_object() && d.contains(key) && d[key].is_string()) return d[key].get<std::string>();
    return "";
}

// The documents one is written with, as "collection/id", by the links the
// books follow: itself first, then an entry's document, a deposit's
// movement and its settlement, a settlement's invoices, an operation's
// accounts and settlement, a sale's invoice and session, a closing's account.
std::vector<std::string> pullLiensDesLivres(const std::string& c, const Json& d) {
    std::vector<std::string> out;
    const auto lien = [&](std::string_view collection, const std::string& id) {
        if (!id.empty()) out.push_back(std::string(collection) + "/" + id);
    };
    const std::string id = pullIdText(d);
    lien(c, id);
    if (c == "ecritures") {
        lien("reglements", pullTexte(d, "reglementId"));
        lien("factures", pullTexte(d, "factureId"));
        lien("ventes", pullTexte(d, "venteId"));
        lien("operations_tresorerie", pullTexte(d, "operationTresorerieId"));
        // The system's entries named after what they book.
        static const std::pair<std::string_view, std::string_view> nommees[] = {
            {"ecr_ouv_", "comptes_tresorerie"}, {"ecr_fond_", "operations_tresorerie"},
            {"ecr_ferm_", "sessionsCaisse"}, {"ecr_cmv_", "ventes"}};
        for (const auto& [prefixe, collection] : nommees)
            if (id.starts_with(prefixe)) lien(collection, id.substr(prefixe.size()));
    } else if (c == "mouvements_compte_client") {
        lien("reglements", "reg_" + id);  // a deposit's settlement is named after its movement
        lien("ventes", pullTexte(d, "referenceId"));
    } else if (c == "reglements") {
        if (id.starts_with("reg_")) lien("mouvements_compte_client", id.substr(4));
        if (d.contains("affectations") && d["affectations"].is_array())
            for (const auto& a : d["affectations"]) lien("factures", pullTexte(a, "factureId"));
    } else if (c == "operations_tresorerie") {
        lien("comptes_tresorerie", pullTexte(d, "compteId"));
        lien("comptes_tresorerie", pullTexte(d, "compteDestinationId"));
        lien("reglements", pullTexte(d, "reglementId"));
        lien("factures", pullTexte(d, "factureId"));
    } else if (c == "factures") {
        if (pullTexte(d, "origine") == "vente") lien("ventes", pullTexte(d, "origineId"));
    } else if (c == "ventes") {
        lien("sessionsCaisse", pullTexte(d, "sessionCaisseId"));
    } else if (c == "sessionsCaisse") {
        lien("comptes_tresorerie", pullTexte(d, "compteVersementId"));
    }
    return out;
}

// The documents bound together, by their index, each group in the order the
// round read them; groups in the order of their first document.
std::vector<std::vector<std::size_t>> pullGroupesDesLivres(const std::vector<PullDocumentDesLivres>& documents) {
    std::map<std::string, std::size_t> noeuds;
    std::vector<std::size_t> parent;
    const auto noeud = [&](const std::string& cle) {
        const auto [it, nouveau] = noeuds.emplace(cle, parent.size());
        if (nouveau) parent.push_back(it->second);
        return it->second;
    };
    const auto racine = [&](std::size_t n) {
        while (parent[n] != n) n = parent[n] = parent[parent[n]];
        return n;
    };
    std::vector<std::size_t> noeudDe;
    for (const auto& d : documents) {
        const auto liens = pullLiensDesLivres(d.collection, d.cleaned);
        const std::size_t premier = noeud(liens.empty() ? d.collection + "/" : liens.front());
        for (std::size_t i = 1; i < liens.size(); ++i) {
            const std::size_t a = racine(premier), b = racine(noeud(liens[i]));
            if (a != b) parent[b] = a;
        }
        noeudDe.push_back(premier);
    }
    std::map<std::size_t, std::size_t> groupeDe;
    std::vector<std::vector<std::size_t>> groupes;
    for (std::size_t i = 0; i < documents.size(); ++i) {
        const auto [it, nouveau] = groupeDe.emplace(racine(noeudDe[i]), groupes.size());
        if (nouveau) groupes.emplace_back();
        groupes[it->second].push_back(i);
    }
    return groupes;
}

}  // namespace

bool MongoSyncService::sameContent(const Json& held, const Json& pulled) {
    return pullValuesEqual(pullContentOf(held), pullContentOf(pulled));
}

void MongoSyncService::loadPullCursors() {
    Preferences& prefs = preferences();
    for (auto name : IsarDatabaseService::mirroredCollectionNames()) {
        const std::string c(name);
        pullCursors_[c] = prefs.getInt(kPullCursorPrefix + c).value_or(0);
    }
    updateLastSyncNotifier();
}

void MongoSyncService::savePullCursor(const std::string& c, std::int64_t ms) {
    pullCursors_[c] = ms;
    updateLastSyncNotifier();
    unsavedPullCursors_.emplace_back(kPullCursorPrefix + c, ms);
}

void MongoSyncService::flushPullCursors() {
    if (unsavedPullCursors_.empty()) return;
    try {
        // The pulled rows were committed without a sync (a power cut may lose
        // them, and then they are pulled again): they are made durable before
        // a resume point past them is, so that none can be lost for good.
        db().isar().syncCommitted();
    } catch (const std::exception& e) {
        log("Erreur pull: " + std::string(e.what()), SyncLogType::error);
        unsavedPullCursors_.clear();  // kept in memory; saved at the next round
        return;
    }
    try {
        preferences().setInts(unsavedPullCursors_);
    } catch (const PreferencesError&) {
        // The cursors in memory hold; a restart reads a little more again.
    }
    unsavedPullCursors_.clear();
}

void MongoSyncService::updateLastSyncNotifier() {
    std::optional<std::int64_t> oldest;
    for (const auto& [c, ms] : pullCursors_)
        if (ms > 0 && (!oldest || ms < *oldest)) oldest = ms;
    if (!oldest) return;
    const DateTime t = DateTime::fromMillisecondsSinceEpoch(*oldest, true);
    onMain([this, t] { lastSyncNotifier.set(t); });
}

void MongoSyncService::pullAll() {
    if (!store_) return;
    pulling_ = true;
    setStatus(MongoSyncStatus::syncing);
    std::int64_t received = 0;
    PullDesLivres livres;
    pullDesLivresEnCours = {this, &livres};
    struct FinDuTour {
        ~FinDuTour() { pullDesLivresEnCours = {nullptr, nullptr}; }
    } finDuTour;
    for (auto name : IsarDatabaseService::mirroredCollectionNames()) {
        const std::string c(name);
        if (!connected_) break;
        if (c == "audit_logs" && !(config_ && config_->pullAuditLogs)) continue;
        try {
            pullCollection(c, received);
        } catch (const CloudStoreError& e) {
            log("Erreur pull " + c + ": " + e.what(), SyncLogType::error);
            if (isConnectionError(e)) {
                handleConnectionLost();
                break;
            }
        } catch (const std::exception& e) {
            log("Erreur pull " + c + ": " + e.what(), SyncLogType::error);
        }
    }
    pullDesLivresEnCours = {nullptr, nullptr};
    // The books' documents read, each group of them in one transaction, a
    // transaction holding whole groups up to a slice's count or time, as
    // the other collections' slices do.
    {
        auto& store = db().isar();
        const store::Store::HoldKind holdKind("pull_slice");
        const auto groupes = pullGroupesDesLivres(livres.documents);
        std::map<std::string, std::int64_t> appliques;
        std::size_t g = 0;
        while (g < groupes.size()) {
            const auto until = sliceNow_() + kPullApplySliceTime;
            try {
                const store::TransactionName nom("tirage des livres du nuage");
                store.writeTxnUnsynced([&] {
                    std::size_t pris = 0;
                    do {
                        for (const auto i : groupes[g]) {
                            const auto& d = livres.documents[i];
                            if (!applyPulled(d.collection, d.cleaned)) continue;
                            ++appliques[d.collection];
                            rememberPulledSite(d.collection, d.cleaned, d.keepSitesFromMs);
                        }
                        pris += groupes[g].size();
                        ++g;
                    } while (g < groupes.size() && pris < kPullApplyChunk && sliceNow_() < until);
                });
            } catch (const std::exception& e) {
                log("Erreur pull: " + std::string(e.what()), SyncLogType::error);
            }
            try {
                store.syncCommitted();
            } catch (const std::exception&) {
            }
            std::this_thread::yield();
        }
        for (const auto& [c, n] : appliques) {
            if (n <= 0) continue;
            log("↓ pull " + c + ": " + std::to_string(n) + " docs" + (livres.parDelta[c] ? " [delta]" : " [full]"),
                SyncLogType::pull);
            received += n;
        }
    }
    flushPullCursors();
    if (received > 0) {
        onMain([this, received] { lastPullCountNotifier.set(received); });
        log("↓ pull terminé: " + std::to_string(received) + " docs reçus");
    }
    pulling_ = false;
    if (connected_ && isMongoConnected()) setStatus(MongoSyncStatus::connected);
    std::set<std::string> deferred;
    {
        std::lock_guard lock(sharedMutex_);
        deferred.swap(deferredPushes_);
    }
    for (const auto& c : deferred) schedulePush(c);
    restoreLostDeletions();
}

void MongoSyncService::pullCollection(const std::string& c, std::int64_t& received) {
    const std::int64_t s = pullCursors_.count(c) ? pullCursors_[c] : 0;
    const std::int64_t start = nowMongo().millisecondsSinceEpoch();
    std::unique_ptr<CloudCursor> cursor;
    if (s != 0) {
        log("🔍 _fetchModifiedSince " + c + ": DELTA query _ts >= " + std::to_string(s - kPullOverlapMs) +
            " (depuis ms: " + std::to_string(s) + ")");
        cursor = store_->find(c, s - kPullOverlapMs);
    } else {
        log("🔍 _fetchModifiedSince " + c + ": FULL SCAN (première connexion)");
        cursor = store_->find(c, std::nullopt);
    }
    std::int64_t count = 0;
    std::int64_t applied = 0;
    // Only what the next pull's overlap reads again can be contested at an equal stamp.
    std::erase_if(pulledSites_[c], [&](const auto& kv) { return kv.second.second < start - kPullOverlapMs; });
    // Each batch is read from the server outside any transaction (a read may
    // wait for the network), then applied in short write transactions: a
    // till's write waits at most one of them, never for the cloud.
    // The books' documents wait for the round's end (see pullAvecLesLivres).
    PullDesLivres* livres = pullDesLivresEnCours.first == this && pullAvecLesLivres(c) ? pullDesLivresEnCours.second
                                                                                      : nullptr;
    if (livres) livres->parDelta[c] = s != 0;
    for (auto batch = cursor->nextBatch(); !batch.empty(); batch = cursor->nextBatch()) {
        count += static_cast<std::int64_t>(batch.size());
        if (livres) {
            for (const auto& raw : batch) livres->documents.push_back({c, cleanDoc(raw), start - kPullOverlapMs});
            continue;
        }
        applied += applyPulledBatch(c, batch, start - kPullOverlapMs);
    }
    log("📊 _fetchModifiedSince " + c + (s != 0 ? " delta: " : " full scan: ") + std::to_string(count) +
        " docs trouvés");
    // Copies read again by the overlap and already held change nothing: no line.
    if (applied > 0) {
        log("↓ pull " + c + ": " + std::to_string(applied) + " docs" + (s != 0 ? " [delta]" : " [full]"),
            SyncLogType::pull);
        received += applied;
    }
    savePullCursor(c, start);
}

bool MongoSyncService::pullSliceSpent() {
    if (!pullSliceUntil_ || sliceNow_() < *pullSliceUntil_) return false;
    pullSliceDeferred_ = true;
    return true;
}

bool MongoSyncService::applyPulled(const std::string& c, const Json& d) {
    if (d.value("_deleted", false)) return applyRemoteDeletion(c, d);
    const std::string id = pullIdText(d);
    if (auto it = pendingDeletes_.find(c); it != pendingDeletes_.end() && it->second.contains(id)) {
        // Deleted here, the mark not yet acknowledged: an older copy is not
        // re-created; a copy edited after the deletion wins over it.
        const auto deletedAt = pendingDeleteStamp(c, id);
        const auto remote = stampField(d, "_modifiedAt");
        if (!deletedAt || !remote || *remote <= *deletedAt) return false;
        log("↓ " + c + "/" + id + " modifié ailleurs après sa suppression ici : recréé");
        dropLostDeletion(c, id);
    }
    return applyDocument(c, d);
}

void MongoSyncService::rememberPulledSite(const std::string& c, const Json& raw, std::int64_t keepFromMs) {
    if (!raw.contains("_site") || !raw["_site"].is_string()) return;
    const auto ts = stampField(raw, "_ts");
    if (!ts || *ts < keepFromMs) return;
    pulledSites_[c][pullIdText(raw)] = {raw["_site"].get<std::string>(), *ts};
}

std::string MongoSyncService::localSiteOf(const std::string& c, const std::string& id) {
    // A copy pulled lately carries the site that wrote it; else the row is
    // taken for this site's own (a row pulled long ago is not contested by a
    // copy of equal stamp: the overlap no longer reads it).
    if (auto it = pulledSites_.find(c); it != pulledSites_.end())
        if (auto s = it->second.find(id); s != it->second.end()) return s->second.first;
    return deviceId().value_or("");
}

bool MongoSyncService::applyDocument(const std::string& c, const Json& d) {
    const std::string id = pullIdText(d);
    try {
        if (id.empty()) {
            log("⚠️ _applyDocument " + c + ": ID vide, doc ignoré");
            return false;
        }
        auto& s = db();
        // The remote version's modification stamp, else its record date.
        std::optional<DateTime> remote;
        if (auto us = stampField(d, "_modifiedAt"))
            remote = DateTime::fromMicrosecondsSinceEpoch(*us, true);
        else if (d.contains("updatedAt"))
            remote = parseDateTime(d["updatedAt"]);
        const auto local = s.getLocalUpdatedAt(c, id);
        if (!remote && local) {
            log("↓ " + c + "/" + id + " ignoré (serveur sans updatedAt, local daté)");
            return false;
        }
        // The newer stamp wins, whether or not the local row waits to be
        // pushed (a newer copy replaces the local edit and clears its flag).
        // Equal stamps go to the greater site identifier, as on the server.
        if (remote && local) {
            if (remote->isBefore(*local)) {
                log("↓ " + c + "/" + id + " ignoré (conflit LWW : local plus récent)");
                return false;
            }
            if (!remote->isAfter(*local)) {
                const std::string remoteSite = d.value("_site", std::string());
                if (!d.contains("_modifiedAt") || remoteSite <= localSiteOf(c, id)) return false;
                // The copy held here already: read again by the overlap once
                // the memory of who wrote it has gone, it changes nothing.
                if (auto held = s.getDocumentAsMap(c, id); held && sameContent(*held, d)) return false;
            }
        }
        // Its reads may have been slow: past the slice's time, the document
        // goes first in the next slice, read again there.
        if (pullSliceSpent()) return false;
        log("➕ _applyDocument " + c + "/" + id + ": APPLIQUANT...");
        std::optional<std::int64_t> stamp;
        if (remote) stamp = remote->microsecondsSinceEpoch();
        s.isar().writeTxn([&] {
            IsarDatabaseService::OriginScope origin(s, WriteOrigin::cloudPull, stamp);
            s.runWithSyncEventSuppressedForDocument(c, id, [&] { storeDocument(c, d); });
        });
        return true;
    } catch (const std::exception& e) {
        log("Erreur apply " + c + ": " + e.what(), SyncLogType::error);
        return false;
    }
}

void MongoSyncService::adoptServerCopies(const std::string& c, const std::vector<std::string>& ids) {
    std::vector<Json> copies;
    for (std::size_t from = 0; from < ids.size(); from += kBulkSize) {
        const std::vector<std::string> part(ids.begin() + static_cast<std::ptrdiff_t>(from),
                                            ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), from + kBulkSize)));
        for (auto& d : store_->findByIds(c, part)) copies.push_back(std::move(d));
    }
    log("↓ " + c + ": " + std::to_string(copies.size()) + " copie(s) plus récente(s) du serveur relue(s)");
    applyPulledBatch(c, copies, nowMongo().millisecondsSinceEpoch() - kPullOverlapMs);
    // Durable before the push moves its cursor past the rows they replaced.
    db().isar().syncCommitted();
}

std::int64_t MongoSyncService::applyPulledBatch(const std::string& c, const std::vector<Json>& docs,
                                                std::int64_t keepSitesFromMs) {
    auto& store = db().isar();
    const store::Store::HoldKind holdKind("pull_slice");
    std::int64_t applied = 0;
    std::size_t next = 0;
    // A stock figure is held as the cloud's plus this site's increments not
    // yet taken in there, whichever copy of the rest of the record wins.
    const CloudStockFigure* figure = cloudStockFigureOf(c);
    std::map<std::string, double> unsentDeltas;  // read again in each transaction
    auto apply = [&](const Json& raw) {
        if (!figure || !raw.is_object() || raw.value("_deleted", false)) return applyPulled(c, raw);
        Json copy = raw;
        copy.erase(kCloudStockDeltaIdsField);
        if (!copy.contains(figure->field) || !copy[figure->field].is_number()) return applyPulled(c, copy);
        const std::string id = pullIdText(copy);
        double held = copy[figure->field].get<double>();
        if (auto it = unsentDeltas.find(id); it != unsentDeltas.end()) held += it->second;
        copy[figure->field] = held;
        const bool taken = applyPulled(c, copy);
        if (pullSliceDeferred_) return false;
        if (auto stored = storedStockFigure(db(), *figure, id); stored && std::abs(*stored - held) > 1e-9)
            storeStockFigure(db(), *figure, id, held);
        return taken;
    };
    // Decoded before any transaction: the write lock is held for the writes.
    std::vector<Json> cleaned;
    cleaned.reserve(docs.size());
    for (const auto& raw : docs) cleaned.push_back(cleanDoc(raw));
    struct SliceTimeReset {
        MongoSyncService& self;
        ~SliceTimeReset() {
            self.pullSliceUntil_.reset();
            self.pullSliceDeferred_ = false;
        }
    } sliceTimeReset{*this};
    while (next < docs.size()) {
        // A transaction ends after a few documents or a few milliseconds,
        // whichever comes first; each document keeps a savepoint of its own
        // (in applyDocument), so that one that cannot be stored leaves the
        // others. The time is read again before each document's write, after
        // its reads: a slow document ends the slice before it writes, and
        // goes first in the next one. The first document of a slice always
        // goes, so that every slice moves on.
        const auto until = sliceNow_() + kPullApplySliceTime;
        // Without a sync of its own: a lost slice is pulled again (see
        // flushPullCursors), and the tills' commits do not queue behind the
        // pull's syncs on the disk.
        store.writeTxnUnsynced([&] {
            if (figure) unsentDeltas = unsentStockDeltaSums(db(), *figure);
            std::size_t taken = 0;
            pullSliceUntil_.reset();
            while (true) {
                pullSliceDeferred_ = false;
                const bool changed = apply(cleaned[next]);
                if (pullSliceDeferred_) break;
                // The writing site of what is now held here, for an equal stamp later.
                if (changed) {
                    ++applied;
                    rememberPulledSite(c, docs[next], keepSitesFromMs);
                }
                ++next;
                if (next >= docs.size() || ++taken >= kPullApplyChunk || sliceNow_() >= until)
                    break;
                pullSliceUntil_ = until;
            }
            pullSliceUntil_.reset();
        });
        // The slice made durable now, with the lock free: a till's sale,
        // which syncs the same log, then finds only its own pages to write,
        // not every slice committed since the last sync. A failure here is
        // met again by the sync before the resume point is saved.
        try {
            store.syncCommitted();
        } catch (const std::exception&) {
        }
        // A write waiting for the lock takes it before the next slice.
        std::this_thread::yield();
    }
    return applied;
}

}  // namespace tavrin
