/*
 * Turns rows of the local database into JSON documents for a cloud copy and tracks which of them
 * still have to be pushed. Callers go through the IsarSyncDocumentsOperations methods, which check
 * that a database is open, look the name up in a registry built on first use, and pass the work to
 * the SyncCollection found there. One template serves the collections with a row model of their
 * own; settings and restaurant tables have classes that read shared settings rows. Flagged
 * collections are read with getPendingDocuments and acknowledged with clearSyncFlags, matched by
 * version; the others are selected by change stamp and acknowledged with markDocumentsSettled,
 * matched by modification stamp.
 */
#include "core/database/isar_database_service_sync_documents.h"
#include "core/database/sync_blank_documents.h"
#include "core/database/sync_document_kinds.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <map>
#include <set>
#include <memory>
#include <type_traits>

#include "core/database/isar_database_service_family.h"
#include "core/database/isar_models/audit/audit_log_isar.h"
#include "core/database/isar_models/catalogue/article_groupe_prix_isar.h"
#include "core/database/isar_models/catalogue/article_isar.h"
#include "core/database/isar_models/catalogue/article_variante_isar.h"
#include "core/database/isar_models/catalogue/categorie_isar.h"
#include "core/database/isar_models/catalogue/famille_isar.h"
#include "core/database/isar_models/catalogue/formule_isar.h"
#include "core/database/isar_models/catalogue/groupe_prix_isar.h"
#include "core/database/isar_models/catalogue/promotion_isar.h"
#include "core/database/isar_models/catalogue/variante_isar.h"
#include "core/database/isar_models/clients/champ_personnalise_isar.h"
#include "core/database/isar_models/clients/client_isar.h"
#include "core/database/isar_models/clients/contact_isar.h"
#include "core/database/isar_models/clients/groupe_client_isar.h"
#include "core/database/isar_models/clients/mouvement_compte_client_isar.h"
#include "core/database/isar_models/clients/regle_couverture_isar.h"
#include "core/database/isar_models/clients/tiers_payant_isar.h"
#include "core/database/isar_models/commentaires/commentaire_isar.h"
#include "core/database/isar_models/comptabilite/compte_isar.h"
#include "core/database/isar_models/comptabilite/ecriture_isar.h"
#include "core/database/isar_models/comptabilite/exercice_comptable_isar.h"
#include "core/database/isar_models/comptabilite/journal_isar.h"
#include "core/database/isar_models/conversation/chat_message_isar.h"
#include "core/database/isar_models/conversation/conversation_chat_isar.h"
#include "core/database/isar_models/crm/activite_isar.h"
#include "core/database/isar_models/crm/lead_isar.h"
#include "core/database/isar_models/crm/prospect_isar.h"
#include "core/database/isar_models/crm/ticket_isar.h"
#include "core/database/isar_models/devis/devis_isar.h"
#include "core/database/isar_models/expression_besoin/expression_besoin_isar.h"
#include "core/database/isar_models/facturation/avoir_isar.h"
#include "core/database/isar_models/facturation/condition_paiement_isar.h"
#include "core/database/isar_models/facturation/devis_facturation_isar.h"
#include "core/database/isar_models/facturation/echeance_isar.h"
#include "core/database/isar_models/facturation/facture_isar.h"
#include "core/database/isar_models/facturation/reglement_isar.h"
#include "core/database/isar_models/facturation/taxe_isar.h"
#include "core/database/isar_models/fournisseurs/categorie_fournisseur_isar.h"
#include "core/database/isar_models/fournisseurs/fournisseur_isar.h"
#include "core/database/isar_models/messagerie/campagne_isar.h"
#include "core/database/isar_models/messagerie/message_isar.h"
#include "core/database/isar_models/notifications/notification_isar.h"
#include "core/database/isar_models/parametres/parametres_isar.h"
#include "core/database/isar_models/personnel/competence_isar.h"
#include "core/database/isar_models/personnel/conge_isar.h"
#include "core/database/isar_models/personnel/department_isar.h"
#include "core/database/isar_models/personnel/fiche_paie_isar.h"
#include "core/database/isar_models/personnel/personnel_competence_isar.h"
#include "core/database/isar_models/personnel/personnel_isar.h"
#include "core/database/isar_models/personnel/poste_isar.h"
#include "core/database/isar_models/pointage/pointage_isar.h"
#include "core/database/isar_models/stocks/article_entrepot_isar.h"
#include "core/database/isar_models/stocks/bon_stock_isar.h"
#include "core/database/isar_models/stocks/emplacement_isar.h"
#include "core/database/isar_models/stocks/entrepot_isar.h"
#include "core/database/isar_models/stocks/mouvement_stock_isar.h"
#include "core/database/isar_models/stocks/stock_emplacement_isar.h"
#include "core/database/isar_models/tpe/tpe_transaction_isar.h"
#include "core/database/isar_models/tresorerie/compte_tresorerie_isar.h"
#include "core/database/isar_models/tresorerie/operation_tresorerie_isar.h"
#include "core/database/isar_models/users/permission_group_isar.h"
#include "core/database/isar_models/users/user_isar.h"
#include "core/database/isar_models/ventes/commande_isar.h"
#include "core/database/isar_models/ventes/session_caisse_isar.h"
#include "core/database/isar_models/ventes/vente_isar.h"
#include "features/clients/models/table_salle.h"
#include "platform/log.h"

namespace tavrin {

namespace {

// Which date of a row tells when it last changed, for rows without a stamp.
enum class SyncUpdateField {
    none,                    // no local date
    updatedAt,               // the row's updatedAt (none when the row keeps it optional and empty)
    updatedAtElseCreatedAt,  // updatedAt, or createdAt when never updated
    createdAt,
};

using Stamps = IsarDatabaseService::RowStamps;
// Rows read per query in exportAll; a page with fewer rows than this is taken as the last one.
constexpr std::int64_t kSyncPageSize = 2000;

// Accepts a text only when the whole of it is one integer that fits 64 bits: "42" and "-7" parse,
// while "", "42a", " 42", "+42" and an overflowing number give nothing.
std::optional<std::int64_t> syncParseInteger(std::string_view text) {
    std::int64_t v = 0;
    // not typed: a sequence number of the sync protocol
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops at the first character it can't use without reporting an error, so the end
    // pointer must be compared as well: for "42a" it stops after "42" and the text is refused.
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

// Stamps are counted in microseconds since the epoch; callers get the same instant as a local
// time.
DateTime syncStampTime(std::int64_t us) { return DateTime::fromMicrosecondsSinceEpoch(us, true).toLocal(); }

// The value goes out as the raw microsecond number, not as a date text. A row without a
// modification stamp gets no such key, so a reader of the document must allow for its absence.
void syncAddModifiedAt(Json& doc, const std::optional<Stamps>& stamps) {
    if (stamps && stamps->modifiedAt) doc["_modifiedAt"] = *stamps->modifiedAt;
}

// One mirrored collection, behind its name.
class SyncCollection {
public:
    // The registry owns its collections through pointers to this base class, so destroying them
    // needs a virtual destructor.
    virtual ~SyncCollection() = default;
    // When false, syncSingleReader refuses the collection and reads by identifier give nothing;
    // the list exports still work.
    virtual bool knowsSingleRead() const = 0;
    virtual bool integerIds() const { return false; }
    virtual bool knowsUpdateTime() const = 0;
    // The export methods append to the list and leave what it already holds in place.
    virtual void exportAll(IsarDatabaseService& s, std::vector<Json>& out) = 0;
    // Expects an instant after the epoch from getDocumentsChangedSince, which sends zero and
    // earlier instants to exportAll instead.
    virtual void exportChangedSince(IsarDatabaseService& s, std::int64_t sinceUs, std::vector<Json>& out) = 0;
    virtual std::optional<Json> single(IsarDatabaseService& s, const std::string& id) = 0;
    // The document as the screens see it: none for a row marked deleted.
    virtual std::optional<Json> singleLive(IsarDatabaseService& s, const std::string& id) { return single(s, id); }
    virtual std::optional<DateTime> updatedAt(IsarDatabaseService& s, const std::string& id) = 0;
    // These three defaults suit collections whose rows have no push flags: nothing is pending and
    // an acknowledgement has no effect.
    virtual std::vector<IsarSyncDocumentsOperations::PendingDocument> pending(IsarDatabaseService&) { return {}; }
    virtual void clearFlags(IsarDatabaseService&, const std::vector<IsarSyncDocumentsOperations::PushedDocument>&) {}
    virtual bool hasPending(IsarDatabaseService&, const std::string&) { return false; }
    virtual void removeFromSync(IsarDatabaseService& s, const std::string& id) = 0;
    // The storage key of the row that holds a document, for its stamps.
    virtual std::optional<std::int64_t> rowKeyOf(IsarDatabaseService& s, const std::string& id) = 0;
    // Together with rowKeyOf this identifies a line of the stamp table, which is keyed by table
    // name and storage key.
    virtual const store::SchemaBase& rowSchema() const = 0;
    // The document of a row as its model makes it unfilled; none when the
    // collection has no row model of its own.
    virtual std::optional<Json> blankDocument() const { return std::nullopt; }
};

// The row's change stamp goes, so that the date selection no longer takes
// it; only while its modification stamp is still the one settled.
void syncClearChangeStamp(IsarDatabaseService& s, const store::SchemaBase& schema, std::int64_t key,
                          std::int64_t modifiedAt) {
    s.isar().withWriteConnection([&](SqliteConnection& c) {
        // The comparison with modifiedAt guards against an edit made during the push: if the
        // document was settled with stamp 1000 and the row was since saved with stamp 1500, no
        // line matches and changedAt stays, so the newer content is selected next time.
        c.execute("UPDATE \"_row_stamps\" SET \"changedAt\" = NULL "
                  "WHERE \"tbl\" = ? AND \"key\" = ? AND \"modifiedAt\" = ?",
                  {schema.name(), key, modifiedAt});
    });
}

// Decided at compile time from the type of the row's businessId, so that the lookup in find() and
// the answer of integerIds() can't disagree.
template <class Row>
constexpr bool kSyncIntegerId = std::is_integral_v<std::remove_cvref_t<decltype(std::declval<Row>().businessId)>>;

template <class Row>
class RowSyncCollection final : public SyncCollection {
public:
    using Writer = Json (*)(const Row&);
    RowSyncCollection(std::string_view name, bool singleRead, SyncUpdateField update, bool flagged,
                      Writer writer = nullptr)
        : name_(name), singleRead_(singleRead), update_(update), flagged_(flagged), writer_(writer) {}

    bool knowsSingleRead() const override { return singleRead_; }
    bool integerIds() const override { return kSyncIntegerId<Row>; }
    bool knowsUpdateTime() const override { return true; }

    void exportAll(IsarDatabaseService& s, std::vector<Json>& out) override {
        auto& db = s.isar();
        // One read transaction spans the pages and their stamps, so rows and stamps are read under
        // the same transaction.
        db.readTxn([&] {
            // Page by storage key so that a large collection is never held
            // twice, as rows and as documents.
            std::int64_t from = std::numeric_limits<std::int64_t>::min() + 1;
            // Two exits: 4500 rows come as pages of 2000, 2000 and 500, and the short page ends
            // the loop; exactly 4000 rows need a third query, which comes back empty.
            for (;;) {
                auto rows = db.collection<Row>()
                                .query()
                                .where(store::Filter::keyBetween(from, std::numeric_limits<std::int64_t>::max()))
                                .limit(kSyncPageSize)
                                .findAll();
                if (rows.empty()) break;
                // Fetches the stamps of the page in one call rather than one per row. The first
                // and last row are taken as the bounds of the key range, and the last one also
                // sets where the next page starts, so this relies on rows arriving in key order.
                auto stamps = s.rowStampsBetween(Row::schema(), rows.front().id, rows.back().id);
                for (const auto& row : rows) appendDocument(row, find(stamps, row.id), out);
                if (static_cast<std::int64_t>(rows.size()) < kSyncPageSize) break;
                // Starting one past the last key keeps that row from being exported twice.
                from = rows.back().id + 1;
            }
        });
    }

    void exportChangedSince(IsarDatabaseService& s, std::int64_t sinceUs, std::vector<Json>& out) override {
        auto& db = s.isar();
        db.readTxn([&] {
            auto col = db.collection<Row>();
            // Works from the stamps to the rows, so unchanged rows are not loaded. A stamp whose
            // row can no longer be found adds no document.
            for (const auto& [key, stamps] : s.rowStampsChangedSince(Row::schema(), sinceUs)) {
                if (auto row = col.get(key)) appendDocument(*row, stamps, out);
            }
        });
    }

    // Unlike singleLive, this also returns a row that is marked for deletion but still stored.
    std::optional<Json> single(IsarDatabaseService& s, const std::string& id) override { return read(s, id, false); }
    std::optional<Json> singleLive(IsarDatabaseService& s, const std::string& id) override {
        return read(s, id, true);
    }

    // The modification stamp takes precedence over the date kept in the model; that date, chosen
    // by update_, serves rows without a stamp. Nothing comes back when the row is missing or
    // neither date exists.
    std::optional<DateTime> updatedAt(IsarDatabaseService& s, const std::string& id) override {
        auto& db = s.isar();
        return db.readTxn([&]() -> std::optional<DateTime> {
            auto row = find(db, id);
            if (!row) return std::nullopt;
            if (auto stamps = s.rowStamps(Row::schema(), row->id); stamps && stamps->modifiedAt)
                return syncStampTime(*stamps->modifiedAt);
            return recordDate(*row);
        });
    }

    // Collects rows that wait to be pushed, each with the version it has now. The caller hands
    // that version back through clearFlags, which uses it to notice edits made in the meantime.
    std::vector<IsarSyncDocumentsOperations::PendingDocument> pending(IsarDatabaseService& s) override {
        std::vector<IsarSyncDocumentsOperations::PendingDocument> out;
        // A model lacking either flag compiles to an empty result. A model that has both must also
        // be registered as flagged.
        if constexpr (requires(Row r) { r.syncPending; r.deletePending; }) {
            if (!flagged_) return out;
            auto& db = s.isar();
            db.readTxn([&] {
                // Rows to be deleted stay in the table until the push is accepted, which is why
                // they can still be found and written out here.
                auto rows = db.collection<Row>()
                                .query()
                                .where(store::Filter::equalTo("syncPending", true) ||
                                       store::Filter::equalTo("deletePending", true))
                                .findAll();
                if (rows.empty()) return;
                // The range may take in stamps of rows that aren't pending: for pending keys 5 and
                // 90 it covers 5 to 90, and the lookup by key below picks out the right ones.
                auto stamps = s.rowStampsBetween(Row::schema(), rows.front().id, rows.back().id);
                for (const auto& row : rows) {
                    auto st = find(stamps, row.id);
                    // The try block sits inside the loop so that one unreadable row is logged and
                    // passed over while the rest still go out. That row keeps its flags.
                    // Exceptions other than JsonReadError leave the method.
                    try {
                        Json doc = write(row);
                        // A deletion travels as the full document plus this mark.
                        if (row.deletePending) doc["_deleted"] = true;
                        syncAddModifiedAt(doc, st);
                        // A row without a version is reported as 0; clearFlags uses the same
                        // fallback, so such a row can still be acknowledged.
                        out.push_back({std::move(doc), st && st->version ? *st->version : 0});
                    } catch (const JsonReadError& e) {
                        skipped(row, e);
                    }
                }
            });
        }
        return out;
    }

    // Settles pushed rows: a row waiting for deletion is now removed for good, and one waiting for
    // an update loses its flag. Identifiers that match no row are skipped.
    void clearFlags(IsarDatabaseService& s,
                    const std::vector<IsarSyncDocumentsOperations::PushedDocument>& accepted) override {
        if constexpr (requires(Row r) { r.syncPending; r.deletePending; }) {
            if (!flagged_ || accepted.empty()) return;
            auto& db = s.isar();
            // The version check and the write share one write transaction, so the row acted on is
            // the one that was checked.
            db.writeTxn([&] {
                auto col = db.collection<Row>();
                for (const auto& ack : accepted) {
                    auto row = find(db, ack.id);
                    if (!row) continue;
                    auto st = s.rowStamps(Row::schema(), row->id);
                    const std::int64_t version = st && st->version ? *st->version : 0;
                    // For example, a row pushed at version 3 and edited to version 4 before the
                    // answer came is left alone, and the next call to pending() offers it again.
                    if (version != ack.version) continue;  // changed after it was pushed: stays pending
                    // Tested before syncPending so that a row with both flags is deleted rather
                    // than kept as an updated one.
                    if (row->deletePending) {
                        col.deleteByKey(row->id);
                    } else if (row->syncPending) {
                        row->syncPending = false;
                        col.put(*row);
                        // Has to follow put(), since it overwrites the stamps as they stand after
                        // that write. The values come from st, read before the row was saved.
                        if (st) restoreStamps(s, row->id, *st);
                    }
                }
            });
        }
    }

    // Looks at the flags alone, without comparing versions; a row that doesn't exist counts as
    // having nothing pending.
    bool hasPending(IsarDatabaseService& s, const std::string& id) override {
        if constexpr (requires(Row r) { r.syncPending; r.deletePending; }) {
            if (!flagged_) return false;
            auto row = find(s.isar(), id);
            return row && (row->syncPending || row->deletePending);
        }
        return false;
    }

    std::optional<std::int64_t> rowKeyOf(IsarDatabaseService& s, const std::string& id) override {
        auto row = find(s.isar(), id);
        if (!row) return std::nullopt;
        return row->id;
    }
    const store::SchemaBase& rowSchema() const override { return Row::schema(); }

    void removeFromSync(IsarDatabaseService& s, const std::string& id) override {
        auto& db = s.isar();
        // Marks writes as coming from the cloud while the object lives, so it is created before
        // the transaction and outlasts it.
        IsarDatabaseService::OriginScope pull(s, WriteOrigin::cloudPull);
        db.writeTxn([&] {
            // Deletes the row outright, whatever its push flags say; an identifier that matches no
            // row is not an error.
            if (auto row = find(db, id)) db.collection<Row>().deleteByKey(row->id);
        });
    }

private:
    std::optional<Json> read(IsarDatabaseService& s, const std::string& id, bool liveOnly) {
        auto& db = s.isar();
        return db.readTxn([&]() -> std::optional<Json> {
            auto row = find(db, id);
            if (!row) return std::nullopt;
            // Checked at compile time because many models may have no such field; for those,
            // liveOnly makes no difference.
            if constexpr (requires(Row r) { r.deletePending; })
                if (liveOnly && row->deletePending) return std::nullopt;
            // Unlike the list exports, nothing is caught here: a row that can't be read raises
            // JsonReadError to the caller instead of looking like a missing document.
            Json doc = write(*row);
            syncAddModifiedAt(doc, s.rowStamps(Row::schema(), row->id));
            return doc;
        });
    }

    // A row without a stamp line is an ordinary case and yields an empty result.
    static std::optional<Stamps> find(const std::map<std::int64_t, Stamps>& stamps, std::int64_t key) {
        auto it = stamps.find(key);
        if (it == stamps.end()) return std::nullopt;
        return it->second;
    }

    // The row of a business identifier given as text; an integer-keyed
    // collection finds nothing for a text that is not an integer.
    std::optional<Row> find(store::Store& db, const std::string& id) const {
        auto q = db.collection<Row>().query();
        if constexpr (kSyncIntegerId<Row>) {
            auto n = syncParseInteger(id);
            if (!n) return std::nullopt;
            q.where(store::Filter::equalTo("businessId", *n));
        } else {
            q.where(store::Filter::equalTo("businessId", id));
        }
        // If several rows shared a business identifier, the first one found would stand for the
        // document.
        return q.findFirst();
    }

    Json write(const Row& row) const { return writer_ ? writer_(row) : Json(row.toDomain().toJson()); }
    // Writes a default-built row. A model that throws on empty fields gives no blank document
    // instead of an error. No stamps are involved, so the result gets no "_modifiedAt" from here.
    std::optional<Json> blankDocument() const override {
        try {
            return write(Row{});
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    void appendDocument(const Row& row, const std::optional<Stamps>& stamps, std::vector<Json>& out) const {
        try {
            // The document is completed before it is appended, so a row that fails halfway adds
            // nothing to the list.
            Json doc = write(row);
            syncAddModifiedAt(doc, stamps);
            out.push_back(std::move(doc));
        } catch (const JsonReadError& e) {
            skipped(row, e);
        }
    }

    // Logs the collection and business identifier so that the row can be found; the row itself is
    // left unchanged.
    void skipped(const Row& row, const JsonReadError& e) const {
        log::warning("Document illisible ignoré dans " + std::string(name_) + " (" + family::idText(row.businessId) +
                     ") : " + e.what());
    }

    std::optional<DateTime> recordDate(const Row& row) const {
        // Gives plain and optional date fields the same type: a plain date becomes a filled
        // optional, an empty optional stays empty.
        auto optionalDate = [](const auto& v) -> std::optional<DateTime> { return v; };
        switch (update_) {
            case SyncUpdateField::none: return std::nullopt;
            case SyncUpdateField::updatedAt:
                // A model registered with a date field it doesn't have falls through to an empty
                // result instead of failing to compile.
                if constexpr (requires { row.updatedAt; }) return optionalDate(row.updatedAt);
                return std::nullopt;
            case SyncUpdateField::updatedAtElseCreatedAt:
                if constexpr (requires { row.updatedAt; row.createdAt; }) {
                    // A row created on 3 March and never updated has an empty updatedAt and yields
                    // 3 March. Where the model's updatedAt is a plain date, that date is returned
                    // and createdAt isn't reached.
                    if (auto u = optionalDate(row.updatedAt)) return u;
                    return optionalDate(row.createdAt);
                }
                return std::nullopt;
            case SyncUpdateField::createdAt:
                if constexpr (requires { row.createdAt; }) return optionalDate(row.createdAt);
                return std::nullopt;
        }
        return std::nullopt;
    }

    // Clearing a flag is bookkeeping, not a change of the record: the row
    // keeps the stamps and the version it was pushed with.
    static void restoreStamps(IsarDatabaseService& s, std::int64_t key, const Stamps& st) {
        // A missing stamp is written back as an empty value rather than 0, so that it doesn't turn
        // into a real instant or version.
        auto value = [](const std::optional<std::int64_t>& v) { return v ? SqlValue{*v} : SqlValue{}; };
        s.isar().withWriteConnection([&](SqliteConnection& c) {
            // Being an UPDATE, this changes an existing stamp line and doesn't create one.
            c.execute("UPDATE \"_row_stamps\" SET \"modifiedAt\" = ?, \"changedAt\" = ?, \"version\" = ? "
                      "WHERE \"tbl\" = ? AND \"key\" = ?",
                      {value(st.modifiedAt), value(st.changedAt), value(st.version), Row::schema().name(), key});
        });
    }

    // A view, not a copy: the text must outlive the object. The registry passes string literals,
    // which do.
    std::string_view name_;
    bool singleRead_;
    SyncUpdateField update_;
    // Has to agree with the list in isFlaggedCollection, which is checked before this object is
    // asked about flags.
    bool flagged_;
    Writer writer_;
};

// --- collections of another shape ----------------------------------------------

std::optional<ParametresIsar> syncSettingsRow(store::Store& db, std::string_view key) {
    // Settings of different kinds share one table and are told apart by their business identifier.
    // The result is empty while no row has been stored under the key.
    return db.collection<ParametresIsar>().query().where(ParametresIsar::businessIdEqualTo(key)).findFirst();
}

// Documents kept in settings rows: they take the row's stamps.
class SettingsRowSyncCollection : public SyncCollection {
public:
    bool knowsSingleRead() const override { return true; }
    bool knowsUpdateTime() const override { return true; }
    void exportAll(IsarDatabaseService& s, std::vector<Json>& out) override { exportSince(s, std::nullopt, out); }
    void exportChangedSince(IsarDatabaseService& s, std::int64_t sinceUs, std::vector<Json>& out) override {
        exportSince(s, sinceUs, out);
    }

protected:
    // One method serves both exports: an empty instant selects everything, otherwise changedSince
    // decides.
    virtual void exportSince(IsarDatabaseService& s, std::optional<std::int64_t> sinceUs, std::vector<Json>& out) = 0;

    const store::SchemaBase& rowSchema() const override { return ParametresIsar::schema(); }

    static std::optional<Stamps> stampsOf(IsarDatabaseService& s, const ParametresIsar& row) {
        return s.rowStamps(ParametresIsar::schema(), row.id);
    }
    // No instant (or the epoch) selects everything; otherwise the row's change stamp decides.
    static bool changedSince(const std::optional<Stamps>& st, std::optional<std::int64_t> sinceUs) {
        if (!sinceUs || *sinceUs <= 0) return true;
        // The bound is inclusive: for an instant of 500, a row changed at 500 is taken and one
        // changed at 499 is not. A row without a change stamp is left out once an instant is
        // given.
        return st && st->changedAt && *st->changedAt >= *sinceUs;
    }
    // There is no fallback to a date inside the row here, so a settings row without a modification
    // stamp has no known update time.
    static std::optional<DateTime> modifiedAt(const std::optional<Stamps>& st) {
        if (st && st->modifiedAt) return syncStampTime(*st->modifiedAt);
        return std::nullopt;
    }
};

// The settings documents: the general and the module settings, each with its
// key under "id" first.
class ParametresSyncCollection final : public SettingsRowSyncCollection {
public:
    std::optional<Json> single(IsarDatabaseService& s, const std::string& id) override {
        auto& db = s.isar();
        // An identifier other than the module settings key reads the general settings; an unknown
        // identifier is not refused. rowKeyOf makes the same choice.
        const std::string_view key = id == ParametresIsar::kParametresModules ? ParametresIsar::kParametresModules
                                                                              : ParametresIsar::kParametresGeneraux;
        return db.readTxn([&]() -> std::optional<Json> {
            auto row = syncSettingsRow(db, key);
            if (!row) return std::nullopt;
            return document(*row, stampsOf(s, *row));
        });
    }
    std::optional<DateTime> updatedAt(IsarDatabaseService& s, const std::string& id) override {
        auto row = syncSettingsRow(s.isar(), id);
        if (!row) return std::nullopt;
        return modifiedAt(stampsOf(s, *row));
    }
    // Deliberately empty: a deletion that arrives for a settings document leaves the local row in
    // place.
    void removeFromSync(IsarDatabaseService&, const std::string&) override {}
    std::optional<std::int64_t> rowKeyOf(IsarDatabaseService& s, const std::string& id) override {
        auto row = syncSettingsRow(s.isar(), id == ParametresIsar::kParametresModules ? ParametresIsar::kParametresModules
                                                                                       : ParametresIsar::kParametresGeneraux);
        if (!row) return std::nullopt;
        return row->id;
    }

private:
    static Json document(const ParametresIsar& row, const std::optional<Stamps>& stamps) {
        Json doc = Json::object();
        doc["id"] = row.businessId;
        // The two rows hold different models, so the key decides which one reads the content.
        Json body = row.businessId == ParametresIsar::kParametresModules ? row.toParametresModules().toJson()
                                                                          : row.toDomain().toJson();
        // Copied after "id" has been set, which puts the settings beside the identifier at the top
        // level instead of nesting them under a key.
        for (auto it = body.begin(); it != body.end(); ++it) doc[it.key()] = it.value();
        syncAddModifiedAt(doc, stamps);
        return doc;
    }
    void exportSince(IsarDatabaseService& s, std::optional<std::int64_t> sinceUs, std::vector<Json>& out) override {
        auto& db = s.isar();
        db.readTxn([&] {
            // The table list lives in the same storage table but belongs to its own collection, so
            // it is not visited here.
            for (auto key : {ParametresIsar::kParametresGeneraux, ParametresIsar::kParametresModules}) {
                auto row = syncSettingsRow(db, key);
                if (!row) continue;
                auto stamps = stampsOf(s, *row);
                if (!changedSince(stamps, sinceUs)) continue;
                // Caught per row, so unreadable general settings don't hold back the module
                // settings.
                try {
                    out.push_back(document(*row, stamps));
                } catch (const JsonReadError& e) {
                    log::warning("Document de réglages illisible ignoré (" + row->businessId + ") : " + e.what());
                }
            }
        });
    }
};

// The restaurant tables: one list in a settings row; each table is a document.
class TablesSalleSyncCollection final : public SettingsRowSyncCollection {
public:
    std::optional<Json> single(IsarDatabaseService& s, const std::string& id) override {
        return s.isar().readTxn([&]() -> std::optional<Json> {
            // The row is read for its stamps; the tables themselves come from getTablesSalle().
            auto row = syncSettingsRow(s.isar(), ParametresIsar::kTablesSalle);
            if (!row) return std::nullopt;
            for (const auto& t : s.getTablesSalle()) {
                if (t.id != id) continue;
                Json doc = t.toJson();
                // A table has no stamp of its own and takes that of the list row, so the tables
                // all show the same modification time.
                syncAddModifiedAt(doc, stampsOf(s, *row));
                return doc;
            }
            return std::nullopt;
        });
    }
    std::optional<DateTime> updatedAt(IsarDatabaseService& s, const std::string& id) override {
        auto row = syncSettingsRow(s.isar(), ParametresIsar::kTablesSalle);
        if (!row) return std::nullopt;
        const auto tables = s.getTablesSalle();
        // The list row's stamp says nothing about a single table, so membership is checked first;
        // otherwise a table that isn't in the list would be given an update time.
        if (std::none_of(tables.begin(), tables.end(), [&](const auto& t) { return t.id == id; })) return std::nullopt;
        return modifiedAt(stampsOf(s, *row));
    }
    void removeFromSync(IsarDatabaseService& s, const std::string& id) override {
        // Covers the service's own delete below, so that the write counts as coming from the
        // cloud.
        IsarDatabaseService::OriginScope pull(s, WriteOrigin::cloudPull);
        s.deleteTableSalle(id);
    }
    // Every table is a document of the one list row.
    std::optional<std::int64_t> rowKeyOf(IsarDatabaseService& s, const std::string&) override {
        auto row = syncSettingsRow(s.isar(), ParametresIsar::kTablesSalle);
        if (!row) return std::nullopt;
        return row->id;
    }

private:
    void exportSince(IsarDatabaseService& s, std::optional<std::int64_t> sinceUs, std::vector<Json>& out) override {
        s.isar().readTxn([&] {
            auto row = syncSettingsRow(s.isar(), ParametresIsar::kTablesSalle);
            if (!row) return;
            auto stamps = stampsOf(s, *row);
            // The stamp belongs to the whole list: with 12 tables and one of them edited, 12
            // documents go out.
            if (!changedSince(stamps, sinceUs)) return;
            // Reading the list happens inside the try block, so a list that can't be parsed is
            // logged and the export carries on without it.
            try {
                for (const auto& t : s.getTablesSalle()) {
                    Json doc = t.toJson();
                    syncAddModifiedAt(doc, stamps);
                    out.push_back(std::move(doc));
                }
            } catch (const JsonReadError& e) {
                log::warning(std::string("Liste des tables illisible ignorée : ") + e.what());
            }
        });
    }
};

// Special document forms.
Json syncAuditDocument(const AuditLogIsar& row) {
    Json doc = row.toDomain().toJson();
    // Both dates are set after the model's own form has been written, so the row's ISO 8601 texts
    // replace whatever it had under these keys.
    doc["createdAt"] = row.createdAt.toIso8601String();
    doc["updatedAt"] = row.updatedAt.toIso8601String();
    return doc;
}

// The link's own form has no identifier; the cloud finds documents by "id".
Json syncPersonnelCompetenceDocument(const PersonnelCompetenceIsar& row) {
    Json doc = Json::object();
    // Taken from the row; the loop below skips an "id" in the body so that it can't replace this
    // one.
    doc["id"] = row.businessId;
    Json body = row.toDomain().toJson();
    for (auto it = body.begin(); it != body.end(); ++it)
        if (it.key() != "id") doc[it.key()] = it.value();
    return doc;
}

// Keeps the collections twice: names holds the registration order for callers that walk through
// them, byName finds one by name. add and addSpecial fill both together. A name registered twice
// would be listed twice, while byName would keep the first.
struct SyncRegistry {
    std::vector<std::string_view> names;
    // std::less<> lets find() search with a string_view without building a std::string.
    std::map<std::string, std::unique_ptr<SyncCollection>, std::less<>> byName;

    template <class Row>
    void add(std::string_view name, bool singleRead, SyncUpdateField update, bool flagged = false,
             typename RowSyncCollection<Row>::Writer writer = nullptr) {
        names.push_back(name);
        byName.emplace(std::string(name),
                       std::make_unique<RowSyncCollection<Row>>(name, singleRead, update, flagged, writer));
    }
    void addSpecial(std::string_view name, std::unique_ptr<SyncCollection> c) {
        names.push_back(name);
        byName.emplace(std::string(name), std::move(c));
    }
    // A const registry still hands out non-const collections. That works because their fields are
    // set at construction and not changed afterwards.
    SyncCollection* find(std::string_view name) const {
        auto it = byName.find(name);
        return it == byName.end() ? nullptr : it->second.get();
    }
};

// Built by the first caller and left unchanged after that. The language guarantees that concurrent
// first calls initialise a local static once.
const SyncRegistry& syncRegistry() {
    static const SyncRegistry registry = [] {
        using F = SyncUpdateField;
        SyncRegistry r;
        // After the name come whether one document can be read by identifier, which model date
        // replaces a missing stamp, and whether the rows carry push flags. A change to the last
        // value needs the same change in isFlaggedCollection.
        r.add<FamilleIsar>("familles", true, F::updatedAt, true);
        r.add<CategorieIsar>("categories", true, F::updatedAt, true);
        r.add<ArticleIsar>("articles", true, F::updatedAt, true);
        r.add<VarianteIsar>("variantes", true, F::none);
        // Registered without single reads, so getDocumentAsMap finds nothing here although the
        // list exports include these rows.
        r.add<ArticleGroupePrixIsar>("article_groupes_prix", false, F::none);
        r.add<GroupePrixIsar>("groupes_prix", true, F::none);
        r.add<ArticleVarianteIsar>("article_variantes", false, F::none);
        r.add<PromotionIsar>("promotions", true, F::none);
        r.add<FormuleIsar>("formules", true, F::none);
        r.add<VenteIsar>("ventes", true, F::updatedAtElseCreatedAt);
        r.add<CommandeIsar>("commandes", true, F::none);
        r.add<SessionCaisseIsar>("sessionsCaisse", true, F::updatedAt);
        r.add<ContactIsar>("contacts", true, F::updatedAt, true);
        r.add<ClientIsar>("clients", true, F::updatedAt, true);
        r.add<GroupeClientIsar>("groupes_clients", true, F::none);
        r.add<ChampPersonnaliseIsar>("champs_personnalises", true, F::none);
        r.add<TiersPayantIsar>("tiers_payants", true, F::updatedAt);
        r.add<RegleCouvertureIsar>("regles_couverture", true, F::updatedAt);
        r.add<MouvementCompteClientIsar>("mouvements_compte_client", true, F::none);
        // Has no row model of its own, so there is no blank document for it; the same goes for
        // "parametres".
        r.addSpecial("tables_salle", std::make_unique<TablesSalleSyncCollection>());
        r.add<FournisseurIsar>("fournisseurs", true, F::updatedAt);
        r.add<CategorieFournisseurIsar>("categories_fournisseur", true, F::none);
        r.add<CompteIsar>("comptes", true, F::none);
        r.add<EcritureIsar>("ecritures", true, F::none);
        r.add<JournalIsar>("journaux", true, F::none);
        r.add<ExerciceComptableIsar>("exercices_comptables", true, F::none);
        r.add<EntrepotIsar>("entrepots", true, F::updatedAt, true);
        r.add<EmplacementIsar>("emplacements", true, F::updatedAt, true);
        r.add<StockEmplacementIsar>("stock_emplacements", true, F::updatedAt, true);
        r.add<ArticleEntrepotIsar>("article_entrepots", true, F::updatedAt);
        r.add<MouvementStockIsar>("mouvements_stock", true, F::updatedAtElseCreatedAt);
        r.add<BonStockIsar>("bons_stock", true, F::updatedAtElseCreatedAt);
        r.add<ExpressionBesoinIsar>("expressions_besoin", true, F::none);
        r.add<FactureIsar>("factures", true, F::none);
        r.add<AvoirIsar>("avoirs", true, F::none);
        r.add<ReglementIsar>("reglements", true, F::none);
        r.add<EcheanceIsar>("echeances", true, F::none);
        r.add<ConditionPaiementIsar>("conditions_paiement", true, F::none);
        r.add<TaxeIsar>("taxes", true, F::none);
        r.add<DevisIsar>("devis", true, F::none);
        r.add<DevisFacturationIsar>("devis_facturation", true, F::none);
        r.add<CompteTresorerieIsar>("comptes_tresorerie", true, F::none);
        r.add<OperationTresorerieIsar>("operations_tresorerie", true, F::none);
        r.add<UserIsar>("users", true, F::updatedAt);
        r.add<PermissionGroupIsar>("permission_groups", true, F::updatedAt);
        r.addSpecial("parametres", std::make_unique<ParametresSyncCollection>());
        r.add<LeadIsar>("leads", true, F::none);
        r.add<TicketIsar>("tickets", true, F::none);
        r.add<ActiviteIsar>("activites", true, F::none);
        r.add<ProspectIsar>("prospects", true, F::none);
        r.add<CampagneIsar>("campagnes", true, F::none);
        r.add<MessageIsar>("messages", true, F::none);
        r.add<NotificationIsar>("notifications", true, F::none);
        r.add<ConversationChatIsar>("conversations", true, F::none);
        r.add<ChatMessageIsar>("chat_messages", true, F::none);
        r.add<PersonnelIsar>("personnels", true, F::updatedAt, true);
        r.add<PosteIsar>("postes", true, F::updatedAt, true);
        r.add<DepartmentIsar>("departments", true, F::updatedAt, true);
        r.add<CongeIsar>("conges", true, F::none);
        r.add<FichePaieIsar>("fiches_paie", true, F::none);
        r.add<CompetenceIsar>("competences", true, F::none);
        // The explicit false for the flags is there to reach the writer argument.
        r.add<PersonnelCompetenceIsar>("personnel_competences", true, F::none, false,
                                       &syncPersonnelCompetenceDocument);
        r.add<PointageIsar>("pointages", false, F::none);
        r.add<AuditLogIsar>("audit_logs", false, F::updatedAt, false, &syncAuditDocument);
        r.add<CommentaireIsar>("commentaires", true, F::updatedAtElseCreatedAt);
        r.add<TpeTransactionIsar>("tpe_transactions", true, F::createdAt);
        return r;
    }();
    return registry;
}

}  // namespace

// Needs no open database. An unknown name, a collection without a row model and a model that can't
// be written empty all give nothing.
std::optional<Json> syncBlankDocument(std::string_view collection) {
    const SyncCollection* c = syncRegistry().find(collection);
    return c ? c->blankDocument() : std::nullopt;
}

// The cast is unchecked: it holds only because this object is the base part of an
// IsarDatabaseService. Using the class on its own would be undefined behaviour.
IsarDatabaseService& IsarSyncDocumentsOperations::service() { return static_cast<IsarDatabaseService&>(*this); }

// The reference points into the static registry, so callers may keep it without copying; the order
// is that of registration.
const std::vector<std::string_view>& IsarSyncDocumentsOperations::mirroredCollectionNames() {
    return syncRegistry().names;
}

bool IsarSyncDocumentsOperations::isFlaggedCollection(std::string_view name) {
    // These names must be the ones registered with the flag set to true. A name missing here would
    // be settled by change stamp instead, and its pending rows would not be offered.
    static const std::set<std::string_view> flagged = {"articles",     "familles",           "categories",
                                                       "entrepots",    "emplacements",       "stock_emplacements",
                                                       "clients",      "contacts",           "personnels",
                                                       "postes",       "departments"};
    return flagged.count(name) > 0;
}

// An empty list can mean a closed database, an unknown name or a collection without rows; the
// caller can't tell them apart here.
std::vector<Json> IsarSyncDocumentsOperations::getAllDocumentsAsJsonList(std::string_view collectionName) {
    auto& s = service();
    std::vector<Json> out;
    if (!s.hasDatabase()) return out;
    if (auto* c = syncRegistry().find(collectionName)) c->exportAll(s, out);
    return out;
}

std::vector<Json> IsarSyncDocumentsOperations::getDocumentsChangedSince(std::string_view collectionName,
                                                                        const DateTime& since) {
    auto& s = service();
    std::vector<Json> out;
    if (!s.hasDatabase()) return out;
    auto* c = syncRegistry().find(collectionName);
    if (!c) return out;
    const std::int64_t sinceUs = since.microsecondsSinceEpoch();
    // The epoch serves as the request for everything: 0 or an earlier instant leads to the full
    // export, and 1 already leads to the selection by change stamp.
    if (sinceUs <= 0)
        c->exportAll(s, out);  // a full push: rows without a change stamp too
    else
        c->exportChangedSince(s, sinceUs, out);
    return out;
}

namespace {

// The collection that reads one document of the name, none when it cannot.
SyncCollection* syncSingleReader(std::string_view collectionName) {
    // Single reads accept this second spelling; the list exports look the name up as given and
    // know the collection as "sessionsCaisse".
    if (collectionName == "sessions_caisse") collectionName = "sessionsCaisse";
    auto* c = syncRegistry().find(collectionName);
    return c && c->knowsSingleRead() ? c : nullptr;
}

}  // namespace

bool syncReadsSingleDocument(std::string_view collectionName) { return syncSingleReader(collectionName) != nullptr; }

// Tells callers whether identifiers in the collection must be integers. Unknown names and the
// settings-based collections answer no.
bool syncNumbersDocuments(std::string_view collectionName) {
    auto* c = syncRegistry().find(collectionName);
    return c && c->integerIds();
}

std::optional<Json> IsarSyncDocumentsOperations::getDocumentAsMap(std::string_view collectionName,
                                                                  const std::string& id) {
    return readSingleDocument(collectionName, id, false);
}

// Differs from getDocumentAsMap in one respect: a row waiting to be deleted counts as absent.
std::optional<Json> IsarSyncDocumentsOperations::getLiveDocumentAsMap(std::string_view collectionName,
                                                                      const std::string& id) {
    return readSingleDocument(collectionName, id, true);
}

std::optional<Json> IsarSyncDocumentsOperations::readSingleDocument(std::string_view collectionName,
                                                                    const std::string& id, bool liveOnly) {
    auto& s = service();
    // A closed database, an unknown name and a collection without single reads all end in the same
    // empty result.
    auto* c = s.hasDatabase() ? syncSingleReader(collectionName) : nullptr;
    if (!c) return std::nullopt;
    return liveOnly ? c->singleLive(s, id) : c->single(s, id);
}

std::optional<DateTime> IsarSyncDocumentsOperations::getLocalUpdatedAt(std::string_view collectionName,
                                                                       const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return std::nullopt;
    // An alternative name for the user collection, understood here before the registry is asked.
    if (collectionName == "utilisateurs") collectionName = "users";
    auto* c = syncRegistry().find(collectionName);
    // Doesn't depend on single reads: "pointages" refuses those but can still report an update
    // time.
    if (!c || !c->knowsUpdateTime()) return std::nullopt;
    return c->updatedAt(s, id);
}

std::vector<IsarSyncDocumentsOperations::PendingDocument> IsarSyncDocumentsOperations::getPendingDocuments(
    std::string_view collectionName) {
    auto& s = service();
    // Unflagged collections give an empty list even when they have local changes; those are found
    // with getDocumentsChangedSince.
    if (!s.hasDatabase() || !isFlaggedCollection(collectionName)) return {};
    auto* c = syncRegistry().find(collectionName);
    return c ? c->pending(s) : std::vector<PendingDocument>{};
}

// Expects the versions delivered by getPendingDocuments; an entry whose version no longer matches
// leaves its row pending.
void IsarSyncDocumentsOperations::clearSyncFlags(std::string_view collectionName,
                                                 const std::vector<PushedDocument>& accepted) {
    auto& s = service();
    if (!s.hasDatabase() || accepted.empty() || !isFlaggedCollection(collectionName)) return;
    if (auto* c = syncRegistry().find(collectionName)) c->clearFlags(s, accepted);
}

void IsarSyncDocumentsOperations::markDocumentsSettled(std::string_view collectionName,
                                                       const std::vector<SettledDocument>& settled) {
    auto& s = service();
    // The reverse of the test in clearSyncFlags: flagged collections are settled by their flags
    // and version, so their change stamps are left alone here.
    if (!s.hasDatabase() || settled.empty() || isFlaggedCollection(collectionName)) return;
    auto* c = syncRegistry().find(collectionName);
    if (!c) return;
    // Bookkeeping, not a change: no change event, no watcher told.
    s.isar().writeTxn([&] {
        // One transaction covers the batch. Each entry needs the modification stamp the document
        // had when it was sent; identifiers without a row are skipped.
        for (const auto& d : settled)
            if (auto key = c->rowKeyOf(s, d.id)) syncClearChangeStamp(s, c->rowSchema(), *key, d.modifiedAt);
    });
}

// Reports on flagged collections only. For the others the answer is false even if a row has
// changed locally, so false there doesn't mean that nothing is waiting.
bool IsarSyncDocumentsOperations::hasPendingChanges(std::string_view collectionName, const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase() || !isFlaggedCollection(collectionName)) return false;
    auto* c = syncRegistry().find(collectionName);
    return c && c->hasPending(s, id);
}

void IsarSyncDocumentsOperations::deleteDocumentFromSync(std::string_view collectionName, const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return;
    // Two kinds delete in their own way: a comment is marked deleted and kept,
    // and the audit journal's delete is its own operation.
    if (collectionName == "commentaires" || collectionName == "audit_logs") {
        // Opened around both deletes, which go through the service's own methods and not through
        // removeFromSync, where the other kinds get this scope.
        IsarDatabaseService::OriginScope pull(s, WriteOrigin::cloudPull);
        if (collectionName == "commentaires")
            s.deleteCommentaire(id);
        else
            s.deleteAuditLog(id);
        // Without this return a comment would go on to removeFromSync, which deletes the row
        // instead of keeping it marked.
        return;
    }
    // An unknown name is ignored, and the settings documents accept the call without deleting
    // anything.
    if (auto* c = syncRegistry().find(collectionName)) c->removeFromSync(s, id);
}

}  // namespace tavrin
