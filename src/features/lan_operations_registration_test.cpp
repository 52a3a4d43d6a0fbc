// The rights of the LAN operations as the application registers them, asked
// over HTTP on loopback by accounts with their own passwords, as any device
// of the shop's network can: refused before anything is stored to an
// account without the right, keys kept per account, actors the caller.
#include "features/lan_operations_registration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <set>

#include "core/database/record_patch.h"
#include "core/database/record_patch_collections.h"
#include "core/database/sync_blank_documents.h"
#include "core/database/sync_document_kinds.h"
#include "core/models/commentaire.h"
#include "features/conversation/models/internal_conversation.h"
#include "core/repository/lan_http.h"
#include "core/services/lan_operations.h"
#include "core/services/lan_operation_declarations.h"
#include "core/services/embedded_couch_server_native_bridge.h"
#include "features/catalogue/models/article.h"
#include "features/catalogue/models/formule.h"
#include "features/comptabilite/models/ecriture.h"
#include "features/devis/models/ligne_devis.h"
#include "features/facturation/models/ligne_facture.h"
#include "features/ventes/models/ligne_vente.h"
#include "features/ventes/models/paiement.h"
#include "features/clients/models/table_salle.h"
#include "features/crm/leads/models/lead.h"
#include "features/crm/models/activite.h"
#include "features/crm/tickets/models/ticket.h"
#include "features/expression_besoin/models/expression_besoin.h"
#include "features/stocks/models/mouvement_stock.h"
#include "features/catalogue/services/approvisionnement_service.h"
#include "features/personnel/services/personnel_lan_operations.h"
#include "features/stocks/services/stock_lan_operations.h"
#include "features/stocks/services/stock_lan_test_fixture.h"
#include "features/tresorerie/services/tresorerie_lan_operations.h"
#include "features/ventes/services/ventes_lan_operations.h"
#include "platform/password_hash.h"
#include "platform/sqlite.h"
#include "stock_entered.h"

namespace tavrin::testing {
namespace {

// Every registration with the right it declares: a new operation fails
// here until its right is written down.
const std::map<std::string, std::string>& droitsAttendus() {
    // Built on the first call, then shared. Each right is the exact text describe() returns, so
    // spacing and the order of alternatives count. The form is module/function, with " | " between
    // alternatives and a star in place of a single function. A phrase with no slash, such as
    // "administrateur", is not a module permission, and permissionsDuDroit depends on that
    // difference. The order of the rows does not matter, since a map sorts them.
    static const std::map<std::string, std::string> table{
        {"achats.associerPrix", "achat/associer_prix"},
        {"achats.associerPrixCharges", "achat/associer_prix"},
        {"achats.enregistrerFactureFournisseur", "achat/enregistrer_facture"},
        {"achats.passerEnAttenteLivraison", "achat/passer_commande"},
        {"analytiques.indicateurs", "analytiques/*"},
        {"analytiques.indicateursStock", "analytiques/*"},
        {"annulerAvoir", "facturation_devis/annuler_avoir"},
        {"annulerFacture", "facturation_devis/annuler_facture"},
        {"annulerReglement", "facturation_devis/annuler_reglement"},
        {"annulerVente", "pos/caisse_annuler_vente"},
        {"annulerVenteApresRefusDestockage", "stocks/reception_livraison"},
        {"autoriserSoldeFacture", "facturation_devis/enregistrer_paiement | facturation_devis/valider_facture"},
        {"caisse.enregistrerPaiementsAjoutes", "pos/paiement_encaisser"},
        {"caisse.enregistrerVente", "pos/paiement_encaisser"},
        {"caisse.fermer", "pos/caisse_fermer"},
        {"caisse.ouvrir", "pos/caisse_ouvrir"},
        {"catalogue.approvisionner", "stocks/entree_stock | catalogue/gerer_articles"},
        {"catalogue.enregistrerArticle", "catalogue/gerer_articles"},
        {"catalogue.supprimerArticle", "catalogue/gerer_articles"},
        {"catalogue.supprimerCategorie", "catalogue/gerer_categories"},
        {"catalogue.supprimerFamille", "catalogue/gerer_familles"},
        {"catalogue.supprimerFormule", "catalogue/gerer_formules"},
        {"catalogue.supprimerGrillePrix", "catalogue/gerer_groupes_prix"},
        {"catalogue.supprimerPromotion", "catalogue/gerer_promotions"},
        {"catalogue.stocksInitiauxVariante", "catalogue/gerer_articles"},
        {"commentaires.lire", "tout compte actif"},
        {"commentaires.publier", "tout compte actif"},
        {"commentaires.supprimer", "tout compte actif"},
        {"chat.ouvrirConversation", "tout compte actif"},
        {"chat.envoyer", "tout compte actif"},
        {"chat.marquerLu", "tout compte actif"},
        {"clients.achats", "clients/* | crm_clients/*"},
        {"comptabilite.enregistrerEcriture", "comptabilite/*"},
        {"comptabilite.rapportBalance", "comptabilite/*"},
        {"comptabilite.rapportBilan", "comptabilite/*"},
        {"comptabilite.rapportCompteResultat", "comptabilite/*"},
        {"comptabilite.rapportGrandLivre", "comptabilite/*"},
        {"convertProspectToClient", "crm_prospects/convertir_client | crm_leads/changer_statut"},
        {"creerClientAnnuaire", "clients/creer | crm_clients/creer | pos/pos_client_creer"},
        {"creerFacture", "facturation_devis/creer_facture"},
        {"crm.changerStatutLead", "crm_leads/changer_statut"},
        {"crm.changerTicket", "crm_tickets/*"},
        {"crm.creerActivite", "crm_calendrier/creer_rdv | crm_leads/modifier | clients/* | crm_clients/*"},
        {"crm.creerLead", "crm_leads/creer"},
        {"crm.creerProspects", "crm_prospects/creer | crm_leads/creer"},
        {"crm.creerTicket", "crm_tickets/creer"},
        {"crm.devisAutomatiqueLead", "crm_leads/changer_statut"},
        {"crm.supprimerLead", "crm_leads/supprimer"},
        {"crm.supprimerTicket", "crm_tickets/supprimer"},
        {"creerTiersPayant", "tiers_payants/creer"},
        {"creerFactureGlobaleTiersPayant", "tiers_payants/* | facturation_devis/creer_facture"},
        {"devis.accepter", "facturation_devis/accepter_refuser_devis | crm_leads/convertir_devis"},
        {"devis.convertirEnFacture", "facturation_devis/convertir_devis"},
        {"devis.creer", "facturation_devis/creer_devis"},
        {"devis.envoyer", "facturation_devis/envoyer_devis"},
        {"devis.refuser", "facturation_devis/accepter_refuser_devis"},
        {"devis.supprimer", "facturation_devis/supprimer_devis"},
        {"donnees.appliquerModifications", "tout compte actif"},
        {"donnees.journalAudit", "administrateur"},
        {"donnees.operationsTresoreriePage", "tresorerie/*"},
        {"donnees.operationsTresorerieParPeriode", "tresorerie/*"},
        {"enregistrerGroupeAnnuaire", "clients/gerer_groupes"},
        {"enregistrerMessageClient", "clients/envoyer_message"},
        {"expressionBesoin.confirmerCharge", "tout compte actif"},
        {"expressionBesoin.creer", "expression_besoin/creer"},
        {"expressionBesoin.passerEnAttenteLivraison", "achat/passer_commande"},
        {"expressionBesoin.passerEnAttentePrix", "achat/prendre_en_charge"},
        {"expressionBesoin.prendreEnChargeCharge", "expression_besoin/valider"},
        {"expressionBesoin.supprimer", "expression_besoin/supprimer"},
        {"expressionBesoin.supprimerBonCommande", "achat/associer_prix"},
        {"expressionBesoin.valider", "expression_besoin/valider"},
        {"finaliserVenteApresDestockage", "stocks/reception_livraison"},
        {"fournisseurs.creer", "fournisseurs/creer | achat/associer_prix"},
        {"fournisseurs.supprimer", "fournisseurs/supprimer"},
        {"importLigneCatalogue", "catalogue/gerer_articles"},
        {"importerClientsAnnuaire", "clients/importer | crm_clients/importer"},
        {"importerPointagesLot", "pointage/importer"},
        {"messagerie.creerCampagne", "messagerie/creer_campagne"},
        {"messagerie.enregistrerEnvoi", "messagerie/envoyer_campagne"},
        {"messagerie.modifierCampagne", "messagerie/modifier_campagne"},
        {"messagerie.supprimerCampagne", "messagerie/supprimer_campagne"},
        {"messagerie.verifierEnvoi", "messagerie/envoyer_campagne"},
        {"modules.libelles", "tout compte actif"},
        {"modules.renommer", "administrateur"},
        {"parametres.compterZones", "catalogue/gerer_articles"},
        {"parametres.enregistrer", "tout compte actif"},
        {"personnel.annulerConge", "personnel/annuler_conge"},
        {"personnel.creerConge", "personnel/creer_conge"},
        {"personnel.creerDepartement", "personnel/creer_departement"},
        {"personnel.creerPersonnel", "personnel/creer_personnel"},
        {"personnel.creerPoste", "personnel/creer_poste"},
        {"personnel.genererFichesPaie", "personnel/*"},
        {"personnel.payerFichePaie", "personnel/*"},
        {"personnel.supprimerConge", "personnel/supprimer_conge"},
        {"personnel.supprimerDepartement", "personnel/supprimer_departement"},
        {"personnel.supprimerPersonnel", "personnel/supprimer_personnel"},
        {"personnel.supprimerPoste", "personnel/supprimer_poste"},
        {"personnel.terminerConge", "personnel/*"},
        {"personnel.validerFichePaie", "personnel/*"},
        {"seedDefaultCompetences", "personnel/creer_personnel"},
        {"seedDefaultDepartments", "personnel/creer_departement"},
        {"stocks.ajouterArticleEmplacement", "entrepot_emplacement/*"},
        {"stocks.articleDelta", "postes seulement"},
        {"stocks.creerDemandeApprovisionnement", "stocks/entree_stock"},
        {"stocks.creerEmplacement", "entrepot_emplacement/*"},
        {"stocks.creerEntrepot", "entrepot_emplacement/*"},
        {"stocks.deciderDemandeDestockage", "stocks/reception_livraison"},
        {"stocks.effectuerSortie", "stocks/sortie_stock"},
        {"stocks.effectuerTransfert", "stocks/transfert_stock"},
        {"stocks.enregistrerReceptionEB", "stocks/reception_livraison"},
        {"stocks.ligneDelta", "postes seulement"},
        {"stocks.retirerLigneEmplacement", "entrepot_emplacement/*"},
        {"stocks.supprimerEmplacement", "entrepot_emplacement/*"},
        {"stocks.supprimerEntrepot", "entrepot_emplacement/*"},
        {"stocks.transferStockEmplacements", "stocks/transfert_stock"},
        {"stocks.varianteDelta", "postes seulement"},
        {"supprimerClientAnnuaire", "clients/supprimer | crm_clients/supprimer"},
        {"supprimerGroupeAnnuaire", "clients/gerer_groupes"},
        {"supprimerRegleCouverture", "tiers_payants/modifier"},
        {"supprimerTiersPayants", "tiers_payants/supprimer"},
        {"tpe.fusionner", "tpe/*"},
        {"tpe.statut", "tpe/*"},
        {"tresorerie.addOperation", "tresorerie/creer_operation"},
        {"tresorerie.annulerOperation", "tresorerie/creer_operation"},
        {"tresorerie.approuverDemandeVirement", "tresorerie/gerer_comptes"},
        {"tresorerie.creerCompte", "tresorerie/creer_compte"},
        {"tresorerie.creerCompteDefaut", "pos/caisse_fermer | tresorerie/creer_compte"},
        {"tresorerie.depotCompteClient",
         "tresorerie/enregistrer_encaissement | pos/paiement_encaisser | clients/modifier"},
        {"tresorerie.dissocierRapprochement", "tresorerie/dissocier_rapprochement"},
        {"tresorerie.enregistrerPaiement",
         "tresorerie/enregistrer_encaissement | tresorerie/enregistrer_decaissement | "
         "facturation_devis/enregistrer_paiement"},
        {"tresorerie.modifierBrouillon", "tresorerie/creer_operation"},
        {"tresorerie.rapprocher", "tresorerie/rapprocher"},
        {"tresorerie.supprimerCompte", "tresorerie/supprimer_compte"},
        {"tresorerie.supprimerOperation", "tresorerie/creer_operation"},
        {"tresorerie.validerOperation", "tresorerie/gerer_comptes"},
        {"utilisateurs.changerStatut", "utilisateurs/modifier"},
        {"utilisateurs.creerCompte", "utilisateurs/creer"},
        {"utilisateurs.creerGroupe", "utilisateurs/creer"},
        {"utilisateurs.definirMotDePasse", "tout compte actif"},
        {"utilisateurs.demanderCodeReinitialisation", "postes, avant la connexion"},
        {"utilisateurs.importer", "utilisateurs/creer"},
        {"utilisateurs.modifierCompte", "utilisateurs/modifier"},
        {"utilisateurs.modifierGroupe", "utilisateurs/modifier"},
        {"utilisateurs.reinitialiserMotDePasse", "postes, avant la connexion"},
        {"utilisateurs.supprimerCompte", "utilisateurs/supprimer"},
        {"utilisateurs.supprimerGroupe", "utilisateurs/supprimer"},
        {"validerAvoir", "facturation_devis/valider_avoir"},
        {"validerFacture", "facturation_devis/valider_facture"},
        {"validerReglement", "facturation_devis/valider_reglement"},
        {"validerVente", "pos/paiement_encaisser"},
        {"ventes.commande.annuler", "pos/commande_annuler"},
        {"ventes.commande.avancer", "pos/commande_confirmer | pos/commande_marquer_prete | pos/commande_marquer_livree"},
        {"ventes.commande.creer", "pos/commande_creer"},
        {"ventes.commande.modifierPanier", "pos/commande_charger_panier"},
        {"ventes.ouvrirCommandeTable", "pos/commande_creer"},
    };
    return table;
}

// Each test gets a new server with its own database and seven accounts. Requests go through HTTP
// as a device would send them, while the assertions read serveur.db directly, so an answer is
// checked against what was really stored. The registry is different: one instance serves the whole
// process and outlives each test.
class LanOperationRightsTest : public ::testing::Test {
protected:
    // Runs once before the first test, because the registry is a singleton. In SetUp it would
    // register the same names again for every test.
    static void SetUpTestSuite() { registerApplicationLanOperations(LanOperationRegistry::instance()); }

    void SetUp() override {
        // Neither a permission nor the administrator flag: this is the account that has to be
        // refused wherever a right is needed.
        compte("u-rien", "rien", false, {});
        compte("u-caisse", "caissier", false,
               users::PermissionMap{{"pos", {"caisse_ouvrir", "caisse_fermer", "paiement_encaisser"}}});
        compte("u-rh", "rh", false, users::PermissionMap{{"personnel", {"creer_departement"}}});
        // Same permission as "rh" under another id, so a difference between the two in the key
        // test can only come from who is asking.
        compte("u-rh2", "rh2", false, users::PermissionMap{{"personnel", {"creer_departement"}}});
        compte("u-treso", "tresorier", false, users::PermissionMap{{"tresorerie", {"creer_operation"}}});
        compte("u-mag", "magasinier", false,
               users::PermissionMap{{"stocks", {"entree_stock", "reception_livraison"}}});
        compte("u-admin", "gerant", true, {});
    }

    // The password is "mdp-" followed by the user name, and demander rebuilds it from the name
    // alone, so the two must change together. The first and last names are checked too: "caissier"
    // has to appear as "Prénom-caissier Nom" on the session it opens.
    void compte(const char* id, const char* nom, bool admin, users::PermissionMap droits) {
        serveur.db.addUser(users::User{.id = id, .username = nom, .email = std::string(nom) + "@example.fr",
                                       .passwordHash = hashPassword("mdp-" + std::string(nom)),
                                       .firstName = std::string("Prénom-") + nom, .lastName = "Nom",
                                       .directPermissions = std::move(droits), .isActive = true, .isAdmin = admin});
    }

    // Sends one operation as the given account and returns the raw answer, refusals included.
    // Without a key each call draws the next one, "k-1", then "k-2", so two calls with the same
    // arguments are not taken for a retry. A test of replay passes its own key, and an empty key
    // counts as none.
    LanResponse demander(const std::string& qui, const std::string& operation, const Json& args,
                         const std::string& cle = {}) {
        const Json body{{"key", cle.empty() ? "k-" + std::to_string(++n_) : cle}, {"args", args}};
        // A real request on the loopback address, so authentication, the check of the right and
        // the operation all run as they would for another machine. The limit is ten seconds.
        return lanRequest(LanEndpoint{"http://127.0.0.1:" + std::to_string(serveur.server->port()), qui, "mdp-" + qui},
                          "POST", "/tavrin_erp/_operation/" + operation, body.dump(), std::chrono::milliseconds(10000));
    }

    // Every row written on the server's write connection since it opened.
    std::int64_t ecritures() {
        std::int64_t n = 0;
        // SQLite keeps total_changes() per connection, so it must be asked on the connection that
        // writes. The figure only grows: a row inserted and then deleted adds 2, where counting
        // rows would show no difference. Two equal readings therefore mean that nothing was
        // written in between, not even something undone by a later delete.
        serveur.db.isar().withWriteConnection([&](SqliteConnection& c) {
            auto& st = c.prepare("SELECT total_changes()");
            if (st.step()) n = st.columnInt(0);
            // The statement is reset once its row is read, so it does not stay open as an active
            // read on the write connection.
            st.reset();
        });
        return n;
    }

    // A body that is not JSON makes parse throw, which fails the test instead of passing for an
    // answer with no reason.
    static Json corps(const LanResponse& r) { return Json::parse(r.body); }

    stock_lan::DepotServeur serveur;
    int n_ = 0;
};

TEST_F(LanOperationRightsTest, EveryOperationDeclaresItsRightAndRefusesAnAccountWithoutIt) {
    auto& registry = LanOperationRegistry::instance();
    std::map<std::string, std::string> declares;
    // The registry belongs to the whole test program, so names starting with "test." may be in it.
    // They are no part of the application and the table has none.
    for (const auto& nom : registry.names())
        if (!nom.starts_with("test.")) declares[nom] = registry.entry(nom)->right.describe();
    // Comparing whole maps catches both directions: an operation with no row in the table, a row
    // whose operation is gone, and a right whose text has changed.
    EXPECT_EQ(declares, droitsAttendus());

    for (const auto& [nom, droit] : declares) {
        if (droit == "tout compte actif") continue;  // held by every account that gets in
        SCOPED_TRACE(nom + " (" + droit + ")");
        // Read again before each request, so that one operation which writes is reported under its
        // own name and does not fail the ones after it.
        const auto avant = ecritures();
        const auto cles = AppliedOperations::count(serveur.db);
        // Arguments that would run a write were the right held.
        const LanResponse r = demander("rien", nom, Json{{"departments", Json::array()}, {"userId", "u-admin"}});
        // 403 means the account lacks the right. An account that has it but breaks a rule gets 422
        // in the tests below, so the status tells which check answered.
        EXPECT_EQ(r.status, 403) << r.body;
        EXPECT_FALSE(corps(r).value("reason", "").empty());
        EXPECT_EQ(ecritures(), avant);
        // The count of applied keys must stay still as well: a request refused for its right may
        // not use up its key.
        EXPECT_EQ(AppliedOperations::count(serveur.db), cles);
    }
    // The same request by an account holding the right goes through.
    const Json departements{{"departments", Json::array({personnel::Department{.id = 1, .nom = "Ventes"}.toJson()})}};
    // The counterpart of the loop: the same body is refused to one account and carried out for
    // another. Without it, a server that refused everybody would pass this test.
    EXPECT_EQ(demander("rien", kSeedDepartmentsOperation, departements).status, 403);
    EXPECT_TRUE(serveur.db.getDepartments().empty());
    const LanResponse ok = demander("rh", kSeedDepartmentsOperation, departements);
    EXPECT_EQ(ok.status, 200) << ok.body;
    EXPECT_EQ(serveur.db.getDepartments().size(), 1u);
}

TEST_F(LanOperationRightsTest, EveryOperationDeclaresWhatItActsOn) {
    auto& registry = LanOperationRegistry::instance();
    for (const auto& nom : registry.names()) {
        if (nom.starts_with("test.")) continue;
        // This asks only that a declaration exists. What it says is put to work by the test that
        // refuses missing, stored and foreign records.
        EXPECT_TRUE(lanOperationDeclaration(registry, nom).declared()) << nom;
    }
}

// Every record type a till may write, as the code names them: the records
// the operations create, the documents machines write whole, the records
// the forms patch.
std::set<std::string> recordTypesATillWrites() {
    // The names come from three sources and meet in a set, so a type that is both created by an
    // operation and patched by a form is kept once. Since the registry is read here, the result is
    // complete only after the suite has registered the operations.
    auto& registry = LanOperationRegistry::instance();
    std::set<std::string> types;
    for (const auto& nom : registry.names())
        for (const auto& c : lanOperationDeclaration(registry, nom).creations) types.insert(c.collection);
    // Documents are listed by file name and a type is the part before the extension: "x.json"
    // gives "x". The view is copied to a string because the set has to own its text.
    for (const auto file : couch_bridge::machineWrittenDocuments())
        types.insert(std::string(file.substr(0, file.rfind(".json"))));
    // A patch collection and its record type can have different names, so the collection is
    // translated before it is added.
    for (const auto& collection : RecordPatchKinds::instance().collections())
        types.insert(recordPatchRecordType(collection));
    return types;
}

// Whether a field, by its name and its model's value, names a person, a
// date, a state, a number or an amount: what a till must not say unless
// its user types it.
bool nommeUnePersonneUneDateUnEtatUnNumeroOuUnMontant(const std::string& key, const Json& value) {
    // The prefix and suffix tests look at the key as written, because the capital marks where a
    // word begins: "createdAt" ends with "At" and is a date, while "etat" does not. The tests for
    // a word anywhere in the key use a lower-case copy, so "caissierId" and "nomCaissier" both
    // match.
    const auto finit = [&](std::string_view s) { return key.ends_with(s); };
    const auto commence = [&](std::string_view s) { return key.starts_with(s); };
    std::string bas = key;
    // The parameter is an unsigned char because std::tolower is undefined for a negative value,
    // which a plain char can be for a byte outside ASCII.
    std::transform(bas.begin(), bas.end(), bas.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto contient = [&](std::string_view s) { return bas.find(s) != std::string::npos; };
    const bool personne = finit("By") || finit("ByName") || finit("ById") || finit("Par") || finit("ParNom") ||
                          finit("ParId") || contient("userid") || contient("username") || contient("auteur") ||
                          contient("sender") || contient("caissier") || contient("utilisateur") ||
                          contient("validat") || contient("createur") || contient("agent");
    // A date is recognised by its name or by its value. The value has to parse and to contain a
    // "T", as a full timestamp does, so a string that merely reads as a day or a year is not taken
    // for one.
    const bool date = commence("date") || finit("At") || finit("Date") ||
                      (value.is_string() && DateTime::tryParse(value.get<std::string>()).has_value() &&
                       value.get<std::string>().find('T') != std::string::npos);
    // Exact names, plus whatever begins with "statut": "statutPaiement" counts as a state. The
    // next line treats numbers likewise, so "numeroFacture" counts, while "codeBarres" does not
    // because "code" must be the whole name.
    const bool etat = bas == "statut" || bas == "status" || bas == "etat" || commence("statut");
    const bool numero = bas == "numero" || bas == "reference" || bas == "code" || commence("numero");
    // The word alone is not enough, the blank document must also hold a number there. "totalTTC"
    // at 0 is an amount, whereas a flag such as "stockable" at false is not, although its name
    // contains "stock".
    const bool montant = value.is_number() && !value.is_boolean() &&
                         (contient("total") || contient("montant") || contient("solde") || contient("ttc") ||
                          contient("tva") || contient("points") || contient("stock"));
    return personne || date || etat || numero || montant;
}

// The document an unfilled record of the type makes: the mirrored row's
// model, under the mirror's name of the type, else the record's own model
// (a row whose model refuses an unfilled one, a type not mirrored alone).
std::optional<Json> modeleVierge(const std::string& type) {
    // Only the types whose name differs between the records and the mirror are listed. A type not
    // found here is looked up under its own name, so adding one is needed only when the two names
    // differ.
    static const std::map<std::string, std::string> nomDuMiroir{
        {"sessions_caisse", "sessionsCaisse"},         {"articleEntrepots", "article_entrepots"},
        {"articleGroupesPrix", "article_groupes_prix"}, {"articleVariantes", "article_variantes"},
        {"categoriesFournisseurs", "categories_fournisseur"}, {"reglesCouverture", "regles_couverture"},
        {"groupes", "groupes_prix"}};
    const auto it = nomDuMiroir.find(type);
    if (auto doc = syncBlankDocument(it == nomDuMiroir.end() ? type : it->second)) return doc;
    // The models are wrapped in functions, so a blank record is made only for the type asked for,
    // and only after the mirror had none to give.
    static const std::map<std::string, std::function<Json()>> propres{
        {"activites", [] { return crm::Activite{}.toJson(); }},
        {"leads", [] { return crm::Lead{}.toJson(); }},
        {"tickets", [] { return crm::Ticket{}.toJson(); }},
        {"conversations", [] { return conversation::InternalConversation{}.toJson(); }},
        {"expressions_besoin", [] { return expression_besoin::ExpressionBesoin{}.toJson(); }},
        {"mouvements_stock", [] { return stocks::MouvementStock{}.toJson(); }},
        {"tablesSalle", [] { return clients::TableSalle{}.toJson(); }}};
    const auto propre = propres.find(type);
    // No model is an answer the caller must report, not an empty document: an empty one would have
    // no field to check and the type would pass unseen.
    if (propre == propres.end()) return std::nullopt;
    return propre->second();
}

// The item an unfilled element of a record's list makes, by "type.list";
// none for a list of plain values (ids, labels), whose items name nothing.
// A list a model gains fails the field test until it is written here.
const std::map<std::string, std::function<std::optional<Json>()>>& modelesDesElements() {
    // Gives an empty optional, which says the list is known and holds plain values. A list absent
    // from the map is unknown, and the field test reports it. Both cases matter: using this for a
    // list of objects would hide their fields from the test.
    const auto valeurs = [] { return std::optional<Json>(); };
    // The key is the record type, a dot and the name of the list, exactly as the field test joins
    // them. "ventes.lignes" and "commandes.lignes" are separate entries even though they use the
    // same item model.
    static const std::map<std::string, std::function<std::optional<Json>()>> modeles{
        {"ventes.lignes", [] { return std::optional<Json>(ventes::LigneVente{}.toJson()); }},
        {"ventes.paiements", [] { return std::optional<Json>(ventes::Paiement{}.toJson()); }},
        {"commandes.lignes", [] { return std::optional<Json>(ventes::LigneVente{}.toJson()); }},
        {"commandes.paiements", [] { return std::optional<Json>(ventes::Paiement{}.toJson()); }},
        {"factures.lignes", [] { return std::optional<Json>(facturation::LigneFacture{}.toJson()); }},
        {"devis.lignes", [] { return std::optional<Json>(devis::LigneDevis{}.toJson()); }},
        {"ecritures.lignes", [] { return std::optional<Json>(comptabilite::LigneEcriture{}.toJson()); }},
        {"leads.activites", [] { return std::optional<Json>(crm::LeadActivity{}.toJson()); }},
        {"leads.history", [] { return std::optional<Json>(crm::LeadHistoryEvent{}.toJson()); }},
        {"leads.tags", valeurs},
        {"factures.reglementIds", valeurs},
        {"factures.piecesJointes", valeurs},
        {"devis.piecesJointes", valeurs},
        {"campagnes.clientIds", valeurs},
        {"conversations.participantIds", valeurs},
        {"fournisseurs.canauxCommunicationAcceptes", valeurs},
        {"groupes_clients.articleIds", valeurs},
        {"tickets.tags", valeurs},
        {"tickets.messages", [] { return std::optional<Json>(crm::TicketMessage{}.toJson()); }},
        {"articles.variantes", [] { return std::optional<Json>(catalogue::ArticleVariante{}.toJson()); }},
        {"articles.prix", [] { return std::optional<Json>(catalogue::Prix{}.toJson()); }},
        {"formules.lignes", [] { return std::optional<Json>(catalogue::FormuleLigne{}.toJson()); }},
        {"expressions_besoin.lignes",
         [] { return std::optional<Json>(expression_besoin::LigneExpressionBesoin{}.toJson()); }},
        {"expressions_besoin.lignesCharges",
         [] { return std::optional<Json>(expression_besoin::LigneCharge{}.toJson()); }},
        {"expressions_besoin.bonCommandes",
         [] { return std::optional<Json>(expression_besoin::BonCommandeInfo{}.toJson()); }},
        {"expressions_besoin.receptions",
         [] { return std::optional<Json>(expression_besoin::ReceptionLivraison{}.toJson()); }},
        {"mouvements_stock.lignes", [] { return std::optional<Json>(stocks::LigneMouvement{}.toJson()); }},
        {"mouvements_stock.livraisons", [] { return std::optional<Json>(stocks::Livraison{}.toJson()); }},
    };
    return modeles;
}

// Each record type's fields, read from its model (the document an unfilled
// record makes, and the item an unfilled element of each of its lists
// makes), that name a person, a date, a state, a number or an amount: each
// is its user's to type, or the server's to stamp or derive. A field a
// model gains of those kinds fails here until it is named.
TEST_F(LanOperationRightsTest, EveryPersonDateStateNumberOrAmountOfARecordATillWritesIsNamed) {
    // Findings are collected and compared at the end, so one run names every missing field. The
    // first list holds fields nobody has claimed, the second holds types and lists that could not
    // be read.
    std::vector<std::string> innomes, sansModele;
    for (const auto& type : recordTypesATillWrites()) {
        const auto champs = lanRecordServerFieldsOf(type);
        // A type without a declaration is left to the next test, which fails on it. A type that
        // gives a reason for having no server field has nothing to compare here.
        if (!champs || !champs->noneBecause.empty()) continue;
        const auto modele = modeleVierge(type);
        if (!modele || !modele->is_object()) {
            sansModele.push_back(type);
            continue;
        }
        // A field is settled once it is named on either side, by the server's fields or by the
        // user's. Names inside a list carry the list's path, so the set mixes plain names with
        // names of the form "lignes[].x".
        std::set<std::string> nommes;
        for (const auto& f : champs->fields()) nommes.insert(f);
        for (const auto& f : champs->userFields) nommes.insert(f);
        // Checks the keys of one object under a prefix. For a field x in the items of "lignes" the
        // name looked up is "lignes[].x", and it is reported with the type in front. The id and
        // keys starting with an underscore are left out.
        const auto lire = [&](const Json& m, const std::string& prefixe) {
            for (const auto& [key, value] : m.items())
                if (key != "id" && !key.starts_with("_") &&
                    nommeUnePersonneUneDateUnEtatUnNumeroOuUnMontant(key, value) && !nommes.contains(prefixe + key))
                    innomes.push_back(type + "." + prefixe + key);
        };
        lire(*modele, "");
        // The second pass goes one level down, into the lists of the record. Lists held by the
        // items themselves are not entered, since lire does not call itself.
        for (const auto& [key, value] : modele->items()) {
            // A list the server writes whole is named whole.
            if (!value.is_array() || key.starts_with("_") || nommes.contains(key)) continue;
            // An unknown list is recorded with "[]" after its name and the loop goes on, which
            // sets it apart from a whole type without a model.
            const auto element = modelesDesElements().find(type + "." + key);
            if (element == modelesDesElements().end()) {
                sansModele.push_back(type + "." + key + "[]");
                continue;
            }
            // An empty optional means plain values and is passed over. Otherwise the item's fields
            // go through the same check as those of the record.
            if (const auto item = element->second(); item && item->is_object()) lire(*item, key + "[].");
        }
    }
    // Joins the names with commas so that they appear in the failure message itself. The
    // comparison is with an empty text, which is what an empty list gives.
    const auto liste = [](const std::vector<std::string>& v) {
        std::string out;
        for (const auto& e : v) out += (out.empty() ? "" : ", ") + e;
        return out;
    };
    EXPECT_EQ(liste(innomes), "") << "neither the user's, nor stamped, nor derived";
    EXPECT_EQ(liste(sansModele), "") << "no model to read the fields of";
}

// Every record type a till may write declares the fields that are the
// server's: a new one fails here until they are written down.
TEST_F(LanOperationRightsTest, EveryRecordTypeATillWritesDeclaresItsServerFields) {
    const auto types = recordTypesATillWrites();
    // The patch kinds declare theirs as they are made; every record a form
    // patches is a record a till writes.
    const auto& kinds = RecordPatchKinds::instance();
    // A floor on the size of the set: should one of its sources come back empty, the loop below
    // would have little or nothing to check and would pass.
    EXPECT_GT(types.size(), 45u);
    for (const auto& type : types) {
        const auto fields = lanRecordServerFieldsOf(type);
        // Either fields or a written reason for having none will do. An entry with neither fails
        // like a missing one, so a type cannot be declared and left blank.
        EXPECT_TRUE(fields && (!fields->fields().empty() || !fields->noneBecause.empty())) << type;
    }
    // A patch keeps a record's making and later steps as stored and stamps
    // its change: what only its operations set must be out of its form's reach.
    for (const auto& collection : kinds.collections()) {
        const auto fields = lanRecordServerFieldsOf(recordPatchRecordType(collection));
        if (!fields) continue;
        const auto& spec = kinds.spec(collection);
        // Fields inside a list are skipped, because their path contains "[]" and the form's fields
        // are compared here by plain name. For the others, a field set by an operation may be
        // modifiable only if it is in horodatage.
        for (const auto& field : fields->byOperation)
            EXPECT_FALSE(field.find("[]") == std::string::npos && spec.modifiable(field) &&
                         !spec.horodatage.contains(field))
                << collection << " lets its form write " << field;
    }
}

// Arguments that hold value at an argument path, as a till sends them:
// "vente.id" {"vente": {"id": v}}, "ids[]" {"ids": [v]}.
Json argumentsAuChemin(const std::string& chemin, const Json& valeur) {
    // Works from the left, one part of the path per call. For "lignes[].id" and 5, the first call
    // cuts off "lignes[]", drops the brackets and asks for "id" with 5, which gives {"id": 5}. The
    // result is put in an array under "lignes": {"lignes": [{"id": 5}]}. A path with no dot ends
    // the recursion with the value itself.
    const auto point = chemin.find('.');
    std::string partie = chemin.substr(0, point);
    const bool liste = partie.ends_with("[]");
    if (liste) partie.resize(partie.size() - 2);
    const Json dedans = point == std::string::npos ? valeur : argumentsAuChemin(chemin.substr(point + 1), valeur);
    return Json{{partie, liste ? Json::array({dedans}) : dedans}};
}

// The permissions that hold exactly a right as describe() writes it (its
// first alternative); none for the rights every account or no account holds.
std::optional<users::PermissionMap> permissionsDuDroit(const std::string& droit) {
    // When there is no separator, find returns npos and substr keeps the whole text, so a single
    // right needs no case of its own. For "fournisseurs/creer | achat/associer_prix" the account
    // receives fournisseurs/creer only, which is enough since either one opens the operation.
    const std::string premier = droit.substr(0, droit.find(" | "));
    const auto barre = premier.find('/');
    // "tout compte actif" and "administrateur" have no slash. The empty optional tells the caller
    // to use one of the accounts that already exist.
    if (barre == std::string::npos) return std::nullopt;
    const std::string module = premier.substr(0, barre), fonction = premier.substr(barre + 1);
    return users::PermissionMap{{module, {fonction == "*" ? std::string("lire") : fonction}}};
}

// Over every registered operation that names or creates a record, asked by
// an account holding exactly its right: the record named not stored, an id
// it creates already stored, a record in a state it does not take, another
// user's record. Each is refused with its own text and nothing moves.
TEST_F(LanOperationRightsTest, EveryDeclaredRecordIsRefusedMissingStoredInTheWrongStateOrAnothers) {
    // One sale paid and one cancelled: an operation that takes either state still finds the other
    // to be refused on. The rest of the stored records serve the same loop, by being in a refused
    // state, by belonging to the administrator or by having an id already taken.
    serveur.db.addVente(ventes::Vente{.id = "v-payee", .reference = "BR-payee", .statut = ventes::StatutVente::payee});
    serveur.db.addVente(ventes::Vente{.id = "v-annulee", .reference = "TK-annulee", .statut = ventes::StatutVente::annulee});
    serveur.db.addSessionCaisse(ventes::SessionCaisse{.id = "s-admin", .reference = "S-admin",
                                                      .caissierId = "u-admin", .statut = ventes::StatutCaisse::ouverte});
    serveur.db.addCommentaire(Commentaire{.id = "cmt-admin", .targetId = "a1", .targetType = "article",
                                          .userId = "u-admin", .content = "Vu", .createdAt = DateTime::now()});
    serveur.db.addClientModel(clients::Client{.id = "c1", .code = "C1", .nom = "Client"});
    serveur.db.addFacture(facturation::Facture{.id = "f1", .numero = "F-1"});
    serveur.db.addConversation(conversation::InternalConversation{
        .id = "conv-admin", .participantIds = {"u-admin", "u-caisse"}, .createdAt = DateTime::now(),
        .updatedAt = DateTime::now()});
    serveur.db.addConge(personnel::Conge{.id = 7, .personnelId = 1, .statut = personnel::StatutConge::annule});
    // Deleted on the server machine: kept stored, marked, until the cloud has
    // the deletion, and gone to every operation meanwhile.
    catalogue::Article supprime;
    // Added and then deleted, so that the id is known to the database and yet must be answered as
    // missing. An id that was never stored could not show this.
    supprime.id = "a-supprime";
    serveur.db.addArticle(supprime);
    serveur.db.deleteArticle("a-supprime");
    serveur.db.addDepartment(personnel::Department{.id = 41, .nom = "Fermé"});
    serveur.db.deleteDepartment(41);
    // Keyed by collection, with the id in the type that collection uses: text for an article, a
    // number for a department.
    const std::map<std::string, Json> marquesSupprimes{{"articles", "a-supprime"}, {"departments", 41}};

    auto& registry = LanOperationRegistry::instance();
    int comptes = 0, refus = 0;
    // Sends one request that must be refused and checks all of it: the status, the exact reason,
    // no row written and no key kept. The reason matters because 422 alone could come from another
    // rule, such as an argument left out. Each call is counted for the total at the end.
    const auto refuse = [&](const std::string& qui, const std::string& nom, const Json& args,
                            const std::string& raison, const char* cas) {
        SCOPED_TRACE(nom + " " + cas + " " + args.dump());
        const auto avant = ecritures();
        const auto cles = AppliedOperations::count(serveur.db);
        const LanResponse r = demander(qui, nom, args);
        // The account has the right, so 403 here would mean that the permission built for it did
        // not match the operation's right.
        EXPECT_EQ(r.status, 422) << r.body;
        EXPECT_EQ(corps(r).value("reason", ""), raison);
        EXPECT_EQ(ecritures(), avant);
        EXPECT_EQ(AppliedOperations::count(serveur.db), cles);
        ++refus;
    };
    for (const auto& nom : registry.names()) {
        if (nom.starts_with("test.")) continue;
        const auto entree = registry.entry(nom);
        const LanOperationDeclaration d = lanOperationDeclaration(registry, nom);
        // Operations that give a reason for naming no record have nothing to refuse, and those for
        // machines only cannot be reached by the accounts used here.
        if (!d.noRecord.empty() || entree->right.forMachinesOnly()) continue;
        // An account holding exactly the right; an administrator's for the
        // rights only administrators hold, the shop's first account for any.
        std::string qui = entree->right.describe() == "administrateur" ? "gerant" : "rien";
        if (const auto droits = permissionsDuDroit(entree->right.describe())) {
            // A new account for each operation, "t1", "t2" and so on, holding that one permission.
            // With a shared account the permissions would add up, and a refusal or a success could
            // no longer be tied to the right being tested.
            qui = "t" + std::to_string(++comptes);
            compte(("u-" + qui).c_str(), qui.c_str(), false, *droits);
        }
        // The sync documents name the cash sessions so.
        const auto documents = [&](const std::string& collection) {
            return serveur.db.getAllDocumentsAsJsonList(collection == "sessions_caisse" ? "sessionsCaisse" : collection);
        };
        const auto absent = [](const std::string& collection) {
            // The id has the type the collection uses, a number where documents are numbered and
            // text elsewhere. With the wrong type the request could be refused for its form, not
            // because the record is missing.
            return syncNumbersDocuments(collection) ? Json(987654321) : Json("absent-136");
        };
        // A stored record of the collection in a state the declaration does not take.
        const auto etatRefuse = [&](const LanOperationRecord& r, const std::string& collection,
                                    const std::string& argument) {
            // Looks for the first stored record whose state is not among those accepted and
            // expects it to be refused with the declaration's own text. A declaration without a
            // state field has no such case, and if no stored record is in a refused state, no
            // request is sent.
            if (r.stateField.empty()) return;
            for (const Json& doc : documents(collection)) {
                const std::string etat = doc.value(r.stateField, "");
                if (std::find(r.states.begin(), r.states.end(), etat) == r.states.end()) {
                    refuse(qui, nom, argumentsAuChemin(argument, doc.value("id", Json())), r.wrongState, "état");
                    return;
                }
            }
        };
        if (!d.records.empty()) {
            // Only the first declared record is tried, and its id is the sole argument sent. The
            // expected text therefore comes back only if the record is checked before the
            // operation looks for its other arguments.
            const LanOperationRecord& r = d.records.front();
            refuse(qui, nom, argumentsAuChemin(r.idArgument, absent(r.collection)), r.missing, "absent");
            etatRefuse(r, r.collection, r.idArgument);
            if (const auto m = marquesSupprimes.find(r.collection); m != marquesSupprimes.end())
                refuse(qui, nom, argumentsAuChemin(r.idArgument, m->second), r.missing, "marqué supprimé");
            // The administrator's record, or one he alone of the accounts here takes part in.
            const auto deLAdministrateur = [](const Json& proprietaire) {
                // The owner field holds one user id or a list of participants. The conversation
                // stored above is of the second kind: it includes the administrator, and the
                // account asking is not in it.
                return proprietaire == "u-admin" ||
                       (proprietaire.is_array() && std::find(proprietaire.begin(), proprietaire.end(),
                                                             Json("u-admin")) != proprietaire.end());
            };
            // Skipped for the administrator's own account, since a record of "u-admin" is not
            // another user's for it. One such record is enough, hence the break.
            if (!r.ownerField.empty() && qui != "gerant")
                for (const Json& doc : documents(r.collection))
                    if (deLAdministrateur(doc.value(r.ownerField, Json()))) {
                        refuse(qui, nom, argumentsAuChemin(r.idArgument, doc.value("id", Json())), r.notYours,
                               "d'un autre");
                        break;
                    }
            // An operation that names an existing record stops here. The creation cases below are
            // for those that declare creations only.
            continue;
        }
        for (const LanOperationCreation& c : d.creations) {
            // A stored id carried on is refused only in a state not taken.
            if (c.orStored) etatRefuse(*c.orStored, c.collection, c.idArgument);
            // A stored id is refused only when the caller chooses it and a repeat is an error.
            // That is not so when the server draws the id, when pressing again is answered, or
            // when a stored record is carried on.
            if (c.serverDrawsId || c.pressAgainAnswered || c.orStored) continue;
            const auto docs = documents(c.collection);
            // A collision needs a stored record. Where the collection is empty no case can be
            // made, and the next creation is tried.
            if (docs.empty()) continue;
            // The id of a stored record is sent as the id of a new one. A declaration without its
            // own text is expected to give the general message.
            refuse(qui, nom, argumentsAuChemin(c.idArgument, docs.front().value("id", Json())),
                   c.exists.empty() ? "Un enregistrement existe déjà sous cet identifiant" : c.exists, "déjà stocké");
            break;
        }
    }
    // Every operation naming a record met a missing one, and many more cases ran.
    EXPECT_GT(refus, 80);
}

TEST_F(LanOperationRightsTest, AKeyReplayedByAnotherAccountIsANewKey) {
    // One body for all the requests of this test, so that only the account and the key can explain
    // a different answer.
    const Json departements{{"departments", Json::array({personnel::Department{.id = 1, .nom = "Ventes"}.toJson()})}};
    const LanResponse premier = demander("rh", kSeedDepartmentsOperation, departements, "cle-rh");
    ASSERT_EQ(premier.status, 200) << premier.body;
    EXPECT_EQ(corps(premier)["result"]["seeded"], true);
    // The other account's request runs for itself: nothing left to seed.
    const LanResponse autre = demander("rh2", kSeedDepartmentsOperation, departements, "cle-rh");
    ASSERT_EQ(autre.status, 200) << autre.body;
    // The same key from another account is not a replay, so the operation really runs. It seeds
    // nothing because the first request already stored the department, which is why the result
    // differs from the first one.
    EXPECT_EQ(corps(autre)["replayed"], false);
    EXPECT_EQ(corps(autre)["result"]["seeded"], false);
    // An account without the right never reaches the key.
    EXPECT_EQ(demander("caissier", kSeedDepartmentsOperation, departements, "cle-rh").status, 403);
    // The first account's own retry is still its first result.
    const LanResponse encore = demander("rh", kSeedDepartmentsOperation, departements, "cle-rh");
    // Run afresh, this request would now answer false for "seeded", as it did for the other
    // account. It has to give true again, which shows that the first result was kept and returned.
    EXPECT_EQ(corps(encore)["replayed"], true);
    EXPECT_EQ(corps(encore)["result"], corps(premier)["result"]);
}

TEST_F(LanOperationRightsTest, TheActorIsTheCallerAndAMachineNamesOnlyAnAllowedUser) {
    // A cashier naming the administrator opens its own session, under its own name.
    const LanResponse ouverture = demander(
        "caissier", ventes::kOpCaisseOuvrir,
        Json{{"caissierId", "u-admin"}, {"caissierNom", "Administrateur"}, {"fondCaisse", 1000}});
    // Naming somebody else is not an error for an ordinary account: the request succeeds and the
    // names it carries are set aside.
    ASSERT_EQ(ouverture.status, 200) << ouverture.body;
    const auto sessions = serveur.db.getSessionsCaisse();
    ASSERT_EQ(sessions.size(), 1u);
    // The id and the name both come from the account that signed in. The name sent,
    // "Administrateur", must not appear, and the administrator must be left without an open
    // session.
    EXPECT_EQ(sessions[0].caissierId, "u-caisse");
    EXPECT_EQ(sessions[0].caissierNom, "Prénom-caissier Nom");
    EXPECT_FALSE(serveur.db.getSessionCaisseOuverteParCaissier("u-admin"));

    // A client machine (an administrator's credential) names its till's user:
    // unknown, or without the right, refused with nothing stored.
    const Json ouvrir{{"fondCaisse", 500}};
    // Read after the cashier's session was stored, so that only the three refused requests are
    // measured.
    const auto avant = ecritures();
    // Three ways to be refused: an id that does not exist, an account with no permission, and one
    // whose permission is in another module. The caller is an administrator each time, so it is
    // the right of the user named that decides.
    for (const char* qui : {"inconnu", "u-rien", "u-rh"}) {
        SCOPED_TRACE(qui);
        Json a = ouvrir;
        a["caissierId"] = qui;
        const LanResponse r = demander("gerant", ventes::kOpCaisseOuvrir, a);
        EXPECT_EQ(r.status, 403) << r.body;
    }
    EXPECT_EQ(ecritures(), avant);
    EXPECT_EQ(serveur.db.getSessionsCaisse().size(), 1u);
}

TEST_F(LanOperationRightsTest, TheTreasurySupplyAndFinalisationCheckTheirRules) {
    // The operation claims to have been entered by the administrator, while other accounts send
    // it. What is stored has to name the sender instead.
    tresorerie::OperationTresorerie o{.id = "op1", .numero = "OPT-1", .type = tresorerie::TypeOperation::sortie,
                                      .compteId = "caisse", .dateOperation = DateTime::now(), .montant = 75000,
                                      .libelle = "Retrait", .statut = tresorerie::StatutOperation::brouillon,
                                      .createdBy = "u-admin", .createdByName = "Admin",
                                      .createdAt = DateTime::now(), .updatedAt = DateTime::now()};
    // A point-of-sale cashier stores no treasury operation.
    EXPECT_EQ(demander("caissier", tresorerie::kOpAjouterOperation, Json{{"operation", o.toJson()}}).status, 403);
    // The refusal is also checked in the database: no operation may be there under this id before
    // the treasurer sends the same one.
    EXPECT_FALSE(serveur.db.getOperationTresorerieById("op1"));
    // The treasurer does, recorded as itself; a change keeps who entered it.
    const LanResponse ajout = demander("tresorier", tresorerie::kOpAjouterOperation, Json{{"operation", o.toJson()}});
    ASSERT_EQ(ajout.status, 200) << ajout.body;
    EXPECT_EQ(serveur.db.getOperationTresorerieById("op1")->createdBy, "u-treso");
    // A hand entry is a draft whatever the copy says: sent validated and
    // reconciled, it moves no balance until approved.
    tresorerie::OperationTresorerie validee = o;
    // A new id and number keep this copy apart from the operation just stored, so that the status
    // and the reconciled flag are the only things put to the test.
    validee.id = "op2";
    validee.numero = "OPT-2";
    validee.statut = tresorerie::StatutOperation::validee;
    validee.estRapprochee = true;
    ASSERT_EQ(demander("tresorier", tresorerie::kOpAjouterOperation, Json{{"operation", validee.toJson()}}).status, 200);
    EXPECT_EQ(serveur.db.getOperationTresorerieById("op2")->statut, tresorerie::StatutOperation::brouillon);
    EXPECT_FALSE(serveur.db.getOperationTresorerieById("op2")->estRapprochee);
    // No route takes a stored operation back from a machine.
    tresorerie::OperationTresorerie change = o;
    change.montant = 1;
    change.statut = tresorerie::StatutOperation::validee;
    // The name is not in the table of rights, so no such operation is registered. The test accepts
    // whatever refusal comes back, then reads the store: the amount must still be 75000, not 1,
    // and the status still a draft.
    EXPECT_NE(demander("tresorier", "tresorerie.updateOperation", Json{{"operation", change.toJson()}}).status, 200);
    EXPECT_DOUBLE_EQ(serveur.db.getOperationTresorerieById("op1")->montant, 75000);
    EXPECT_EQ(serveur.db.getOperationTresorerieById("op1")->statut, tresorerie::StatutOperation::brouillon);

    // A supply of a negative quantity is refused, the row untouched.
    tavrin::testing::stockerLieu(serveur.db, "E1", "W1");  // the server's location, in its warehouse
    catalogue::Approvisionnement a;
    a.article = *serveur.db.getArticleById("a1");
    a.emplacementId = "E1";
    a.quantite = -90;
    a.userId = "u-admin";
    // Called once the quantity and the location are set, and again below when the quantity becomes
    // 5, because the supply prepared for -90 cannot stand for the new one.
    a = catalogue::ApprovisionnementService::preparer(a);
    const LanResponse negatif = demander("magasinier", catalogue::kOpApprovisionner, a.toJson());
    EXPECT_EQ(negatif.status, 422) << negatif.body;
    // The location starts at 500 for this article. The refused supply leaves it there, and the
    // accepted one of 5 brings it to 505.
    EXPECT_DOUBLE_EQ(serveur.rang("a1", "E1"), 500);
    a.quantite = 5;
    a = catalogue::ApprovisionnementService::preparer(a);
    const LanResponse positif = demander("magasinier", catalogue::kOpApprovisionner, a.toJson());
    ASSERT_EQ(positif.status, 200) << positif.body;
    EXPECT_DOUBLE_EQ(serveur.rang("a1", "E1"), 505);
    // The supply was sent with "u-admin" as its user, yet the stock movement names the storekeeper
    // who made the request.
    EXPECT_EQ(serveur.db.getMouvementStockById(a.id)->userId, std::optional<std::string>("u-mag"));

    // A parked draft with no approved destocking request stays a draft.
    ventes::Vente v{.id = "v1", .reference = "BR-v1", .date = DateTime::now(), .emplacementId = "E1"};
    // The line asks for 2 units at the location that now holds 505, so stock is not what stands in
    // the way. The missing approval is the only obstacle.
    v.lignes.push_back({.id = "l1", .articleId = "a1", .articleNom = "Article a1", .quantite = 2,
                        .prixUnitaireHT = 1000, .emplacementId = "E1"});
    v.statut = ventes::StatutVente::brouillon;
    v.createdBy = "caissier";  // counted, once approved, in that cashier's open till
    serveur.db.addVente(v);
    // The till's caissierId is the same text as the sale's createdBy, which ties the sale to this
    // open session once it is paid.
    serveur.db.addSessionCaisse({.id = "sc1", .reference = "CAISSE-1", .dateOuverture = DateTime::now(),
                                 .caissierId = "caissier"});
    // A request linked to the sale through venteId and still waiting for a decision. While it
    // waits, finalising the sale has to be refused.
    serveur.db.addMouvementStock({.id = "dd1", .type = stocks::TypeMouvement::sortie, .date = DateTime::now(),
                                  .venteId = std::string("v1"),
                                  .statut = stocks::StatutDemande::demandeDestockageEnAttente});
    // The right comes first and the rule after it: the account without permission gets 403, and
    // the storekeeper, who has it, gets 422 for the same sale.
    EXPECT_EQ(demander("rien", ventes::kOpFinaliserVente, Json{{"venteId", "v1"}}).status, 403);
    const LanResponse sansDemande = demander("magasinier", ventes::kOpFinaliserVente, Json{{"venteId", "v1"}});
    EXPECT_EQ(sansDemande.status, 422) << sansDemande.body;
    EXPECT_EQ(serveur.db.getVenteById("v1")->statut, ventes::StatutVente::brouillon);
    // The refused attempt took nothing from the location, which still holds the 505 left by the
    // supply.
    EXPECT_DOUBLE_EQ(serveur.rang("a1", "E1"), 505);
    // Once the keeper approved the request, the sale is finalised.
    const LanResponse decision =
        demander("magasinier", stocks::kOpDeciderDemande, Json{{"demandeId", "dd1"}, {"valider", true}});
    ASSERT_EQ(decision.status, 200) << decision.body;
    // No second call to finalise is made: approving the request is enough to turn the draft into a
    // paid sale, and the person recorded as having validated it is the storekeeper who approved,
    // not the cashier who made it.
    EXPECT_EQ(serveur.db.getVenteById("v1")->statut, ventes::StatutVente::payee);
    EXPECT_EQ(serveur.db.getVenteById("v1")->validatedBy, std::optional<std::string>("u-mag"));
}

}  // namespace
}  // namespace tavrin::testing
