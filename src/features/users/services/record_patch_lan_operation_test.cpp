/*
 * Puts the application's edit forms against a record that moves after they opened it, on the
 * server machine itself and from a client machine. A table of cases pairs a form's save with a
 * change made elsewhere, and one test drives every case through the same two rounds: different
 * fields edited, then the same field. The fixture puts a proxy between client and server, so a
 * test can drop answers on their way back. The remaining tests cover an invoice validated
 * meanwhile, stock deltas a client may not write, cached lists and their listeners, and a save
 * whose answers were lost. Results are read back from the server's database.
 */
#include "features/users/services/record_patch_lan_operation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <thread>

#include "compte_tresorerie_ouvert.h"
#include "core/database/isar_database_service_native.h"
#include "core/database/record_patch.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_core.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "database_service_fixture.h"
#include "features/catalogue/services/article_save_service.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/crm/services/crm_activity_service.h"
#include "features/devis/services/devis_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/fournisseurs/services/fournisseur_service.h"
#include "features/stocks/services/article_entrepot_service.h"
#include "features/stocks/services/entrepot_service.h"
#include "features/stocks/services/stock_lan_operations.h"
#include "features/tresorerie/services/depot_compte_client.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "lan_lossy_proxy.h"
#include "platform/plugins/secure_key_store.h"
#include "temp_dir.h"
#include "lan_site_machines.h"

#include <QCoreApplication>

namespace tavrin::testing {
namespace {

// The user the services below act as: the acteur callbacks return a copy of it, and the article
// save takes it directly. It is an administrator, so a refusal in these tests comes from the state
// of the record and not from a missing right.
const users::User kAdminPatch{.id = "admin", .username = "admin", .isAdmin = true};

// A client machine over the real data repository.
using PostePatch = tavrin::testing::LanClientMachineInTempDir<>;

// The services a form saves through, on one machine's database service.
struct ServicesDuPoste {
    // The services are wired to each other by address: facturation takes &compta, devis and treso
    // take &facturation. Those addresses point inside this object, so it has to stay where it was
    // built; the fixture holds it by unique_ptr and does not copy it.
    explicit ServicesDuPoste(IsarDatabaseService& db)
        : db(db),
          compta(db),
          facturation({.database = &db, .compta = &compta, .acteur = [] { return std::optional(kAdminPatch); }}),
          devis({.database = &db, .facturation = &facturation}),
          fournisseurs({.database = &db, .acteur = [] { return std::optional(kAdminPatch); }}),
          treso(db, compta, {.facturation = &facturation, .acteur = [] { return std::optional(kAdminPatch); }}),
          prix(db) {}
    IsarDatabaseService& db;
    // Members are built in the order declared here, whatever the order of the initialiser list.
    // Keep compta before facturation, and facturation before devis and treso, or a service would
    // be handed one that is not constructed yet.
    comptabilite::ComptabiliteService compta;
    facturation::FacturationService facturation;
    devis::DevisService devis;
    fournisseurs::FournisseurService fournisseurs;
    tresorerie::TresorerieService treso;
    stocks::ArticleEntrepotService prix;
};

// One edit form: the record it opens, its save of one text field (through
// the form's own service), the real road that moves a figure it shows
// meanwhile, and that figure read back.
struct FormeCas {
    // Shown through SCOPED_TRACE, so a failed check inside the shared loop says which form it
    // belongs to.
    const char* nom;
    // Runs once per case and per machine kind, on the server's database even when the form is on a
    // client machine.
    std::function<void(IsarDatabaseService&)> creer;
    // Serves twice: it gives the form its opening state, and later reads the stored record back
    // for the checks. It must read the database afresh at each call and keep nothing between
    // calls.
    std::function<Json(IsarDatabaseService&)> ouvrir;
    // Builds the edited record from ouvert, never from a new read: the stale copy is what the case
    // is about. The session comes from the caller because a second press has to go through the
    // same one as the first.
    std::function<void(ServicesDuPoste&, RecordPatchSession&, const Json& ouvert, const std::string& texte)> enregistrer;
    std::function<std::string(const Json&)> champ;  // the edited field, read back
    // Run on the server's services, once per case, between the opening and the first save. It
    // cannot run on the client machine in every case: a bare updateStock from there is refused, as
    // a later test checks.
    std::function<void(ServicesDuPoste&)> entreTemps;
    std::function<double(const Json&)> figure;  // the figure the road moved
    // Checked after the first save and again after the conflict round, so it must still hold once
    // the form has saved several times.
    double figureAttendue;
    // Part of the exact message expected from the conflict. It is the wording shown to the user,
    // which can differ from the JSON key: nom is "Nom" for a client but "Raison sociale" for a
    // supplier.
    std::string libelle;  // the edited field's label in the conflict message
};

// The fallback of -1 is a value no case expects, so a missing figure fails the comparison instead
// of passing for a zero.
double nombreDe(const Json& j, const char* k) { return json::doubleOr(j, k, -1); }

// All the cases run one after the other in one database, so a new case needs an id not yet used in
// its collection. The price group and the coverage rule are read back with at(0), so a second
// group, or a second rule for tp1, would make those reads ambiguous.
std::vector<FormeCas> formes() {
    using namespace catalogue;
    std::vector<FormeCas> cas;
    cas.push_back({
        .nom = "client, après un dépôt",
        .creer = [](IsarDatabaseService& db) {
            db.addClientModel(clients::Client{.id = "cli1", .code = "CLI000001", .nom = "DUPONT"});
        },
        .ouvrir = [](IsarDatabaseService& db) { return db.getClientModelById("cli1")->toJson(); },
        .enregistrer = [](ServicesDuPoste& s, RecordPatchSession& session, const Json& ouvert, const std::string& t) {
            // The copy comes from the opened JSON, so it still carries the balance from before the
            // deposit while the store holds 500. Handing vers both the opened and the edited
            // record lets the session tell the typed name from that stale balance, which differs
            // from the store but not from what was opened.
            auto c = clients::Client::fromJson(ouvert);
            c.nom = t;
            session.appliquer(s.db, {session.vers(patch_collections::kClients, c.id, ouvert, c.toJson())});
        },
        .champ = [](const Json& j) { return json::stringOr(j, "nom", ""); },
        .entreTemps = [](ServicesDuPoste& s) {
            // Handed in at the till: the account's movement, its settlement and its entry.
            tresorerie::enregistrerDepotCompteClient(
                s.db, tresorerie::DepotCompteClient{
                          .mouvement = clients::MouvementCompteClient::nouveau(
                              {.clientId = "cli1", .type = clients::TypeMouvementCompte::credit, .montant = 500,
                               .origine = clients::OrigineM::depot}),
                          .nomMode = "Espèces"});
        },
        .figure = [](const Json& j) { return nombreDe(j, "solde"); },
        .figureAttendue = 500,
        .libelle = "Nom",
    });
    // Stock opens at 10 and the sale takes 3, so 7 must remain although the form's copy still says
    // 10. A save that wrote the whole article back would return the sold units to stock.
    cas.push_back({
        .nom = "article, après une vente",
        .creer = [](IsarDatabaseService& db) {
            db.addArticle(Article{.id = "a1", .categorieId = "cat1", .code = "PDT000001", .nom = "Pomme",
                                  .prixVente = 150, .stockActuel = 10});
        },
        .ouvrir = [](IsarDatabaseService& db) { return db.getArticleById("a1")->toJson(); },
        .enregistrer = [](ServicesDuPoste& s, RecordPatchSession& session, const Json& ouvert, const std::string& t) {
            const auto a = Article::fromJson(ouvert);
            // The form state is filled by hand as a screen would fill it. Category, prices and tax
            // are copied from the opened article, as text for the amounts, so that the name is the
            // one value meant to differ.
            ArticleFormState f;
            f.article = a;
            f.nom = t;
            f.categorieId = a.categorieId;
            f.prixAchat = std::to_string(a.prixAchat);
            f.prixVente = std::to_string(a.prixVente);
            f.tva = std::to_string(a.tva);
            // The article was opened with no variants, so the save has an empty list to compare
            // with.
            f.variantesOuvertes = std::vector<ArticleVariante>{};
            // The session belongs to the test and outlives this call, while the form state wants a
            // shared_ptr. The empty deleter lends it without giving it away: an ordinary one would
            // delete an object on the caller's stack when f goes out of scope. Lending the same
            // session also lets the second press find what the first one left in it.
            f.patchSession = std::shared_ptr<RecordPatchSession>(&session, [](RecordPatchSession*) {});
            std::optional<ArticleIdentite> identite;
            ArticleSaveService({.db = s.db, .prixEntrepot = s.prix}).enregistrer(f, kAdminPatch, identite);
        },
        .champ = [](const Json& j) { return json::stringOr(j, "nom", ""); },
        .entreTemps = [](ServicesDuPoste& s) { s.db.updateStock("a1", -3); },
        .figure = [](const Json& j) { return nombreDe(j, "stockActuel"); },
        .figureAttendue = 7,
        .libelle = "Nom",
    });
    // Here the moving figure sits inside a list element, not on the record itself. The form's copy
    // holds the line with stockVendu at 0 while the store has 4, so changes have to be worked out
    // line by line: sending back the whole list for a new name would erase the sale.
    cas.push_back({
        .nom = "formule, après une vente de son lot",
        .creer = [](IsarDatabaseService& db) {
            db.addFormule(Formule{.id = "f1", .nom = "Menu", .prixVente = 10,
                                  .lignes = {{.id = "l1", .formuleId = "f1", .articleId = "a1", .articleNom = "Pain",
                                              .stockAlloue = 20}}});
        },
        .ouvrir = [](IsarDatabaseService& db) { return db.getFormuleById("f1")->toJson(); },
        .enregistrer = [](ServicesDuPoste& s, RecordPatchSession& session, const Json& ouvert, const std::string& t) {
            auto f = Formule::fromJson(ouvert);
            f.nom = t;
            session.appliquer(s.db, {session.vers(patch_collections::kFormules, f.id, ouvert, f.toJson())});
        },
        .champ = [](const Json& j) { return json::stringOr(j, "nom", ""); },
        .entreTemps = [](ServicesDuPoste& s) {
            // As a sale counts it: a fresh read and the lines' counters moved.
            auto f = *s.db.getFormuleById("f1");
            auto lignes = f.lignes;
            lignes[0].stockVendu += 4;
            s.db.updateFormule(f.copyWith(std::move(lignes)));
        },
        .figure = [](const Json& j) { return nombreDe(j["lignes"][0], "stockVendu"); },
        .figureAttendue = 4,
        .libelle = "Nom",
    });
    cas.push_back({
        .nom = "fournisseur, après une commande",
        .creer = [](IsarDatabaseService& db) {
            db.addFournisseur(fournisseurs::Fournisseur{.id = "frn1", .code = "F1", .nom = "GROSSISTE"});
        },
        .ouvrir = [](IsarDatabaseService& db) { return db.getFournisseurById("frn1")->toJson(); },
        .enregistrer = [](ServicesDuPoste& s, RecordPatchSession& session, const Json& ouvert, const std::string& t) {
            // Base stays as opened and only the copy is edited. The service takes both, since the
            // edited record alone would not show which values were typed and which were merely
            // carried along.
            const auto base = fournisseurs::Fournisseur::fromJson(ouvert);
            auto f = base;
            f.nom = t;
            s.fournisseurs.modifierFournisseur(base, f, session);
        },
        .champ = [](const Json& j) { return json::stringOr(j, "nom", ""); },
        .entreTemps = [](ServicesDuPoste& s) {
            auto f = *s.db.getFournisseurById("frn1");
            f.totalAchats += 1000;
            f.nombreCommandes += 1;
            s.db.updateFournisseur(f);
        },
        .figure = [](const Json& j) { return nombreDe(j, "totalAchats"); },
        .figureAttendue = 1000,
        .libelle = "Raison sociale",
    });
    // The balance starts at 0 and one validated entry of 900 moves it. The operation goes through
    // the treasury service, because an account's balance is not a field that a form's patch may
    // carry.
    cas.push_back({
        .nom = "compte de trésorerie, après une opération",
        .creer = [](IsarDatabaseService& db) {
            tavrin::testing::ouvrirCompteTresorerie(
                db, tresorerie::CompteTresorerie{.id = "cpt1", .numero = "CA-1", .nom = "Caisse"});
        },
        .ouvrir = [](IsarDatabaseService& db) { return db.getCompteTresorerieById("cpt1")->toJson(); },
        .enregistrer = [](ServicesDuPoste& s, RecordPatchSession& session, const Json& ouvert, const std::string& t) {
            const auto base = tresorerie::CompteTresorerie::fromJson(ouvert);
            auto c = base;
            c.nom = t;
            s.treso.modifierCompte(base, c, session);
        },
        .champ = [](const Json& j) { return json::stringOr(j, "nom", ""); },
        .entreTemps = [](ServicesDuPoste& s) {
            // Money in, validated: its balance and its entry move together.
            const DateTime now = DateTime::now();
            s.treso.addOperation(tresorerie::OperationTresorerie{
                .id = "op-900", .numero = "OPT-900", .type = tresorerie::TypeOperation::entree,
                .categorie = tresorerie::CategorieOperation::autreEntree, .compteId = "cpt1", .compteNom = "Caisse",
                .dateOperation = now, .montant = 900, .libelle = "Apport",
                .statut = tresorerie::StatutOperation::validee, .createdAt = now, .updatedAt = now});
        },
        .figure = [](const Json& j) { return nombreDe(j, "soldeCourant"); },
        .figureAttendue = 900,
        .libelle = "Nom",
    });
    // Unlike a stock or a balance, the global discount is itself a form field: two people edit the
    // same draft, one its discount and the other its notes. The invoice must still be a draft for
    // either save, as modifierFacture refuses it afterwards.
    cas.push_back({
        .nom = "facture brouillon, après une remise changée ailleurs",
        .creer = [](IsarDatabaseService& db) {
            db.addFacture(facturation::Facture{.id = "fac1", .numero = "FAC-1", .clientId = "cli1", .clientNom = "X",
                                               .lignes = {{.id = "lf1", .description = "Conseil", .quantite = 1,
                                                           .prixUnitaireHT = 100}}});
        },
        .ouvrir = [](IsarDatabaseService& db) { return db.getFactureById("fac1")->toJson(); },
        .enregistrer = [](ServicesDuPoste& s, RecordPatchSession& session, const Json& ouvert, const std::string& t) {
            const auto base = facturation::Facture::fromJson(ouvert);
            auto f = base;
            f.notes = t;
            s.facturation.modifierFacture(base, f, session);
        },
        .champ = [](const Json& j) { return json::stringOr(j, "notes", ""); },
        .entreTemps = [](ServicesDuPoste& s) {
            // The other form reads the invoice itself and uses a session of its own. Sharing the
            // session of the form under test would mix the memory of two separate screens.
            const auto base = *s.facturation.getFactureById("fac1");
            auto f = base;
            f.remiseGlobale = 5;
            RecordPatchSession autre;
            s.facturation.modifierFacture(base, f, autre);
        },
        .figure = [](const Json& j) { return nombreDe(j, "remiseGlobale"); },
        .figureAttendue = 5,
        .libelle = "Notes",
    });
    cas.push_back({
        .nom = "devis, après une remise changée ailleurs",
        .creer = [](IsarDatabaseService& db) {
            db.addDevis(devis::Devis{.id = "dev1", .numero = "DEV-1", .clientId = "cli1", .clientNom = "X",
                                     .lignes = {{.id = "ld1", .description = "Conseil", .quantite = 1,
                                                 .prixUnitaireHT = 100}}});
        },
        .ouvrir = [](IsarDatabaseService& db) { return db.getDevisById("dev1")->toJson(); },
        .enregistrer = [](ServicesDuPoste& s, RecordPatchSession& session, const Json& ouvert, const std::string& t) {
            const auto base = devis::Devis::fromJson(ouvert);
            auto d = base;
            d.notes = t;
            s.devis.modifierDevis(base, d, session);
        },
        .champ = [](const Json& j) { return json::stringOr(j, "notes", ""); },
        .entreTemps = [](ServicesDuPoste& s) {
            const auto base = *s.devis.getDevisById("dev1");
            auto d = base;
            d.remiseGlobale = 5;
            RecordPatchSession autre;
            s.devis.modifierDevis(base, d, autre);
        },
        .figure = [](const Json& j) { return nombreDe(j, "remiseGlobale"); },
        .figureAttendue = 5,
        .libelle = "Notes",
    });
    // The stock opens at 5 and the entry adds 4, giving 9. The second argument of
    // updateArticleVarianteStock is a difference and not the new level.
    cas.push_back({
        .nom = "variante d'article, après une entrée de stock",
        .creer = [](IsarDatabaseService& db) {
            db.addArticle(Article{.id = "a5", .categorieId = "cat1", .code = "PDT000005", .nom = "Chemise"});
            db.addArticleVariante(ArticleVariante{.id = "av5", .articleId = "a5", .varianteId = "var5",
                                                  .varianteNom = "Rouge", .prixVente = 10, .stockActuel = 5});
        },
        .ouvrir = [](IsarDatabaseService& db) { return db.getArticleVarianteById("av5")->toJson(); },
        .enregistrer = [](ServicesDuPoste& s, RecordPatchSession& session, const Json& ouvert, const std::string& t) {
            auto v = ArticleVariante::fromJson(ouvert);
            v.varianteNom = t;
            session.appliquer(s.db, {session.vers(patch_collections::kArticleVariantes, v.id, ouvert, v.toJson())});
        },
        .champ = [](const Json& j) { return json::stringOr(j, "varianteNom", ""); },
        .entreTemps = [](ServicesDuPoste& s) { s.db.updateArticleVarianteStock("av5", 4); },
        .figure = [](const Json& j) { return nombreDe(j, "stockActuel"); },
        .figureAttendue = 9,
        .libelle = "Nom",
    });
    cas.push_back({
        .nom = "tiers payant, après sa couverture changée ailleurs",
        .creer = [](IsarDatabaseService& db) {
            db.addTiersPayant(clients::TiersPayant{.id = "tp1", .code = "TP1", .nom = "Mutuelle", .couvertureDefaut = 0.5});
        },
        .ouvrir = [](IsarDatabaseService& db) { return db.getTiersPayantById("tp1")->toJson(); },
        .enregistrer = [](ServicesDuPoste& s, RecordPatchSession& session, const Json& ouvert, const std::string& t) {
            auto tp = clients::TiersPayant::fromJson(ouvert);
            tp.nom = t;
            session.appliquer(s.db, {session.vers(patch_collections::kTiersPayants, tp.id, ouvert, tp.toJson())});
        },
        .champ = [](const Json& j) { return json::stringOr(j, "nom", ""); },
        .entreTemps = [](ServicesDuPoste& s) {
            // Base and the edited copy come from one read, so the coverage is their only
            // difference: 0.5 before, 0.8 after. The patch therefore says nothing of the name,
            // which the form under test is about to change.
            const Json base = s.db.getTiersPayantById("tp1")->toJson();
            auto tp = clients::TiersPayant::fromJson(base);
            tp.couvertureDefaut = 0.8;
            RecordPatchSession autre;
            autre.appliquer(s.db, {autre.vers(patch_collections::kTiersPayants, tp.id, base, tp.toJson())});
        },
        .figure = [](const Json& j) { return nombreDe(j, "couvertureDefaut"); },
        .figureAttendue = 0.8,
        .libelle = "Nom",
    });
    cas.push_back({
        // Each side sets the rate of another client: both rates stay.
        .nom = "règle de couverture, après le taux d'un autre client posé ailleurs",
        .creer = [](IsarDatabaseService& db) {
            db.addRegleCouverture(clients::RegleCouverture{.id = "rc1", .tiersPayantId = "tp1", .refId = "a1",
                                                           .refNom = "Pomme", .tauxDefaut = 0.5});
        },
        .ouvrir = [](IsarDatabaseService& db) { return db.getReglesCouverture("tp1").at(0).toJson(); },
        .enregistrer = [](ServicesDuPoste& s, RecordPatchSession& session, const Json& ouvert, const std::string& t) {
            auto r = clients::RegleCouverture::fromJson(ouvert);
            r.refNom = t;
            // The opened rule has no rate for cliB, although the store has one by now. The map
            // must be compared key by key: replaced as a whole, it would drop the rate set
            // elsewhere. In the conflict round the opened rule already holds 0.9 for cliA, so the
            // name is the one field in dispute and the message stays in the singular.
            r.clientOverrides["cliA"] = 0.9;
            session.appliquer(s.db, {session.vers(patch_collections::kReglesCouverture, r.id, ouvert, r.toJson())});
        },
        .champ = [](const Json& j) { return json::stringOr(j, "refNom", ""); },
        .entreTemps = [](ServicesDuPoste& s) {
            const Json base = s.db.getReglesCouverture("tp1").at(0).toJson();
            auto r = clients::RegleCouverture::fromJson(base);
            r.clientOverrides["cliB"] = 0.25;
            RecordPatchSession autre;
            autre.appliquer(s.db, {autre.vers(patch_collections::kReglesCouverture, r.id, base, r.toJson())});
        },
        .figure = [](const Json& j) {
            // Adding both rates checks them with a single figure: 0.9 + 0.25 = 1.15. If one were
            // lost, the fallback of -1 would give -0.1 or -0.75.
            return nombreDe(j["clientOverrides"], "cliA") + nombreDe(j["clientOverrides"], "cliB");
        },
        .figureAttendue = 1.15,
        .libelle = "Élément couvert",
    });
    cas.push_back({
        // Each side adds an article to the group: both stay in it.
        .nom = "groupe de prix, après un article ajouté ailleurs",
        .creer = [](IsarDatabaseService& db) { db.addGroupe(clients::Groupe{.id = "grp1", .nom = "Gros"}); },
        .ouvrir = [](IsarDatabaseService& db) { return db.getGroupes().at(0).toJson(); },
        .enregistrer = [](ServicesDuPoste& s, RecordPatchSession& session, const Json& ouvert, const std::string& t) {
            auto g = clients::Groupe::fromJson(ouvert);
            g.nom = t;
            // This save runs several times in the test. From the second round on, the opened group
            // already holds a8, and adding it again could bring the list to three entries where
            // the case expects two, a7 and a8.
            if (std::find(g.articleIds.begin(), g.articleIds.end(), "a8") == g.articleIds.end())
                g.articleIds.push_back("a8");
            session.appliquer(s.db, {session.vers(patch_collections::kGroupes, g.id, ouvert, g.toJson())});
        },
        .champ = [](const Json& j) { return json::stringOr(j, "nom", ""); },
        .entreTemps = [](ServicesDuPoste& s) {
            const Json base = s.db.getGroupes().at(0).toJson();
            auto g = clients::Groupe::fromJson(base);
            g.articleIds.push_back("a7");
            RecordPatchSession autre;
            autre.appliquer(s.db, {autre.vers(patch_collections::kGroupes, g.id, base, g.toJson())});
        },
        .figure = [](const Json& j) { return static_cast<double>(j["articleIds"].size()); },
        .figureAttendue = 2,
        .libelle = "Nom",
    });
    cas.push_back({
        // The calendar's form: its reminder set elsewhere stays.
        .nom = "activité du calendrier, après son rappel posé ailleurs",
        .creer = [](IsarDatabaseService& db) {
            // Both dates derive from one reading of the clock, so the visit lasts exactly an hour,
            // and it lies two days ahead so that it is still to come while the test runs.
            const DateTime debut = DateTime::now() + std::chrono::hours(48);
            db.addActivite(crm::Activite{.id = "act1", .titre = "Visite", .dateDebut = debut,
                                         .dateFin = debut + std::chrono::hours(1), .creePar = "Awa"});
        },
        .ouvrir = [](IsarDatabaseService& db) { return db.getActiviteById("act1")->toJson(); },
        .enregistrer = [](ServicesDuPoste& s, RecordPatchSession& session, const Json& ouvert, const std::string& t) {
            const auto base = crm::Activite::fromJson(ouvert);
            auto a = base;
            a.titre = t;
            crm::CrmActivityService({.database = &s.db}).modifier(base, a, session);
        },
        .champ = [](const Json& j) { return json::stringOr(j, "titre", ""); },
        .entreTemps = [](ServicesDuPoste& s) {
            auto a = *s.db.getActiviteById("act1");
            a.rappelActive = true;
            a.rappelMinutesAvant = 30;
            s.db.updateActivite(a);
        },
        .figure = [](const Json& j) { return nombreDe(j, "rappelMinutesAvant"); },
        .figureAttendue = 30,
        .libelle = "Titre",
    });
    return cas;
}

// The parameter says where the form runs: true for a client machine that reaches the server
// through the proxy, false for the server machine itself. In the second case the form and the
// changes made elsewhere share one database but use separate service objects.
class EditionConcurrente : public DatabaseServiceTest, public ::testing::WithParamInterface<bool> {
protected:
    // The order matters. The base class provides the database, the operations are registered
    // before the server starts answering, the proxy needs the port the server obtained, and the
    // client machine needs the proxy's address. The services come last, since they are built on
    // those databases.
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        users::registerRecordPatchLanOperation(LanOperationRegistry::instance());
        stocks::registerStocksLanOperations(LanOperationRegistry::instance());
        // Port 0 lets the system choose a free port, so runs side by side do not collide; the real
        // one is asked of the server once it has started.
        server = std::make_unique<EmbeddedCouchServer>(
            EmbeddedCouchServer::Options{.service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1",
                                         .port = 0});
        ASSERT_TRUE(server->start(false));
        proxy = std::make_unique<LanLossyProxy>(server->port());
        if (posteClient()) {
            poste = std::make_unique<PostePatch>(proxy->url(), server->localCredential());
            ASSERT_TRUE(poste->connected);
        }
        serveur = std::make_unique<ServicesDuPoste>(*service);
        formulaire = std::make_unique<ServicesDuPoste>(poste ? poste->db : *service);
    }
    // Taken down in the reverse order of use: services before the database they refer to, client
    // before proxy, proxy before server, and the server before the base class lets its database
    // go. Left to the destructors, these members would outlive the base TearDown. Resetting an
    // empty pointer does nothing, so this also holds on the server runs and after a SetUp that
    // stopped early.
    void TearDown() override {
        formulaire.reset();
        serveur.reset();
        poste.reset();
        proxy.reset();
        server.reset();
        DatabaseServiceTest::TearDown();
    }
    bool posteClient() const { return GetParam(); }

    std::unique_ptr<EmbeddedCouchServer> server;
    std::unique_ptr<LanLossyProxy> proxy;
    std::unique_ptr<PostePatch> poste;
    std::unique_ptr<ServicesDuPoste> serveur;     // where the operations' roads run
    std::unique_ptr<ServicesDuPoste> formulaire;  // the machine of the form
};

TEST_P(EditionConcurrente, EachFormKeepsWhatChangedMeanwhileAndRefusesAFieldChangedOnBothSides) {
    for (const auto& c : formes()) {
        SCOPED_TRACE(c.nom);
        c.creer(*service);
        // Opened, a figure moved by its road meanwhile, another field edited, saved: both stay.
        RecordPatchSession session;
        // Opened before entreTemps runs: this stale copy is what the form will save from. Swapping
        // the two lines would leave nothing to test.
        const Json ouvert = c.ouvrir(*service);
        c.entreTemps(*serveur);
        ASSERT_NO_THROW(c.enregistrer(*formulaire, session, ouvert, "Saisie du formulaire"));
        // Read from the server's database also when the form is on a client machine, so the check
        // shows that the save arrived there and not merely in the client's copy.
        Json stocke = c.ouvrir(*service);
        EXPECT_EQ(c.champ(stocke), "Saisie du formulaire");
        EXPECT_DOUBLE_EQ(c.figure(stocke), c.figureAttendue);

        // The same field changed elsewhere since the form opened: refused, named with
        // the stored value, nothing written; a second press applies the typing.
        RecordPatchSession form2;
        // The second form opens before the other one saves. With ouvert2 read after that save,
        // "Autre poste" would be its opening value and no conflict could arise.
        const Json ouvert2 = c.ouvrir(*service);
        RecordPatchSession ailleurs;
        c.enregistrer(*serveur, ailleurs, c.ouvrir(*service), "Autre poste");
        try {
            // The press after the refusal passes the same session and the same opened record. A
            // fresh session would know nothing of the refusal, and the user's second press could
            // not be told from a first one.
            c.enregistrer(*formulaire, form2, ouvert2, "Ma saisie");
            ADD_FAILURE() << "aucun conflit";
        } catch (const RecordPatchConflict& e) {
            EXPECT_EQ(std::string(e.what()), "Ce champ a été modifié entre-temps (" + c.libelle +
                                                 " : Autre poste). Enregistrer à nouveau remplace cette valeur par la "
                                                 "vôtre.");
        }
        stocke = c.ouvrir(*service);
        EXPECT_EQ(c.champ(stocke), "Autre poste");
        ASSERT_NO_THROW(c.enregistrer(*formulaire, form2, ouvert2, "Ma saisie"));
        stocke = c.ouvrir(*service);
        EXPECT_EQ(c.champ(stocke), "Ma saisie");
        // The figure moved once, at the start. Finding it unchanged here shows that neither the
        // refused save nor the two that went through wrote back an older value.
        EXPECT_DOUBLE_EQ(c.figure(stocke), c.figureAttendue);
    }
}

TEST_P(EditionConcurrente, AnInvoiceValidatedMeanwhileRefusesTheFormAndPostsItsEntryOnce) {
    service->addFacture(facturation::Facture{.id = "fac2", .numero = "FAC-2", .clientId = "cli1", .clientNom = "X",
                                             .lignes = {{.id = "lf1", .description = "Conseil", .quantite = 1,
                                                         .prixUnitaireHT = 100}}});
    // Copied while the invoice is still a draft; the form below saves from this copy after the
    // stored one has moved on.
    const auto ouverte = *service->getFactureById("fac2");
    // Meanwhile on the server: validated, with its entry, and 40 of it cashed in.
    serveur->compta.initialize();
    ouvrirCompteTresorerie(*service, serveur->compta,
                           tresorerie::CompteTresorerie{.id = "bq1", .numero = "BQ-1", .nom = "Banque",
                                                        .type = tresorerie::TypeCompte::banque});
    // Validation comes before the payment. The invoice has one line of 100, so cashing in 40
    // leaves it partly paid, which is the status checked below.
    serveur->facturation.validerFacture("fac2", "admin", "admin");
    serveur->treso.enregistrerEncaissement("bq1", "admin", "admin", "fac2", facturation::ModeReglement::virement, 40,
                                           std::nullopt);

    auto editee = ouverte;
    editee.notes = "retard";
    RecordPatchSession session;
    try {
        formulaire->facturation.modifierFacture(ouverte, editee, session);
        ADD_FAILURE() << "aucun refus";
    } catch (const RecordPatchRefused& e) {
        // The text is checked as well as the type, so that a refusal for another reason, such as a
        // missing right, does not pass for this one.
        EXPECT_NE(std::string(e.what()).find("n'est plus un brouillon"), std::string::npos) << e.what();
    }
    const auto stockee = *service->getFactureById("fac2");
    EXPECT_EQ(stockee.statut, facturation::StatutFacture::partiellementPayee);
    EXPECT_EQ(stockee.montantRegle, 40);
    EXPECT_FALSE(stockee.notes);

    // Validated a second time (a revert that slipped through before): one sales entry.
    if (posteClient()) return;
    // A copy in memory, put back to validated and never stored. With the request made by the
    // validation itself, the entry is asked for three times in all.
    auto encore = stockee;
    encore.statut = facturation::StatutFacture::validee;
    serveur->compta.genererEcritureFacture(encore);
    serveur->compta.genererEcritureFacture(encore);
    const auto ecritures = service->getEcrituresByFacture("fac2");
    // Counted in the VT journal alone, since the payment may have left entries of its own for the
    // same invoice.
    EXPECT_EQ(std::count_if(ecritures.begin(), ecritures.end(), [](const auto& e) { return e.journalCode == "VT"; }), 1);
}

TEST_P(EditionConcurrente, AClientMachinesBareStockDeltaIsRefusedAndMovesNothing) {
    if (!posteClient()) GTEST_SKIP() << "une écriture de poste client";
    // Stock moves by a movement's own operation: a bare delta from a client
    // machine is refused by the server, and neither the figures nor the rows move.
    service->addArticle(catalogue::Article{.id = "a9", .categorieId = "cat1", .code = "PDT000009", .nom = "Sel",
                                           .stockActuel = 10});
    service->addArticleVariante(catalogue::ArticleVariante{.id = "av9", .articleId = "a9", .varianteId = "V",
                                                           .stockActuel = 10});
    // Each way of moving stock by a difference is tried: article, variant, and both again at a
    // location. Every call must throw on its own, so one that went through is not hidden by the
    // refusal of the next.
    for (const auto& ecrire : std::vector<std::function<void()>>{
             [&] { poste->db.updateStock("a9", -2); }, [&] { poste->db.updateArticleVarianteStock("av9", -3); },
             [&] { poste->db.updateStockForEmplacement("a9", "E1", 4); },
             [&] { poste->db.updateStockForEmplacementVariante("av9", "E1", -2); }})
        EXPECT_THROW(ecrire(), std::runtime_error);
    // These reads go to the server's database. The empty list of location rows shows that a
    // refused delta did not create a row for E1 either.
    EXPECT_EQ(service->getArticleById("a9")->stockActuel, 10);
    EXPECT_EQ(service->getArticleVarianteById("av9")->stockActuel, 10);
    EXPECT_TRUE(service->getStocksEmplacementByArticle("a9").empty());
}

TEST_P(EditionConcurrente, AClientMachinesWarehouseEditReachesTheServersCacheAndListenersAtOnce) {
    if (!posteClient()) GTEST_SKIP() << "une modification d'un poste client";
    service->addEntrepot(stocks::Entrepot{.id = "ent_suivi", .nom = "Dépôt", .code = "ENT-901", .actif = true});
    service->addEmplacement(stocks::Emplacement{.id = "emp_suivi", .entrepotId = "ent_suivi", .code = "EMP-9",
                                                .nom = "Allée A", .actif = true});
    // Built and initialised after the server has stored both records, so that the client's lists
    // contain them when they are looked up by id.
    stocks::EntrepotService entrepotsDuPoste(poste->db);
    entrepotsDuPoste.initialize();
    stocks::EmplacementService emplacementsDuPoste(poste->db);
    emplacementsDuPoste.initialize();
    // Lets notifications still queued from the set-up go out before the listeners are attached, so
    // that the counters see the two edits alone. The same call after the edits delivers theirs
    // before the counts are read.
    QCoreApplication::processEvents();
    int entrepotsDits = 0, emplacementsDits = 0;
    // The notifier is static and both machines live in this one process, so a listener hears the
    // client's service and the server's alike. That is why one edit is expected to count twice.
    auto e1 = stocks::EntrepotService::entrepotChangeNotifier().addListener([&](const auto&) { ++entrepotsDits; });
    auto e2 =
        stocks::EmplacementService::emplacementChangeNotifier().addListener([&](const auto&) { ++emplacementsDits; });

    const auto lu = entrepotsDuPoste.getEntrepotById("ent_suivi");
    ASSERT_TRUE(lu) << "the client machine's list holds the server's warehouse";
    const auto ouvert = *lu;
    auto edite = ouvert;
    edite.nom = "Dépôt Est";
    RecordPatchSession session;
    entrepotsDuPoste.modifierEntrepot(ouvert, edite, session);
    const auto luLieu = emplacementsDuPoste.getEmplacementById("emp_suivi");
    ASSERT_TRUE(luLieu) << "the client machine's list holds the server's location";
    const auto lieu = *luLieu;
    auto lieuEdite = lieu;
    lieuEdite.nom = "Allée B";
    RecordPatchSession sessionLieu;
    emplacementsDuPoste.modifierEmplacement(lieu, lieuEdite, sessionLieu);
    QCoreApplication::processEvents();

    // The server machine's screens read its cached lists: the rows as written there.
    const auto vu = stocks::EntrepotService::instance().getEntrepotById("ent_suivi");
    ASSERT_TRUE(vu);
    EXPECT_EQ(vu->nom, "Dépôt Est");
    // The code was not edited, so finding it intact shows that the cached row is the full stored
    // record and not just the patched field.
    EXPECT_EQ(vu->code, "ENT-901");
    const auto lieuVu = stocks::EmplacementService::instance().getEmplacementById("emp_suivi");
    ASSERT_TRUE(lieuVu);
    EXPECT_EQ(lieuVu->nom, "Allée B");
    // One change told by the client machine's own service, one by the server's.
    EXPECT_EQ(entrepotsDits, 2);
    EXPECT_EQ(emplacementsDits, 2);
}

// A save whose answers were all lost, then a field corrected before the
// next press: that press ends the first under its key (applied once), then
// sends only the correction over it, with no conflict against the form's own
// first value; another machine's change meanwhile stays.
TEST_P(EditionConcurrente, ASaveCorrectedAfterItsAnswerWasLostEndsTheFirstPressThenAppliesTheCorrection) {
    if (!posteClient()) GTEST_SKIP() << "une réponse perdue entre un poste client et le serveur";
    struct Cas {
        const char* nom;
        const char* corrige;  // the name typed before the second press
        const char* attendu;
    };
    // The names cover the three places a correction can stand, with "Dépôt" opened and "Dépôt Est"
    // sent first: different from both, back to the opening value, or equal to the first press. The
    // second is the trap: compared with the opened record the name has not changed, yet it must
    // still be sent to replace "Dépôt Est".
    const Cas cas[] = {
        {"un autre nom", "Dépôt Ouest", "Dépôt Ouest"},
        {"le nom d'ouverture remis", "Dépôt", "Dépôt"},
        {"le même nom, pressé encore", "Dépôt Est", "Dépôt Est"},
    };
    // Searches the server's own list and returns a copy. When the id is missing it records a
    // failure and returns an empty warehouse, so the caller goes on to fail its comparison instead
    // of reading through a null.
    const auto stocke = [this](const std::string& id) {
        for (auto& e : service->getEntrepots())
            if (e.id == id) return e;
        ADD_FAILURE() << "no warehouse " << id;
        return stocks::Entrepot{};
    };
    int n = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const std::string id = "ent_corr" + std::to_string(++n);
        service->addEntrepot(stocks::Entrepot{.id = id, .nom = "Dépôt", .code = "ENT-" + std::to_string(n),
                                              .actif = true});
        // A new service for each case, initialised after the warehouse is added, so that its list
        // holds the new record.
        stocks::EntrepotService entrepots(poste->db);
        entrepots.initialize();
        const auto ouvert = entrepots.getEntrepotById(id);
        ASSERT_TRUE(ouvert);
        auto edite = *ouvert;
        edite.nom = "Dépôt Est";
        // A second field that is never corrected. It reaches the store through the first press, so
        // finding it at the end shows that the correction did not undo the rest.
        edite.adresse = "1 rue du Port";
        RecordPatchSession session;

        // The requests reach the server and their answers are dropped. One press accounts for all
        // three losses, so the client tries again by itself before it gives up and throws. The
        // count is 3 in each pass of the loop, which shows that this call starts it afresh.
        proxy->loseAnswers({1, 2, 3}, "_operation/donnees.");
        EXPECT_ANY_THROW(entrepots.modifierEntrepot(*ouvert, edite, session)) << "no answer came back";
        EXPECT_EQ(proxy->lostSoFar(), 3);
        ASSERT_EQ(stocke(id).nom, "Dépôt Est") << "the server applied the first press";

        // Meanwhile on the server machine: another field.
        auto ailleurs = stocke(id);
        ailleurs.description = "Quai nord";
        service->updateEntrepot(ailleurs);

        // An empty list stops the losses, so the next press gets its answers.
        proxy->loseAnswers({}, "_operation/donnees.");
        edite.nom = c.corrige;
        // The opened record still says "Dépôt" while the store says "Dépôt Est", which looks just
        // like a change made by someone else. The session, the same as in the first press, is what
        // lets the save recognise its own value.
        EXPECT_NO_THROW(entrepots.modifierEntrepot(*ouvert, edite, session));
        const auto fin = stocke(id);
        EXPECT_EQ(fin.nom, c.attendu);
        EXPECT_EQ(fin.adresse, "1 rue du Port");
        EXPECT_EQ(fin.description, "Quai nord");
    }
}

// Bool() runs every test with false and then true, named Serveur and PosteClient. Tests that need
// a client machine report themselves as skipped in the Serveur run.
INSTANTIATE_TEST_SUITE_P(Machines, EditionConcurrente, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "PosteClient" : "Serveur"; });

}  // namespace
}  // namespace tavrin::testing
