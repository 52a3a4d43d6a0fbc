// The mirrored collections' documents: conversions between the local JSON
// form and the cloud's, the indexes, and how a pulled document is stored.
#include <charconv>
#include <cmath>
#include <functional>
#include <set>

#include "core/audit/audit_entry.h"
#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/tresorerie/compte_tresorerie_isar.h"
#include "core/database/isar_models/tresorerie/operation_tresorerie_isar.h"
#include "core/database/store/store.h"
#include "platform/sqlite.h"
#include "core/services/mongo_sync_service.h"
#include "features/users/models/user.h"

namespace tavrin {

namespace {

Json documentsKeysAsText(const Json& map) {
    // nlohmann maps always have text keys; kept for symmetry with the reader.
    return map;
}

// Accepts a text only when the whole of it is a decimal integer: "42" and "-7" are read, while
// "42a", " 42", "+42", "4.5" and a number too large for 64 bits give nullopt. normalizeIntFields
// relies on that refusal to leave an unreadable text as it was.
std::optional<std::int64_t> documentsInteger(std::string_view text) {
    std::int64_t v = 0;
    // not typed: a sequence number of the sync protocol
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars stops at the first character that is no digit and still reports success, so the
    // end position has to be checked too: on "42a" it stops at the a with 42 in v.
    if (ec != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

}  // namespace

// Works in turn with cleanValue, which calls back here for each nested map, so "_id" goes at every
// depth, maps inside arrays included. Nulls are kept, unlike in mapToObject. Anything but an
// object, null included, gives an empty object.
Json MongoSyncService::cleanForMongo(const Json& map) {
    Json out = Json::object();
    if (!map.is_object()) return out;
    for (auto it = map.begin(); it != map.end(); ++it) {
        if (it.key() == "_id") continue;
        out[it.key()] = cleanValue(it.value());
    }
    return out;
}

// The recursive half of cleanForMongo: {"_id": 1, "l": [{"_id": 2, "q": 3}]} becomes {"l": [{"q":
// 3}]}. Arrays keep their length and order.
Json MongoSyncService::cleanValue(const Json& value) {
    if (value.is_object()) return cleanForMongo(documentsKeysAsText(value));
    if (value.is_array()) {
        Json out = Json::array();
        for (const auto& e : value) out.push_back(cleanValue(e));
        return out;
    }
    return value;
}

// Rebuilds a map without its null entries: {"a": null, "b": [1, null, {"c": null}]} becomes {"b":
// [1, {}]}. A nested map emptied this way stays as an empty map, and "_id" keys are not touched.
Json MongoSyncService::mapToObject(const Json& map) {
    Json out = Json::object();
    for (auto it = map.begin(); it != map.end(); ++it) {
        const Json& v = it.value();
        if (v.is_null()) continue;
        if (v.is_object()) {
            out[it.key()] = mapToObject(v);
        } else if (v.is_array()) {
            Json list = Json::array();
            for (const auto& e : v) {
                // Dropping a null moves up the entries after it, so positions in the list do not
                // survive.
                if (e.is_null()) continue;
                // Only maps directly in the list are gone through; a list inside the list is
                // copied whole, nulls included.
                list.push_back(e.is_object() ? mapToObject(e) : e);
            }
            out[it.key()] = std::move(list);
        } else {
            out[it.key()] = v;
        }
    }
    return out;
}

// Unlike cleanForMongo, takes any value at the top: an array is cleaned and a scalar passes
// through, where cleanForMongo would give an empty object.
Json MongoSyncService::cleanDoc(const Json& pulled) {
    // The store hands values over already in their plain JSON form; only
    // "_id" keys are dropped, at every depth of maps.
    std::function<Json(const Json&)> fromBson = [&](const Json& v) -> Json {
        if (v.is_object()) {
            Json out = Json::object();
            for (auto it = v.begin(); it != v.end(); ++it)
                if (it.key() != "_id") out[it.key()] = fromBson(it.value());
            return out;
        }
        if (v.is_array()) {
            Json out = Json::array();
            for (const auto& e : v) out.push_back(fromBson(e));
            return out;
        }
        return v;
    };
    return fromBson(pulled);
}

// Works on a copy and on top-level fields only: 3.0 and "3" both become 3, and 3.7 is cut to 3. A
// missing field is not added; a null, a boolean or a text such as "3a" stays as it came.
// storeDocument runs this before the record is parsed.
Json MongoSyncService::normalizeIntFields(const Json& map, const std::vector<std::string>& fields) {
    Json out = map;
    for (const auto& f : fields) {
        // Tested first because operator[] would insert a null under a missing key.
        if (!out.contains(f)) continue;
        Json& v = out[f];
        if (v.is_number_float()) {
            v = static_cast<std::int64_t>(std::trunc(v.get<double>()));
        } else if (v.is_string()) {
            if (auto n = documentsInteger(v.get<std::string>())) v = *n;
        }
    }
    return out;
}

// Any JSON type but a text is read from its dumped form. Null, an empty text and a text that
// DateTime cannot read give nullopt; whatever is returned is in UTC.
std::optional<DateTime> MongoSyncService::parseDateTime(const Json& value) {
    if (value.is_null()) return std::nullopt;
    std::string text;
    if (value.is_string())
        text = value.get<std::string>();
    else
        text = value.dump();
    if (text.empty()) return std::nullopt;
    auto parsed = DateTime::tryParse(text);
    if (!parsed) return std::nullopt;
    // A text without a zone names a UTC time here, unlike the platform's reader.
    if (!parsed->isUtc()) {
        // Read again with a zone rather than converted: "2024-05-01T10:00:00" has to mean 10:00
        // UTC, where toUtc on the first reading would shift it by the machine's offset.
        parsed = DateTime::tryParse(text + "Z");
        if (!parsed) return std::nullopt;
    }
    return parsed->toUtc();
}

// Reads a whole number that may be held as an integer or as a double. A missing key, a document
// that is no object, a text and a number with a fraction all give nullopt, so the caller can tell
// an absent stamp from a stamp of 0.
std::optional<std::int64_t> MongoSyncService::stampField(const Json& doc, const char* key) {
    if (!doc.is_object() || !doc.contains(key)) return std::nullopt;
    const Json& v = doc[key];
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_float()) {
        const double d = v.get<double>();
        // The bound lies just below 2^53, under which a double holds every whole number exactly,
        // so the cast loses nothing: 1700000000000.0 passes, while 12.5, infinity and 1e16 are
        // refused.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.0e15) return static_cast<std::int64_t>(d);
    }
    return std::nullopt;
}

// Names the fields that normalizeIntFields has to turn into integers; nullptr means the collection
// has none listed. The pointer leads into a static map that is never changed, so it stays valid
// after the call.
const std::vector<std::string>* MongoSyncService::intFieldsOf(std::string_view collection) {
    static const std::map<std::string, std::vector<std::string>, std::less<>> fields = {
        {"personnels", {"id", "posteId", "departementId", "nombreEnfants", "nombreEnfantsACharge"}},
        {"postes", {"id", "departmentId"}},
        {"departments", {"id", "responsableId", "departementParentId", "couleur"}},
        {"conges", {"id", "personnelId"}},
        {"fiches_paie", {"id", "personnelId", "mois", "annee"}},
        {"competences", {"id"}},
        {"personnel_competences", {"personnelId", "competenceId", "niveau"}},
        {"pointages", {"id", "personnelId"}},
    };
    auto it = fields.find(collection);
    return it == fields.end() ? nullptr : &it->second;
}

// Called by doStart on each connection, before the first pull. Each step swallows its own failure,
// so an index the server refuses does not keep the sync from starting.
void MongoSyncService::ensureIndexes() {
    for (auto name : IsarDatabaseService::mirroredCollectionNames()) {
        const std::string c(name);
        try {
            store_->createIndex(c, Json{{"id", 1}}, true, true);
            store_->createIndex(c, Json{{"_ts", 1}}, false, false);
        } catch (const std::exception&) {
            // Repeated ids in that collection: the others still get theirs.
        }
    }
    for (auto name : IsarDatabaseService::mirroredCollectionNames()) {
        try {
            // The server answers with an error when there is no such index, as on each run after
            // it was dropped, hence the empty catch and a try for each collection.
            store_->command(Json{{"dropIndexes", std::string(name)}, {"index", "businessId_unique"}});
        } catch (const std::exception&) {
        }
    }
    try {
        store_->createIndex("user_session_locks", Json{{"userId", 1}}, true, true);
        // A TTL index: with expireAfterSeconds at 0 the server itself deletes a lock once the date
        // in its expiresAt has passed. This works on date values only.
        store_->command(Json{{"createIndexes", "user_session_locks"},
                             {"indexes", Json::array({Json{{"key", Json{{"expiresAt", 1}}},
                                                           {"name", "expiresAt_ttl"},
                                                           {"expireAfterSeconds", 0}}})}});
    } catch (const std::exception&) {
    }
}

// --- storing a pulled document ----------------------------------------------------

namespace {

using DocumentWriter = void (*)(IsarDatabaseService&, const Json&);

// Add is a template argument, so each pair of record type and method becomes a plain function that
// fits DocumentWriter, with no state to carry. An exception from fromJson or from the method
// passes through.
template <class Rec, auto Add>
void documentsStoreAs(IsarDatabaseService& s, const Json& d) {
    (s.*Add)(Rec::fromJson(d));
}

template <class Rec, auto Add>
void documentsStoreReturning(IsarDatabaseService& s, const Json& d) {
    (void)(s.*Add)(Rec::fromJson(d));
}

// A treasury account's balance is made on each site, as the client's is:
// its opening balance plus the validated operations this site holds, each
// counted once wherever it was made. Another site's copy of the account
// carries that site's balance, moved by operations this one may not hold
// yet, and missing this one's not yet sent: held as it came, two sites moving
// one account in the same round would each lose the other's money. The
// account's copy sets the balance from the operations held; an operation's
// copy moves it by what the copy changes of that operation's own part, the
// same figure without reading all the account's operations again at each
// one (a first pull brings them all). The balance is written alone, so that
// the row keeps its own stamp; the row is noted written, for the screens and
// the books' check.
void documentsStoreTreasuryBalance(IsarDatabaseService& s, const std::string& compteId,
                                   const std::function<double(const CompteTresorerieIsar&)>& solde) {
    if (compteId.empty()) return;
    store::Store& db = s.isar();
    const auto& schema = CompteTresorerieIsar::schema();
    // Both callers are already in a writeTxn on the same store, so this one nests: the row read
    // and the balance written belong to their transaction.
    db.writeTxn([&] {
        const auto row =
            db.collection<CompteTresorerieIsar>().query().where(CompteTresorerieIsar::businessIdEqualTo(compteId)).findFirst();
        // An operation can arrive before its account. Its amount is not lost: when the account's
        // copy comes, documentsStoreCompteTresorerie sums the operations held, this one included.
        if (!row) return;
        const double nouveau = solde(*row);
        // So small a difference is rounding of doubles, not money; it is not worth a write and a
        // change notice.
        if (std::abs(nouveau - row->soldeCourant) < 1e-9) return;
        db.withWriteStatement([&](SqliteConnection& c) {
            c.execute("UPDATE " + schema.sql().table + " SET " + quoteIdentifier(schema.column("soldeCourant").name) +
                          " = ? WHERE \"businessId\" = ?",
                      {SqlValue(nouveau), SqlValue(compteId)});
        });
        db.noteChange(schema, row->id);
    });
}

// The copy is stored first, with the balance it came with, which is then replaced: an opening
// balance of 100 with held operations of +50 and -20 gives 130, whatever soldeCourant the copy
// carried. Storing it twice gives the same figure. The shared transaction keeps the other site's
// balance from being committed on its own.
void documentsStoreCompteTresorerie(IsarDatabaseService& s, const Json& d) {
    const auto compte = tresorerie::CompteTresorerie::fromJson(d);
    s.isar().writeTxn([&] {
        s.addCompteTresorerie(compte);
        documentsStoreTreasuryBalance(s, compte.id, [&](const CompteTresorerieIsar& row) {
            return row.soldeInitial + OperationTresorerieIsar::totalValideesDuCompte(s.isar(), compte.id);
        });
    });
}

// What an operation adds to an account's balance, as the sum of the
// validated operations counts it: a validated one's amount on its own
// account, taken out for a payout.
double documentsPartDansLeSolde(const std::optional<tresorerie::OperationTresorerie>& o, const std::string& compteId) {
    // A validated sortie of 30 counts -30, and a validated operation of another type +30. No
    // operation, another account or another status counts 0, so the caller can subtract without
    // special cases. The rule must stay that of totalValideesDuCompte, or the moves would drift
    // from the sum.
    if (!o || o->compteId != compteId || o->statut != tresorerie::StatutOperation::validee) return 0;
    return o->type == tresorerie::TypeOperation::sortie ? -o->montant : o->montant;
}

// Moves each account concerned by the new copy's part minus the stored one's. A draft of 40 that
// comes back validated moves its account by 40 - 0; the same copy received again moves it by 40 -
// 40 = 0. If the stored copy is a validated 40 on account A and the new one is on B, A moves by
// -40 and B by +40.
void documentsStoreOperationTresorerie(IsarDatabaseService& s, const Json& d) {
    const std::optional operation = tresorerie::OperationTresorerie::fromJson(d);
    s.isar().writeTxn([&] {
        // The copy it replaces counted already, maybe on another account (a draft may move).
        const auto stockee = s.getOperationTresorerieById(operation->id);
        // Has to follow the read above: once the new copy is stored, the part the old one had in
        // the balance can no longer be known.
        s.addOperationTresorerie(*operation);
        // A set, so that an operation which stays on its account moves it once and not twice.
        std::set<std::string> comptes{operation->compteId};
        if (stockee) comptes.insert(stockee->compteId);
        for (const auto& id : comptes) {
            const double ecart = documentsPartDansLeSolde(operation, id) - documentsPartDansLeSolde(stockee, id);
            if (std::abs(ecart) < 1e-9) continue;
            documentsStoreTreasuryBalance(s, id, [&](const CompteTresorerieIsar& row) { return row.soldeCourant + ecart; });
        }
    });
}

// The table is built once, at the first call. storeDocument drops the documents of a collection
// that has no entry, without a log line, so a newly mirrored collection needs one here.
// "parametres" and "audit_logs" have none because storeDocument handles them itself.
const std::map<std::string, DocumentWriter, std::less<>>& documentWriters() {
    using S = IsarDatabaseService;
    static const std::map<std::string, DocumentWriter, std::less<>> writers = {
        {"familles", &documentsStoreAs<catalogue::Famille, &S::addFamille>},
        {"categories", &documentsStoreAs<catalogue::Categorie, &S::addCategorie>},
        {"articles", &documentsStoreAs<catalogue::Article, &S::addArticle>},
        {"variantes", &documentsStoreAs<catalogue::Variante, &S::addVariante>},
        {"article_groupes_prix", &documentsStoreAs<catalogue::ArticleGroupePrix, &S::addArticleGroupePrix>},
        {"groupes_prix", &documentsStoreAs<catalogue::GroupePrix, &S::addGroupePrix>},
        {"article_variantes", &documentsStoreAs<catalogue::ArticleVariante, &S::addArticleVariante>},
        {"promotions", &documentsStoreReturning<catalogue::Promotion, &S::savePromotion>},
        {"formules", &documentsStoreAs<catalogue::Formule, &S::addFormule>},
        {"ventes", &documentsStoreAs<ventes::Vente, &S::addVente>},
        {"commandes", &documentsStoreAs<ventes::Commande, &S::addCommande>},
        {"sessionsCaisse", &documentsStoreAs<ventes::SessionCaisse, &S::addSessionCaisse>},
        {"contacts", &documentsStoreAs<clients::Contact, &S::addContact>},
        {"clients", &documentsStoreAs<clients::Client, &S::addClientModel>},
        {"groupes_clients", &documentsStoreAs<clients::Groupe, &S::addGroupe>},
        {"champs_personnalises", &documentsStoreAs<clients::ChampPersonnalise, &S::addChampPersonnalise>},
        {"tiers_payants", &documentsStoreAs<clients::TiersPayant, &S::addTiersPayant>},
        {"regles_couverture", &documentsStoreAs<clients::RegleCouverture, &S::addRegleCouverture>},
        {"mouvements_compte_client",
         &documentsStoreReturning<clients::MouvementCompteClient, &S::enregistrerMouvement>},
        {"tables_salle", &documentsStoreAs<clients::TableSalle, &S::addTableSalle>},
        {"fournisseurs", &documentsStoreAs<fournisseurs::Fournisseur, &S::addFournisseur>},
        {"categories_fournisseur",
         &documentsStoreAs<fournisseurs::CategorieFournisseurModel, &S::addCategorieFournisseur>},
        {"comptes", &documentsStoreAs<comptabilite::Compte, &S::addCompte>},
        {"ecritures", &documentsStoreAs<comptabilite::Ecriture, &S::addEcriture>},
        {"journaux", &documentsStoreAs<comptabilite::Journal, &S::addJournal>},
        {"exercices_comptables", &documentsStoreAs<comptabilite::ExerciceComptable, &S::addExercice>},
        {"entrepots", [](S& s, const Json& d) { s.addEntrepot(stocks::Entrepot::fromJson(d), true); }},
        {"emplacements", &documentsStoreAs<stocks::Emplacement, &S::addEmplacement>},
        {"stock_emplacements", &documentsStoreAs<stocks::StockEmplacement, &S::addStockEmplacement>},
        {"article_entrepots", &documentsStoreAs<stocks::ArticleEntrepot, &S::saveArticleEntrepot>},
        {"mouvements_stock", &documentsStoreAs<stocks::MouvementStock, &S::addMouvementStock>},
        {"bons_stock", &documentsStoreAs<stocks::BonStock, &S::addBonStock>},
        {"expressions_besoin", &documentsStoreAs<expression_besoin::ExpressionBesoin, &S::addExpressionBesoin>},
        {"factures", &documentsStoreAs<facturation::Facture, &S::addFacture>},
        {"avoirs", &documentsStoreAs<facturation::Avoir, &S::addAvoir>},
        {"reglements", &documentsStoreAs<facturation::Reglement, &S::addReglement>},
        {"echeances", &documentsStoreAs<facturation::Echeance, &S::addEcheance>},
        {"conditions_paiement", &documentsStoreAs<facturation::ConditionPaiement, &S::addConditionPaiement>},
        {"taxes", &documentsStoreAs<facturation::Taxe, &S::addTaxe>},
        {"devis", &documentsStoreAs<devis::Devis, &S::addDevis>},
        {"devis_facturation", &documentsStoreAs<facturation::Devis, &S::addDevisFacturation>},
        {"comptes_tresorerie", &documentsStoreCompteTresorerie},
        {"operations_tresorerie", &documentsStoreOperationTresorerie},
        {"users", &documentsStoreAs<users::User, &S::addUser>},
        {"permission_groups", &documentsStoreAs<users::PermissionGroup, &S::addPermissionGroup>},
        {"leads", &documentsStoreAs<crm::Lead, &S::addLead>},
        {"tickets", &documentsStoreAs<crm::Ticket, &S::addTicket>},
        {"activites", &documentsStoreAs<crm::Activite, &S::addActivite>},
        {"prospects", &documentsStoreAs<crm::Prospect, &S::addProspect>},
        {"campagnes", &documentsStoreAs<messagerie::Campagne, &S::addCampagne>},
        {"messages", &documentsStoreAs<clients::Message, &S::addMessage>},
        {"notifications", &documentsStoreAs<notifications::AppNotification, &S::addNotification>},
        {"conversations", &documentsStoreAs<conversation::InternalConversation, &S::addConversation>},
        {"chat_messages", &documentsStoreAs<conversation::InternalMessage, &S::addChatMessage>},
        {"personnels", &documentsStoreAs<personnel::Personnel, &S::addPersonnel>},
        {"postes", &documentsStoreAs<personnel::Poste, &S::addPoste>},
        {"departments", &documentsStoreAs<personnel::Department, &S::addDepartment>},
        {"conges", &documentsStoreAs<personnel::Conge, &S::addConge>},
        {"fiches_paie", &documentsStoreAs<personnel::FichePaie, &S::addFichePaie>},
        {"competences", &documentsStoreAs<personnel::Competence, &S::addCompetence>},
        {"personnel_competences", &documentsStoreAs<personnel::PersonnelCompetence, &S::assignCompetence>},
        {"pointages", &documentsStoreAs<pointage::Pointage, &S::addPointage>},
        {"commentaires", &documentsStoreAs<Commentaire, &S::addCommentaire>},
        {"tpe_transactions", &documentsStoreAs<tpe::TpeTransaction, &S::updateTpeTransaction>},
    };
    return writers;
}

}  // namespace

// Chooses by collection name: settings, audit entries, users and permission groups have their own
// branches, and the rest goes through documentWriters. A normal return does not prove that
// something was stored, as some documents are passed over; an exception from a writer reaches the
// caller.
void MongoSyncService::storeDocument(const std::string& c, const Json& d) {
    const std::string id = d.contains("id") && d["id"].is_string() ? d["id"].get<std::string>() : "";
    if (c == "parametres") {
        applyParametresDocument(d);
        return;
    }
    if (c == "audit_logs") {
        const AuditEntry entry = AuditEntry::fromJson(d);
        const int year = entry.timestamp.year();
        // An entry dated outside 1980 to 2100 is not stored locally. Its id joins the pending
        // deletions, which are saved at once and loaded again by doStart, so the deletion outlives
        // a restart. 1979 is refused, 1980 and 2100 are accepted.
        if (year < 1980 || year > 2100) {
            log("⚠️ audit_logs: timestamp corrompu (" + std::to_string(year) + ") pour " + entry.id +
                " → soft-delete MongoDB planifié");
            pendingDeletes_["audit_logs"].insert(entry.id);
            savePendingDeletes("audit_logs");
            return;
        }
        // Stays empty when createdAt is missing, empty, unreadable or of another type, and the
        // entry is then added without a creation date.
        std::optional<DateTime> created;
        if (d.contains("createdAt")) {
            const Json& v = d["createdAt"];
            if (v.is_string() && !v.get<std::string>().empty()) {
                std::string t = v.get<std::string>();
                if (t.find('Z') == std::string::npos && t.find('+') == std::string::npos) t += "Z";
                created = DateTime::tryParse(t);
                if (created) created = created->toUtc();
            } else if (v.is_number_integer()) {
                created = DateTime::fromMillisecondsSinceEpoch(v.get<std::int64_t>(), true);
            }
        }
        db().addAuditLog(entry, created);
        return;
    }
    if (c == "users") {
        log("👤 Parsing users/" + id + " pour ajout dans la base locale");
        // The raw document goes to the log, so the secrets have to be stripped before the dump.
        log("🔬 users/" + id + ": doc brut = " + users::stripUserSecrets(d).dump());
        try {
            const auto u = users::User::fromJson(d);
            log("✨ _applyDocument users/" + id + ": utilisateur " + u.username + " (id=" + u.id +
                ", groupId=" + u.groupId.value_or("null") + ") parsé");
            db().addUser(u);
            log("✅ users/" + id + " (" + u.username + ") ajouté à la base locale");
        } catch (const std::exception& e) {
            // Not thrown again, unlike for permission_groups below: a user that cannot be read or
            // added is logged, and the caller sees a normal return.
            log("❌ Erreur parsing users/" + id + ": " + e.what() + "\n", SyncLogType::error);
        }
        return;
    }
    if (c == "permission_groups") {
        log("👥 Parsing permission_groups/" + id + " pour ajout dans la base locale");
        log("🔬 permission_groups/" + id + ": doc brut = " + d.dump());
        try {
            const auto g = users::PermissionGroup::fromJson(d);
            log("✨ _applyDocument permission_groups/" + id + ": groupe " + g.name + " (id=" + g.id +
                ") parsé avec " + std::to_string(g.permissions.size()) + " modules");
            log("📝 permission_groups/" + id + ": appel _db.addPermissionGroup()...");
            db().addPermissionGroup(g);
            log("✅ permission_groups/" + id + " ajouté à la base locale");
        } catch (const std::exception& e) {
            log("❌ _applyDocument permission_groups/" + id + ": ERREUR parsing ou add: " + e.what(),
                SyncLogType::error);
            throw;
        }
        return;
    }
    auto it = documentWriters().find(c);
    if (it == documentWriters().end()) return;
    // The fields are put right before the writer parses the document: in "conges", a personnelId
    // that arrives as 12.0 or "12" reaches fromJson as 12.
    if (const auto* fields = intFieldsOf(c))
        it->second(db(), normalizeIntFields(d, *fields));
    else
        it->second(db(), d);
}

// One collection holds several kinds of settings, and the id tells which one this document
// replaces. A missing or non-text id counts as the general settings; an id that matches no branch
// is ignored.
void MongoSyncService::applyParametresDocument(const Json& d) {
    const std::string id = d.contains("id") && d["id"].is_string() ? d["id"].get<std::string>() : "";
    auto& s = db();
    if (id.empty() || id == "parametres_generaux") {
        s.saveParametres(parametres::ParametresGeneraux::fromJson(d));
    } else if (id == "parametres_modules") {
        s.saveParametresModules(parametres::ParametresModules::fromJson(d));
    } else if (id == "tables_salle") {
        // Without a tables array the stored tables stay as they are. An empty array is another
        // case: it goes through, and saveTablesSalle receives an empty list.
        if (!d.contains("tables") || !d["tables"].is_array()) return;
        std::vector<clients::TableSalle> tables;
        for (const auto& t : d["tables"])
            if (t.is_object()) tables.push_back(clients::TableSalle::fromJson(t));
        s.saveTablesSalle(tables);
    } else if (id == "rename_modules") {
        // The labels may sit under "labels", "modules" or "value", the first one present being
        // taken, or else be the document itself.
        const Json* labels = &d;
        for (const char* key : {"labels", "modules", "value"})
            if (d.contains(key)) {
                labels = &d[key];
                break;
            }
        if (!labels->is_object()) return;
        ModuleLabels out;
        for (auto it = labels->begin(); it != labels->end(); ++it) {
            auto& inner = out[it.key()];
            if (!it.value().is_object()) continue;
            // A label that is not a text is kept in its JSON form, so the number 12 becomes "12".
            for (auto jt = it.value().begin(); jt != it.value().end(); ++jt)
                inner[jt.key()] = jt.value().is_string() ? jt.value().get<std::string>() : jt.value().dump();
        }
        s.saveModuleLabels(out);
    } else if (id.rfind("system_value_", 0) == 0) {
        // 13 is the length of "system_value_": the id "system_value_abc" sets the key "abc".
        const std::string key = id.substr(13);
        // A null or absent value leaves the stored one alone.
        if (d.contains("value") && !d["value"].is_null())
            s.setSystemValue(key, d["value"].is_string() ? d["value"].get<std::string>() : d["value"].dump());
    }
}

}  // namespace tavrin
