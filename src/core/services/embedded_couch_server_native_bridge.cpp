// The collection documents: which file name is which collection, under
// which JSON key, read through which of the database service's domain reads
// (so that soft-deleted rows are never served).
//
// Reads are served for the documents listed below. A write is one
// transaction: every record decoded first, the revision checked, then the
// records applied; documents without a write path yet refuse writes plainly.

#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string_view>

#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/catalogue/article_isar.h"
#include "core/database/isar_models/comptabilite/journal_isar.h"
#include "core/database/isar_models/comptabilite/ecriture_isar.h"
#include "core/database/isar_models/users/permission_group_isar.h"
#include "core/database/isar_models/facturation/facture_isar.h"
#include "core/database/isar_models/facturation/avoir_isar.h"
#include "core/database/isar_models/facturation/reglement_isar.h"
#include "core/database/isar_models/facturation/echeance_isar.h"
#include "core/database/isar_models/facturation/condition_paiement_isar.h"
#include "core/database/isar_models/facturation/taxe_isar.h"
#include "core/database/isar_models/facturation/devis_facturation_isar.h"
#include "core/database/isar_models/messagerie/campagne_isar.h"
#include "core/database/isar_models/crm/ticket_isar.h"
#include "core/database/isar_models/crm/lead_isar.h"
#include "core/database/isar_models/crm/activite_isar.h"
#include "core/database/isar_models/crm/prospect_isar.h"
#include "core/database/isar_models/clients/tiers_payant_isar.h"
#include "core/database/isar_models/catalogue/categorie_isar.h"
#include "core/database/isar_models/catalogue/famille_isar.h"
#include "core/database/isar_models/catalogue/variante_isar.h"
#include "core/database/isar_models/clients/contact_isar.h"
#include "core/database/isar_models/fournisseurs/fournisseur_isar.h"
#include "core/database/isar_models/parametres/parametres_isar.h"
#include "core/database/isar_models/stocks/emplacement_isar.h"
#include "core/database/isar_models/stocks/entrepot_isar.h"
#include "core/database/isar_models/clients/client_isar.h"
#include "core/database/isar_models/stocks/stock_emplacement_isar.h"
#include "core/database/isar_models/users/user_isar.h"
#include "core/database/isar_models/ventes/commande_isar.h"
#include "core/database/isar_models/ventes/session_caisse_isar.h"
#include "core/database/isar_models/ventes/vente_isar.h"
#include "core/services/embedded_couch_server_native.h"
#include "platform/json.h"

namespace tavrin {

namespace {

enum class CouchBridgeStrategy { readOnly, replace, upsert, settingsObject };

struct CouchBridgeDocument {
    std::string_view file;
    std::string_view key;
    const store::SchemaBase& (*schema)();
    Json (*read)(IsarDatabaseService&);
    CouchBridgeStrategy strategy = CouchBridgeStrategy::readOnly;
    // Applies the records of a body inside the caller's transaction.
    void (*write)(IsarDatabaseService&, const Json& records, bool revisionMatched, CouchBridgeStrategy) = nullptr;
};

// Kinds keep updatedAt as a date or an optional date; a few keep none.
template <class R>
std::optional<DateTime> couchBridgeUpdatedAt(const R& r) {
    if constexpr (requires { r.updatedAt; })
        return r.updatedAt;
    else
        return std::nullopt;
}

// The list write shared by every record kind: records decoded before the
// first write; a record equal to the stored one is skipped; without a
// revision an older copy keeps the stored record (a client that read
// before another's write must not undo it), with the current revision
// every changed record applies. Only a write with the current revision
// deletes (the stored records the body lacks, among those the read serves):
// without one nothing says the writer ever saw what it left out.
template <class R, class Read, class Update, class Delete>
void couchBridgeWriteList(IsarDatabaseService& s, const Json& records, bool revisionMatched,
                          CouchBridgeStrategy strategy, Read read, Update update, Delete remove) {
    std::vector<R> body;
    body.reserve(records.size());
    for (const auto& j : records) {
        if (!j.is_object()) throw std::runtime_error("Enregistrement invalide: objet JSON attendu");
        body.push_back(R::fromJson(j));
    }
    std::map<std::string, R> stored;
    for (auto& r : read(s)) stored.emplace(r.id, std::move(r));
    std::set<std::string> seen;
    for (const auto& r : body) {
        seen.insert(r.id);
        const auto it = stored.find(r.id);
        if (it != stored.end()) {
            if (it->second.toJson() == r.toJson()) continue;
            const auto mine = couchBridgeUpdatedAt(r);
            const auto theirs = couchBridgeUpdatedAt(it->second);
            if (!revisionMatched && mine && theirs && *mine < *theirs) continue;
        }
        update(s, r);
    }
    if (revisionMatched && strategy != CouchBridgeStrategy::readOnly) {
        for (const auto& [id, r] : stored)
            if (!seen.contains(id)) remove(s, id);
    }
}

template <class Records>
Json couchBridgeArray(const Records& records) {
    Json out = Json::array();
    for (const auto& r : records) out.push_back(r.toJson());
    return out;
}

// A settings document: one object under "parametres", the defaults when
// nothing is stored, so that a read never answers an empty member.
template <class Rec, auto Get, auto Save>
CouchBridgeDocument couchBridgeSettings(std::string_view file) {
    return CouchBridgeDocument{
        file, "parametres", []() -> const store::SchemaBase& { return ParametresIsar::schema(); },
        [](IsarDatabaseService& s) { return std::invoke(Get, s).value_or(Rec::defaut()).toJson(); },
        CouchBridgeStrategy::settingsObject,
        [](IsarDatabaseService& s, const Json& j, bool, CouchBridgeStrategy) {
            const Rec incoming = Rec::fromJson(j);
            const auto stored = std::invoke(Get, s);
            if (stored && stored->toJson() == incoming.toJson()) return;
            std::invoke(Save, s, incoming);
        }};
}

// A list document over the service's read, update and delete of one kind.
template <class Row, class Rec, auto Get, auto Update, auto Delete>
CouchBridgeDocument couchBridgeList(std::string_view file, std::string_view key, CouchBridgeStrategy strategy) {
    return CouchBridgeDocument{
        file, key, []() -> const store::SchemaBase& { return Row::schema(); },
        [](IsarDatabaseService& s) { return couchBridgeArray(std::invoke(Get, s)); }, strategy,
        [](IsarDatabaseService& s, const Json& j, bool matched, CouchBridgeStrategy st) {
            couchBridgeWriteList<Rec>(
                s, j, matched, st, [](IsarDatabaseService& x) { return std::invoke(Get, x); },
                [](IsarDatabaseService& x, const Rec& r) { std::invoke(Update, x, r); },
                [](IsarDatabaseService& x, const std::string& id) { std::invoke(Delete, x, id); });
        }};
}

const std::vector<CouchBridgeDocument>& couchBridgeDocuments() {
    static const std::vector<CouchBridgeDocument> documents = {
        {"articles.json", "articles", []() -> const store::SchemaBase& { return ArticleIsar::schema(); },
         [](IsarDatabaseService& s) { return couchBridgeArray(s.getArticles()); }, CouchBridgeStrategy::replace,
         [](IsarDatabaseService& s, const Json& j, bool matched, CouchBridgeStrategy st) {
             couchBridgeWriteList<catalogue::Article>(
                 s, j, matched, st, [](IsarDatabaseService& x) { return x.getArticles(); },
                 [](IsarDatabaseService& x, const catalogue::Article& r) { x.updateArticle(r); },
                 [](IsarDatabaseService& x, const std::string& id) { x.deleteArticle(id); });
         }},
        {"ventes.json", "ventes", []() -> const store::SchemaBase& { return VenteIsar::schema(); },
         [](IsarDatabaseService& s) { return couchBridgeArray(s.getVentes()); }, CouchBridgeStrategy::replace,
         [](IsarDatabaseService& s, const Json& j, bool matched, CouchBridgeStrategy st) {
             couchBridgeWriteList<ventes::Vente>(
                 s, j, matched, st, [](IsarDatabaseService& x) { return x.getVentes(); },
                 [](IsarDatabaseService& x, const ventes::Vente& v) { x.updateVente(v); },
                 [](IsarDatabaseService& x, const std::string& id) { x.deleteVente(id); });
         }},
        {"clients.json", "clients", []() -> const store::SchemaBase& { return ClientIsar::schema(); },
         [](IsarDatabaseService& s) { return couchBridgeArray(s.getClientsModel()); }},
        {"users.json", "users", []() -> const store::SchemaBase& { return UserIsar::schema(); },
         [](IsarDatabaseService& s) { return couchBridgeArray(s.getUsers()); }, CouchBridgeStrategy::replace,
         [](IsarDatabaseService& s, const Json& j, bool matched, CouchBridgeStrategy st) {
             couchBridgeWriteList<users::User>(
                 s, j, matched, st, [](IsarDatabaseService& x) { return x.getUsers(); },
                 [](IsarDatabaseService& x, const users::User& r) { x.updateUser(r); },
                 [](IsarDatabaseService& x, const std::string& id) { x.deleteUser(id); });
         }},
        {"sessions_caisse.json", "sessions_caisse", []() -> const store::SchemaBase& { return SessionCaisseIsar::schema(); },
         [](IsarDatabaseService& s) { return couchBridgeArray(s.getSessionsCaisse()); }, CouchBridgeStrategy::upsert,
         [](IsarDatabaseService& s, const Json& j, bool matched, CouchBridgeStrategy st) {
             couchBridgeWriteList<ventes::SessionCaisse>(
                 s, j, matched, st, [](IsarDatabaseService& x) { return x.getSessionsCaisse(); },
                 [](IsarDatabaseService& x, const ventes::SessionCaisse& r) { x.updateSessionCaisse(r); },
                 [](IsarDatabaseService& x, const std::string& id) { x.deleteSessionCaisse(id); });
         }},
        {"commandes.json", "commandes", []() -> const store::SchemaBase& { return CommandeIsar::schema(); },
         [](IsarDatabaseService& s) { return couchBridgeArray(s.getCommandes()); }, CouchBridgeStrategy::upsert,
         [](IsarDatabaseService& s, const Json& j, bool matched, CouchBridgeStrategy st) {
             couchBridgeWriteList<ventes::Commande>(
                 s, j, matched, st, [](IsarDatabaseService& x) { return x.getCommandes(); },
                 [](IsarDatabaseService& x, const ventes::Commande& c) { x.updateCommande(c); },
                 [](IsarDatabaseService& x, const std::string& id) { x.deleteCommande(id); });
         }},
        {"stock_emplacements.json", "stock_emplacements",
         []() -> const store::SchemaBase& { return StockEmplacementIsar::schema(); },
         [](IsarDatabaseService& s) { return couchBridgeArray(s.getAllStocksEmplacement()); }, CouchBridgeStrategy::replace,
         [](IsarDatabaseService& s, const Json& j, bool matched, CouchBridgeStrategy st) {
             couchBridgeWriteList<stocks::StockEmplacement>(
                 s, j, matched, st, [](IsarDatabaseService& x) { return x.getAllStocksEmplacement(); },
                 [](IsarDatabaseService& x, const stocks::StockEmplacement& r) { x.updateStockEmplacement(r); },
                 [](IsarDatabaseService& x, const std::string& id) { x.deleteStockEmplacementById(id); });
         }},
        couchBridgeList<FamilleIsar, catalogue::Famille, &IsarDatabaseService::getFamilles,
                        &IsarDatabaseService::updateFamille, &IsarDatabaseService::deleteFamille>(
            "familles.json", "familles", CouchBridgeStrategy::replace),
        couchBridgeList<CategorieIsar, catalogue::Categorie, &IsarDatabaseService::getCategories,
                        &IsarDatabaseService::updateCategorie, &IsarDatabaseService::deleteCategorie>(
            "categories.json", "categories", CouchBridgeStrategy::replace),
        couchBridgeList<ContactIsar, clients::Contact, &IsarDatabaseService::getContacts,
                        &IsarDatabaseService::updateContact, &IsarDatabaseService::deleteContact>(
            "contacts.json", "contacts", CouchBridgeStrategy::replace),
        couchBridgeList<FournisseurIsar, fournisseurs::Fournisseur, &IsarDatabaseService::getFournisseurs,
                        &IsarDatabaseService::updateFournisseur, &IsarDatabaseService::deleteFournisseur>(
            "fournisseurs.json", "fournisseurs", CouchBridgeStrategy::replace),
        couchBridgeList<EntrepotIsar, stocks::Entrepot, &IsarDatabaseService::getEntrepots,
                        &IsarDatabaseService::updateEntrepot, &IsarDatabaseService::deleteEntrepot>(
            "entrepots.json", "entrepots", CouchBridgeStrategy::replace),
        couchBridgeList<EmplacementIsar, stocks::Emplacement, &IsarDatabaseService::getEmplacements,
                        &IsarDatabaseService::updateEmplacement, &IsarDatabaseService::deleteEmplacement>(
            "emplacements.json", "emplacements", CouchBridgeStrategy::replace),
        couchBridgeList<VarianteIsar, catalogue::Variante, &IsarDatabaseService::getVariantes,
                        &IsarDatabaseService::updateVariante, &IsarDatabaseService::deleteVariante>(
            "variantes.json", "variantes", CouchBridgeStrategy::replace),
        couchBridgeList<JournalIsar, comptabilite::Journal, &IsarDatabaseService::getJournaux,
                        &IsarDatabaseService::updateJournal, &IsarDatabaseService::deleteJournal>(
            "journaux.json", "journaux", CouchBridgeStrategy::replace),
        couchBridgeList<EcritureIsar, comptabilite::Ecriture, &IsarDatabaseService::getEcritures,
                        &IsarDatabaseService::updateEcriture, &IsarDatabaseService::deleteEcriture>(
            "ecritures.json", "ecritures", CouchBridgeStrategy::replace),
        couchBridgeList<PermissionGroupIsar, users::PermissionGroup, &IsarDatabaseService::getPermissionGroups,
                        &IsarDatabaseService::updatePermissionGroup, &IsarDatabaseService::deletePermissionGroup>(
            "permission_groups.json", "permission_groups", CouchBridgeStrategy::replace),
        couchBridgeList<FactureIsar, facturation::Facture, &IsarDatabaseService::getAllFactures,
                        &IsarDatabaseService::updateFacture, &IsarDatabaseService::deleteFacture>(
            "factures.json", "factures", CouchBridgeStrategy::replace),
        couchBridgeList<AvoirIsar, facturation::Avoir, &IsarDatabaseService::getAllAvoirs,
                        &IsarDatabaseService::updateAvoir, &IsarDatabaseService::deleteAvoir>(
            "avoirs.json", "avoirs", CouchBridgeStrategy::replace),
        couchBridgeList<ReglementIsar, facturation::Reglement, &IsarDatabaseService::getAllReglements,
                        &IsarDatabaseService::updateReglement, &IsarDatabaseService::deleteReglement>(
            "reglements.json", "reglements", CouchBridgeStrategy::replace),
        couchBridgeList<EcheanceIsar, facturation::Echeance, &IsarDatabaseService::getAllEcheances,
                        &IsarDatabaseService::updateEcheance, &IsarDatabaseService::deleteEcheance>(
            "echeances.json", "echeances", CouchBridgeStrategy::replace),
        couchBridgeList<ConditionPaiementIsar, facturation::ConditionPaiement, &IsarDatabaseService::getAllConditionsPaiement,
                        &IsarDatabaseService::updateConditionPaiement, &IsarDatabaseService::deleteConditionPaiement>(
            "conditions_paiement.json", "conditions_paiement", CouchBridgeStrategy::replace),
        couchBridgeList<TaxeIsar, facturation::Taxe, &IsarDatabaseService::getAllTaxes,
                        &IsarDatabaseService::updateTaxe, &IsarDatabaseService::deleteTaxe>(
            "taxes.json", "taxes", CouchBridgeStrategy::replace),
        couchBridgeList<DevisFacturationIsar, facturation::Devis, &IsarDatabaseService::getAllDevisFacturation,
                        &IsarDatabaseService::updateDevisFacturation, &IsarDatabaseService::deleteDevisFacturation>(
            "devis_facturation.json", "devis_facturation", CouchBridgeStrategy::replace),
        couchBridgeList<CampagneIsar, messagerie::Campagne, &IsarDatabaseService::getCampagnes,
                        &IsarDatabaseService::updateCampagne, &IsarDatabaseService::deleteCampagne>(
            "campagnes.json", "campagnes", CouchBridgeStrategy::replace),
        couchBridgeList<TicketIsar, crm::Ticket, &IsarDatabaseService::getTickets,
                        &IsarDatabaseService::updateTicket, &IsarDatabaseService::deleteTicket>(
            "tickets.json", "tickets", CouchBridgeStrategy::replace),
        couchBridgeList<LeadIsar, crm::Lead, &IsarDatabaseService::getLeads,
                        &IsarDatabaseService::updateLead, &IsarDatabaseService::deleteLead>(
            "leads.json", "leads", CouchBridgeStrategy::replace),
        couchBridgeList<ActiviteIsar, crm::Activite, &IsarDatabaseService::getActivites,
                        &IsarDatabaseService::updateActivite, &IsarDatabaseService::deleteActivite>(
            "activites.json", "activites", CouchBridgeStrategy::replace),
        couchBridgeList<ProspectIsar, crm::Prospect, &IsarDatabaseService::getProspects,
                        &IsarDatabaseService::updateProspect, &IsarDatabaseService::deleteProspect>(
            "prospects.json", "prospects", CouchBridgeStrategy::replace),
        couchBridgeList<TiersPayantIsar, clients::TiersPayant, &IsarDatabaseService::getTiersPayants,
                        &IsarDatabaseService::updateTiersPayant, &IsarDatabaseService::deleteTiersPayant>(
            "tiers_payants.json", "tiers_payants", CouchBridgeStrategy::replace),
        couchBridgeSettings<parametres::ParametresGeneraux, &IsarDatabaseService::getParametres,
                            &IsarDatabaseService::saveParametres>("parametres_generaux.json"),
        couchBridgeSettings<parametres::ParametresModules, &IsarDatabaseService::getParametresModules,
                            &IsarDatabaseService::saveParametresModules>("parametres_modules.json"),
    };
    return documents;
}

const CouchBridgeDocument& couchBridgeFind(const std::string& file) {
    for (const auto& d : couchBridgeDocuments())
        if (d.file == file) return d;
    throw std::runtime_error("Collection inconnue: " + file);
}

}  // namespace

Json EmbeddedCouchServer::readFromIsar(const std::string& file, std::int64_t& revision) {
    const CouchBridgeDocument& doc = couchBridgeFind(file);
    Json records;
    // The counter and the rows from one snapshot: a write between them
    // would pair old rows with a new revision.
    service_.isar().readTxn([&] {
        revision = service_.collectionRevision(doc.schema());
        records = doc.read(service_);
    });
    return Json{{std::string(doc.key), std::move(records)}};
}

std::int64_t EmbeddedCouchServer::writeToIsar(const std::string& file, const Json& body,
                                              const std::optional<std::string>& revision) {
    const CouchBridgeDocument& doc = couchBridgeFind(file);
    if (!doc.write) throw std::runtime_error("Écriture de " + file + " non disponible sur ce serveur");
    const std::string key(doc.key);
    const auto value = body.find(key);
    // A body without its list must not read as an empty collection.
    if (value == body.end() || value->is_null()) throw std::runtime_error("Clé manquante: " + key);
    if (doc.strategy == CouchBridgeStrategy::settingsObject) {
        if (!value->is_object()) throw std::runtime_error("Clé manquante: " + key);
    } else if (!value->is_array()) {
        throw std::runtime_error("Liste attendue sous la clé " + key);
    }
    IsarDatabaseService::OriginScope origin(service_, WriteOrigin::lanPeer);
    return service_.runBatchedSyncEvents([&] {
        // Checked inside the write transaction: no other write can come
        // between the check and the records.
        const std::string current = "1-" + std::to_string(service_.collectionRevision(doc.schema()));
        if (revision && *revision != current) throw LanConflict();
        doc.write(service_, *value, revision.has_value(), doc.strategy);
        return service_.collectionRevision(doc.schema());
    });
}

}  // namespace tavrin
