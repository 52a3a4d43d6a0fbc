// The collection documents: which file name is which collection, under
// which JSON key, read through which of the database service's domain reads
// (so that soft-deleted rows are never served).
//
// A write is one transaction: every record decoded first, the revision
// checked, then the records applied; a failure leaves the collection as it
// was and announces nothing.

#include <algorithm>
#include <array>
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
#include "core/database/isar_models/stocks/stock_emplacement_isar.h"
#include "core/database/isar_models/users/user_isar.h"
#include "core/database/isar_models/ventes/commande_isar.h"
#include "core/database/isar_models/ventes/session_caisse_isar.h"
#include "core/database/isar_models/ventes/vente_isar.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/embedded_couch_server_native_bridge.h"
#include "features/users/models/user.h"
#include "platform/json.h"
#include "platform/phase_trace.h"

namespace tavrin {

namespace couch_bridge {
namespace {

// A settings document: one object under "parametres", the defaults when
// nothing is stored, so that a read never answers an empty member.
template <class Rec, auto Get, auto Save>
Document settings(std::string_view file) {
    return Document{
        file, "parametres", []() -> const store::SchemaBase& { return ParametresIsar::schema(); },
        [](IsarDatabaseService& s, std::string_view) { return std::invoke(Get, s).value_or(Rec::defaut()).toJson(); },
        Strategy::settingsObject,
        [](IsarDatabaseService& s, const Json& j, bool) {
            const Rec incoming = Rec::fromJson(j);
            const auto stored = std::invoke(Get, s);
            if (stored && stored->toJson() == incoming.toJson()) return;
            std::invoke(Save, s, incoming);
        }};
}

void addSalesCatalogueAndInvoicing(std::vector<Document>& out) {
    out.insert(out.end(), {
        list<ArticleIsar, catalogue::Article, &IsarDatabaseService::getArticles, &IsarDatabaseService::updateArticle,
             &IsarDatabaseService::deleteArticle>("articles.json", "articles"),
        list<VenteIsar, ventes::Vente, &IsarDatabaseService::getVentes, &IsarDatabaseService::updateVente,
             &IsarDatabaseService::deleteVente>("ventes.json", "ventes"),
        list<UserIsar, users::User, &IsarDatabaseService::getUsers, &IsarDatabaseService::updateUser,
             &IsarDatabaseService::deleteUser>("users.json", "users"),
        list<SessionCaisseIsar, ventes::SessionCaisse, &IsarDatabaseService::getSessionsCaisse,
             &IsarDatabaseService::updateSessionCaisse, &IsarDatabaseService::deleteSessionCaisse>(
            "sessions_caisse.json", "sessions_caisse"),
        list<CommandeIsar, ventes::Commande, &IsarDatabaseService::getCommandes, &IsarDatabaseService::updateCommande,
             &IsarDatabaseService::deleteCommande>("commandes.json", "commandes"),
        list<StockEmplacementIsar, stocks::StockEmplacement, &IsarDatabaseService::getAllStocksEmplacement,
             &IsarDatabaseService::updateStockEmplacement, &IsarDatabaseService::deleteStockEmplacementById>(
            "stock_emplacements.json", "stock_emplacements"),
        list<FamilleIsar, catalogue::Famille, &IsarDatabaseService::getFamilles,
                        &IsarDatabaseService::updateFamille, &IsarDatabaseService::deleteFamille>(
            "familles.json", "familles"),
        list<CategorieIsar, catalogue::Categorie, &IsarDatabaseService::getCategories,
                        &IsarDatabaseService::updateCategorie, &IsarDatabaseService::deleteCategorie>(
            "categories.json", "categories"),
        list<ContactIsar, clients::Contact, &IsarDatabaseService::getContacts,
                        &IsarDatabaseService::updateContact, &IsarDatabaseService::deleteContact>(
            "contacts.json", "contacts"),
        list<FournisseurIsar, fournisseurs::Fournisseur, &IsarDatabaseService::getFournisseurs,
                        &IsarDatabaseService::updateFournisseur, &IsarDatabaseService::deleteFournisseur>(
            "fournisseurs.json", "fournisseurs"),
        list<EntrepotIsar, stocks::Entrepot, &IsarDatabaseService::getEntrepots,
                        &IsarDatabaseService::updateEntrepot, &IsarDatabaseService::deleteEntrepot>(
            "entrepots.json", "entrepots"),
        list<EmplacementIsar, stocks::Emplacement, &IsarDatabaseService::getEmplacements,
                        &IsarDatabaseService::updateEmplacement, &IsarDatabaseService::deleteEmplacement>(
            "emplacements.json", "emplacements"),
        list<VarianteIsar, catalogue::Variante, &IsarDatabaseService::getVariantes,
                        &IsarDatabaseService::updateVariante, &IsarDatabaseService::deleteVariante>(
            "variantes.json", "variantes"),
        list<JournalIsar, comptabilite::Journal, &IsarDatabaseService::getJournaux,
                        &IsarDatabaseService::updateJournal, &IsarDatabaseService::deleteJournal>(
            "journaux.json", "journaux"),
        list<EcritureIsar, comptabilite::Ecriture, &IsarDatabaseService::getEcritures,
                        &IsarDatabaseService::updateEcriture, &IsarDatabaseService::deleteEcriture>(
            "ecritures.json", "ecritures"),
        list<PermissionGroupIsar, users::PermissionGroup, &IsarDatabaseService::getPermissionGroups,
                        &IsarDatabaseService::updatePermissionGroup, &IsarDatabaseService::deletePermissionGroup>(
            "permission_groups.json", "permission_groups"),
        list<FactureIsar, facturation::Facture, &IsarDatabaseService::getAllFactures,
                        &IsarDatabaseService::updateFacture, &IsarDatabaseService::deleteFacture>(
            "factures.json", "factures"),
        list<AvoirIsar, facturation::Avoir, &IsarDatabaseService::getAllAvoirs,
                        &IsarDatabaseService::updateAvoir, &IsarDatabaseService::deleteAvoir>(
            "avoirs.json", "avoirs"),
        list<ReglementIsar, facturation::Reglement, &IsarDatabaseService::getAllReglements,
                        &IsarDatabaseService::updateReglement, &IsarDatabaseService::deleteReglement>(
            "reglements.json", "reglements"),
        list<EcheanceIsar, facturation::Echeance, &IsarDatabaseService::getAllEcheances,
                        &IsarDatabaseService::updateEcheance, &IsarDatabaseService::deleteEcheance>(
            "echeances.json", "echeances"),
        list<ConditionPaiementIsar, facturation::ConditionPaiement, &IsarDatabaseService::getAllConditionsPaiement,
                        &IsarDatabaseService::updateConditionPaiement, &IsarDatabaseService::deleteConditionPaiement>(
            "conditions_paiement.json", "conditions_paiement"),
        list<TaxeIsar, facturation::Taxe, &IsarDatabaseService::getAllTaxes,
                        &IsarDatabaseService::updateTaxe, &IsarDatabaseService::deleteTaxe>(
            "taxes.json", "taxes"),
        list<DevisFacturationIsar, facturation::Devis, &IsarDatabaseService::getAllDevisFacturation,
                        &IsarDatabaseService::updateDevisFacturation, &IsarDatabaseService::deleteDevisFacturation>(
            "devis_facturation.json", "devis_facturation"),
        list<CampagneIsar, messagerie::Campagne, &IsarDatabaseService::getCampagnes,
                        &IsarDatabaseService::updateCampagne, &IsarDatabaseService::deleteCampagne>(
            "campagnes.json", "campagnes"),
        list<TicketIsar, crm::Ticket, &IsarDatabaseService::getTickets,
                        &IsarDatabaseService::updateTicket, &IsarDatabaseService::deleteTicket>(
            "tickets.json", "tickets"),
        list<LeadIsar, crm::Lead, &IsarDatabaseService::getLeads,
                        &IsarDatabaseService::updateLead, &IsarDatabaseService::deleteLead>(
            "leads.json", "leads"),
        list<ActiviteIsar, crm::Activite, &IsarDatabaseService::getActivites,
                        &IsarDatabaseService::updateActivite, &IsarDatabaseService::deleteActivite>(
            "activites.json", "activites"),
        list<ProspectIsar, crm::Prospect, &IsarDatabaseService::getProspects,
                        &IsarDatabaseService::updateProspect, &IsarDatabaseService::deleteProspect>(
            "prospects.json", "prospects"),
        list<TiersPayantIsar, clients::TiersPayant, &IsarDatabaseService::getTiersPayants,
                        &IsarDatabaseService::updateTiersPayant, &IsarDatabaseService::deleteTiersPayant>(
            "tiers_payants.json", "tiers_payants"),
        settings<parametres::ParametresGeneraux, &IsarDatabaseService::getParametres,
                            &IsarDatabaseService::saveParametres>("parametres_generaux.json"),
        settings<parametres::ParametresModules, &IsarDatabaseService::getParametresModules,
                            &IsarDatabaseService::saveParametresModules>("parametres_modules.json"),
    });
}

const std::vector<Document>& documents() {
    static const std::vector<Document> table = [] {
        std::vector<Document> out;
        addSalesCatalogueAndInvoicing(out);
        addClientsAndMessaging(out);
        addStocksAndAccounting(out);
        addStaff(out);
        return out;
    }();
    return table;
}

// Names are compared exactly; a prefix document ("chat_msgs_" and the
// conversation) matches only when no full name does.
const Document& find(const std::string& file) {
    for (const auto& d : documents())
        if (!d.prefix && d.file == file) return d;
    for (const auto& d : documents())
        if (d.prefix && file.starts_with(d.file)) return d;
    throw std::runtime_error("Collection inconnue: " + file);
}

}  // namespace
}  // namespace couch_bridge

// The only collection documents a client machine still writes whole. Every
// other record moves by the server's operations and record patches, which
// read the rows as stored and check who asks; a whole list sent from a
// machine's copy would otherwise replace sales, invoices, stock or balances
// with whatever that copy holds.
bool EmbeddedCouchServer::machinesWriteWhole(std::string_view file) {
    const auto& documents = couch_bridge::machineWrittenDocuments();
    return std::find(documents.begin(), documents.end(), file) != documents.end();
}

Json EmbeddedCouchServer::readFromIsar(const std::string& file, std::int64_t& revision, bool withSecrets) {
    const couch_bridge::Document& doc = couch_bridge::find(file);
    Json records;
    // The counter and the rows from one snapshot: a write between them
    // would pair old rows with a new revision.
    service_.isar().readTxn([&] {
        revision = service_.collectionRevision(doc.schema());
        records = doc.read(service_, file);
    });
    // The accounts' hashes and reset codes are the server's alone: a till
    // signs a user in by asking the server.
    if (!withSecrets && doc.key == "users" && records.is_array())
        for (auto& r : records) r = users::stripUserSecrets(std::move(r));
    return Json{{std::string(doc.key), std::move(records)}};
}

std::int64_t EmbeddedCouchServer::writeToIsar(const std::string& file, const Json& body,
                                              const std::optional<std::string>& revision, const LanWriter* writer) {
    const couch_bridge::Document& doc = couch_bridge::find(file);
    if (!doc.write) throw std::runtime_error("Écriture de " + file + " non disponible sur ce serveur");
    const std::string key(doc.key);
    const auto value = body.find(key);
    // A body without its list must not read as an empty collection.
    if (value == body.end() || value->is_null()) throw std::runtime_error("Clé manquante: " + key);
    if (doc.strategy == couch_bridge::Strategy::settingsObject) {
        if (!value->is_object()) throw std::runtime_error("Clé manquante: " + key);
    } else if (!value->is_array()) {
        throw std::runtime_error("Liste attendue sous la clé " + key);
    }
    IsarDatabaseService::OriginScope origin(service_, WriteOrigin::lanPeer);
    return service_.runBatchedSyncEvents([&] {
        // Checked inside the write transaction: no other write can come
        // between the check and the records. A body without a revision has
        // nothing to check.
        if (revision && *revision != "1-" + std::to_string(service_.collectionRevision(doc.schema())))
            throw LanConflict();
        // A joined machine's body is judged against the rows as they are
        // now, in the transaction that writes it.
        const Json bound =
            writer ? couch_bridge::boundToWriter(service_, file, *value, revision.has_value(), *writer) : Json();
        phase_trace::mark(phase_trace::Phase::checks);
        doc.write(service_, writer ? bound : *value, revision.has_value());
        phase_trace::mark(phase_trace::Phase::apply);
        return service_.collectionRevision(doc.schema());
    });
}

}  // namespace tavrin
