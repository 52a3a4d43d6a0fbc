// A till's sales operations run by the server machine once for their key,
// through a proxy on loopback that lets the server apply a request and
// throws its answer away: whatever answer is lost, the action retried ends
// in the state of one clean run.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <latch>
#include <memory>
#include <mutex>
#include <thread>

#include "compte_tresorerie_ouvert.h"
#include "stock_entered.h"
#include "core/widgets/screen_load.h"
#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_core.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "core/services/sync_change_log_service.h"
#include "core/widgets/message_bar.h"
#include "features/comptabilite/services/comptabilite_lan_operations.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/crm/models/prospect.h"
#include "features/devis/services/devis_creation_lan_operation.h"
#include "features/devis/services/devis_service.h"
#include "features/crm/services/crm_lan_operations.h"
#include "features/devis/services/devis_service.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/facturation/services/facturation_lan_operations.h"
#include "features/facturation/services/facturation_service.h"
#include "features/messagerie/services/messaging_service.h"
#include "features/parametres/models/parametres_generaux.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/tresorerie/services/tresorerie_lan_operations.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/services/caisse_notices.h"
#include "features/ventes/services/caisse_service.h"
#include "features/ventes/services/ventes_lan_operations.h"
#include "features/ventes/services/ventes_service.h"
#include "core/repository/lan_http.h"
#include "lan_account_requests.h"
#include "lan_lossy_proxy.h"
#include "lan_site_machines.h"
#include "platform/clock.h"
#include "platform/password_hash.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "recording_data_repository.h"
#include "temp_dir.h"

namespace tavrin::testing {
namespace {

using ventes::Paiement;
using ventes::StatutVente;
using ventes::TypePaiement;
using ventes::Vente;

// One value serves as the cashier's account id, as the caissierId of session-1 and as the
// createdBy of the carts, so a validation finds the open session of the person who sells.
constexpr const char* kCaissier = "caissier";

// The server machine: a real file with the chart, three articles stocked at
// E1, a client, the cashier's open session, and its LAN server behind the
// lossy proxy.
struct ServeurDuSite : LanSiteServer {
    // The base is told to start later because the seeding below uses compta and fs, which are
    // members of this struct and do not exist yet while the base is being built. By the time this
    // body runs they do.
    explicit ServeurDuSite(double stock) : LanSiteServer(StartLater{}) {
        start([&] {
            compta.initialize();
            fs.initialize();
            auto p = parametres::ParametresGeneraux::defaut();
            // Stock is managed and may not go below zero. The refusals for lack of stock and the
            // race on seven units rest on these two settings.
            p.stocks.gestionStocks = true;
            p.stocks.stocksNegatifs = false;
            db.saveParametres(p);
            for (const char* id : {"a1", "a2", "a3"}) {
                catalogue::Article a;
                a.id = id;
                a.code = std::string("C") + id;
                a.nom = std::string("Article ") + id;
                a.tva = 18;
                // The price the tills' carts carry: a typed price needs a right.
                a.prixVente = 1180;
                a.pointsFidelite = 2;
                // The same figure goes on the article and, below, on its row at E1. etat() prints
                // both, so an operation that moved one without the other would show.
                a.stockActuel = stock;
                db.addArticle(a);
                tavrin::testing::stockerLieu(db, "E1");
                db.updateStockForEmplacement(id, "E1", stock);
            }
            clients::Client c;
            c.id = "cli-1";
            c.code = "CLI_0001";
            c.nom = "Awa";
            db.addClientModel(c);
            // BQ takes the closing's deposit, the treasury cash-ins and the outgoing operations;
            // CA is where the transfer of actions() goes. Both start at 100 000, so any movement
            // shows in the balance that etat() prints.
            for (const auto& [id, type] : {std::pair{"BQ", tresorerie::TypeCompte::banque},
                                           std::pair{"CA", tresorerie::TypeCompte::caisse}}) {
                tresorerie::CompteTresorerie compte;
                compte.id = id;
                compte.numero = std::string(id) + "-001";
                compte.nom = std::string("Compte ") + id;
                compte.type = type;
                compte.soldeInitial = 100000;
                compte.soldeCourant = 100000;
                tavrin::testing::ouvrirCompteTresorerie(db, compte);
            }
            // Without an open session of the cashier a validation is refused with "Aucune caisse
            // ouverte". The refusal cases also name this one by its id, session-1.
            ventes::SessionCaisse s;
            s.id = "session-1";
            s.reference = "POS-1";
            s.caissierId = kCaissier;
            s.caissierNom = "Caissier";
            s.dateOuverture = DateTime::now();
            db.addSessionCaisse(s);
        });
        // Only possible after start(), since the proxy forwards to the port the running server
        // got.
        proxy = std::make_unique<LanLossyProxy>(server->port());
    }
    // The proxy goes first, as it forwards to the server. stop() is called from here because the
    // members compta, users and fs still exist during this body; they are destroyed before the
    // base's own destructor runs.
    ~ServeurDuSite() {
        proxy.reset();
        stop();
    }

    // The figures every operation may move, in a text per record, sorted
    // where the order carries no meaning (ids and times left out).
    std::vector<std::string> etat() {
        // Two states are compared as whole lists, so a record made twice shows as one line too
        // many and a figure moved twice as a different text. A new kind of record that an
        // operation can touch needs its lines here, or a double effect on it goes unseen.
        std::vector<std::string> out;
        // Sorts one kind of record by itself and then appends it, so the kinds stay in blocks and
        // the order in which the database returns the records makes no difference.
        auto trie = [&](std::vector<std::string> v) {
            std::sort(v.begin(), v.end());
            out.insert(out.end(), v.begin(), v.end());
        };
        for (const auto& v : db.getVentes()) {
            double paye = 0;
            for (const auto& p : v.paiements) paye += p.montant;
            // The payments appear as a count and a sum: a payment stored twice changes both, while
            // one replaced by another of the same amount changes neither.
            out.push_back("vente " + v.id + " " + v.reference + " " + std::to_string(static_cast<int>(v.statut)) +
                          " paiements=" + std::to_string(v.paiements.size()) + " " + std::to_string(paye));
        }
        // At this point the list holds the sales alone, so sorting it whole touches nothing else.
        std::sort(out.begin(), out.end());
        for (const char* id : {"a1", "a2", "a3"}) {
            // A missing row prints as -1, which keeps it apart from a row whose stock has run down
            // to 0.
            const auto row = db.getStockEmplacementByArticleAndEmplacement(id, "E1");
            out.push_back(std::string("stock ") + id + " " + std::to_string(row ? row->quantite : -1) + " " +
                          std::to_string(db.getArticleById(id)->stockActuel));
        }
        // The whole client list is printed, not just cli-1, so that a prospect converted twice
        // would show as a second new client.
        for (const auto& c : db.getClientsModel()) out.push_back("fiche " + c.id + " " + c.code);
        for (const auto& p : db.getProspects()) out.push_back("prospect " + p.id);
        // Needs cli-1 to exist, as the constructor makes sure; the optional is read without a
        // test.
        const auto c = *db.getClientModelById("cli-1");
        out.push_back("client " + std::to_string(c.solde) + " " + std::to_string(c.totalAchats) + " " +
                      std::to_string(c.nombreCommandes) + " " + std::to_string(c.pointsFidelite));
        std::vector<std::string> mouvements;
        for (const auto& m : db.getMouvementsCompteClient("cli-1"))
            mouvements.push_back("mouvement " + std::to_string(static_cast<int>(m.type)) + " " +
                                 std::to_string(m.montant) + " " + m.referenceLabel.value_or(""));
        trie(mouvements);
        for (const auto& s : db.getSessionsCaisse())
            out.push_back("session " + s.reference + " " + std::to_string(static_cast<int>(s.statut)) + " " +
                          std::to_string(s.totalVentesTTC) + " " + std::to_string(s.nombreVentes) + " " +
                          std::to_string(s.totalEspeces) + " " + std::to_string(s.totalCB) + " " +
                          std::to_string(s.montantVerse.value_or(0)));
        std::vector<std::string> ecritures;
        // An entry is printed with its number and its total debit. A retry that booked again would
        // add a line, and one that used up a number would shift the numbers that follow.
        for (const auto& e : db.getEcritures()) {
            double debit = 0;
            for (const auto& l : e.lignes) debit += l.debit;
            ecritures.push_back("ecriture " + e.numero + " " + e.journalCode + " " + std::to_string(debit));
        }
        trie(ecritures);
        std::vector<std::string> factures;
        for (const auto& f : db.getAllFactures())
            factures.push_back("facture " + f.numero + " " + std::to_string(static_cast<int>(f.statut)) + " " +
                               std::to_string(f.montantRegle) + " reglements=" + std::to_string(f.reglementIds.size()));
        trie(factures);
        std::vector<std::string> lesDevis;
        // Here the quotes are printed with their number; a second block further down prints them
        // with their status, which a conversion to an invoice changes.
        for (const auto& d : db.getDevis()) lesDevis.push_back("devis " + d.id + " " + d.numero);
        trie(lesDevis);
        std::vector<std::string> echeances;
        // Due dates are known by their amount alone: two equal instalments give two equal lines,
        // and their count still tells.
        for (const auto& e : db.getAllEcheances())
            echeances.push_back("echeance " + std::to_string(e.montantPrevu));
        trie(echeances);
        std::vector<std::string> reglements;
        for (const auto& r : db.getAllReglements())
            reglements.push_back("reglement " + r.numero + " " + std::to_string(r.montant) + " " +
                                 std::to_string(static_cast<int>(r.statut)));
        trie(reglements);
        for (const auto& c : db.getComptesTresorerie())
            out.push_back("compte " + c.id + " " + std::to_string(c.soldeCourant));
        for (const auto& c : db.getCommandes())
            out.push_back("commande " + c.id + " " + std::to_string(static_cast<int>(c.statut)) +
                          " paiements=" + std::to_string(c.paiements.size()));
        for (const auto& d : db.getDevis())
            out.push_back("devis " + d.id + " " + std::to_string(static_cast<int>(d.statut)));
        std::vector<std::string> operations;
        for (const auto& o : db.getOperationsTresorerie())
            operations.push_back("operation " + o.numero + " " + o.compteId + " " + std::to_string(o.montant) + " " +
                                 std::to_string(static_cast<int>(o.statut)) + " " +
                                 std::to_string(static_cast<int>(o.type)));
        trie(operations);
        return out;
    }

    // Declared before fs, which is given the addresses of compta and users: members are built in
    // this order and destroyed in the reverse one, so fs never outlives what it points to.
    comptabilite::ComptabiliteService compta{db};
    users::UserService users{users::UserService::Options{.database = &db}};
    facturation::FacturationService fs{
        facturation::FacturationService::Options{.database = &db, .compta = &compta, .users = &users}};
    // A pointer, as the proxy can only be made once the server has its port, and so that a test
    // can drop it early to leave the till without a server.
    std::unique_ptr<LanLossyProxy> proxy;
};

// A till in client mode over the real data repository, talking to the
// server through the proxy, with its own till code. The proxy loses an
// answer by closing the connection, so no time-out is needed to see it; they
// are generous so that a slow machine never times a request out and sends it
// again: the tests count the requests one clean run makes.
struct Caisse {
    // The members point at one another: db gets the address of repository, which is built after
    // it, and core gets the address of db. Nothing may go through db to the repository before this
    // body, which is why the connection and the client mode are set up here and not in the
    // initialisers.
    Caisse(const std::string& url, const std::pair<std::string, std::string>& credential)
        : core({.connection = &connection,
                .readTimeout = std::chrono::seconds(60),
                .writeTimeout = std::chrono::seconds(60),
                .database = &db}),
          repository(core, channels) {
        // The outcome is kept instead of checked, since one test connects with an account the
        // server must turn down. The other tests assert it where it matters.
        connected = connection.connect(url, credential.first, credential.second);
        db.initializeClientMode();
        // Ends the references of this till's sales, as in "...-PC7", which the checkout test looks
        // for.
        prefs.setString("pos_code_appareil", "PC7");
        // The acting user on the till is an administrator whatever credential the connection was
        // opened with. The account the server sees is the connection's, not this one.
        ventes.setActingUser([] { return std::optional(users::User{.id = "admin", .username = "admin", .isAdmin = true}); });
    }
    // Declared first so that it is destroyed last: the preferences and the database below keep
    // their files in it.
    TempDir dir;
    Preferences prefs{dir.file("preferences.json")};
    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    bool connected = false;
    IsarDatabaseService db{{.directory = dir.path(), .preferences = &prefs, .repository = &repository}};
    DataRepositoryCore core;
    DataRepositoryChannels channels;
    DataRepository repository;
    comptabilite::ComptabiliteService compta{db};
    tresorerie::TresorerieService treso{
        db, compta,
        tresorerie::TresorerieDependances{.acteur = [] { return std::optional(users::User{.id = "admin", .isAdmin = true}); }}};
    // Aimed at the machine itself with a limit of one second, so no notice of a test leaves the
    // machine and a failed one holds it up only briefly.
    MessagingService messaging{MessagingService::Options{"http://127.0.0.1:1", "X", std::chrono::seconds(1)}};
    // Notices go out in the background. A test that opens or closes a session calls attendre()
    // before it reads the state or lets the till go.
    ventes::CaisseNotices notices{db, messaging};
    facturation::FacturationService fs{facturation::FacturationService::Options{
        .database = &db, .compta = &compta, .acteur = [] { return std::optional(users::User{.id = "admin", .isAdmin = true}); }}};
    devis::DevisService devis{devis::DevisService::Options{.database = &db, .facturation = &fs}};
    ventes::CaisseService caisse{db, treso, compta, notices,
                                 [] { return std::optional(users::User{.id = "admin", .isAdmin = true}); }};
    EmplacementSessionService session{db};
    ventes::StockReservationService reservation{db, ventes::parametresStockes(db)};
    ventes::VentesService ventes{db, ventes::parametresStockes(db), session, reservation};
};

// Three lines at 1180 for one unit each come to 3540, the amount the invoices of these tests owe:
// a deposit of 1000 leaves 2540. With a quantity of 2 the total is 7080. The line ids are made
// from the sale's id, as "v1-a1", so two carts do not share any.
Vente panier(const std::string& id, std::optional<std::string> clientId, std::vector<Paiement> paiements,
             double quantite = 1) {
    Vente v{.id = id, .reference = "BR-" + id, .date = DateTime::now(), .emplacementId = "E1"};
    for (const char* a : {"a1", "a2", "a3"})
        v.lignes.push_back({.id = id + "-" + a, .articleId = a, .articleNom = std::string("Article ") + a,
                            .quantite = quantite, .prixUnitaireHT = 1180, .tva = 18, .emplacementId = "E1"});
    v.clientId = std::move(clientId);
    v.paiements = std::move(paiements);
    // The sale carries its cashier's id, the same one the tests pass as the validating user.
    v.createdBy = kCaissier;
    return v;
}

Paiement paiement(const std::string& id, TypePaiement type, double montant) {
    return Paiement{.id = id, .type = type, .montant = montant};
}

// The checkout of a cart: the validation, then the session's recording of
// the sale or of the payments added, both under the action's key.
void encaisser(Caisse& t, const std::string& cle, const Vente& v, bool dejaEnCaisse) {
    // One key covers both calls. The server keeps each operation's result under the key and the
    // operation's name, so the two do not clash: a checkout leaves two results kept, which the
    // test of the key's life counts.
    const LanOperationKeyScope action(cle);
    std::vector<Paiement> nouveaux;
    // validerVente fills nouveaux with the payments that this call added to the sale. They are
    // what the session still has to count when the sale itself was recorded earlier.
    const Vente validee = t.ventes.validerVente(v, std::nullopt, kCaissier, "Caissier", &nouveaux);
    // The caller says which case it is: false for the first checkout of a sale, true when payments
    // are added to one the session already counted.
    if (dejaEnCaisse)
        t.caisse.enregistrerPaiementsAjoutes(validee, nouveaux, kCaissier);
    else
        t.caisse.enregistrerVente(validee, kCaissier);
}

// An open order of the three articles, stored on the server.
ventes::Commande commandeOuverte() {
    ventes::Commande c;
    c.id = "cmd-1";
    c.reference = "CMD-0001";
    c.statut = ventes::StatutCommande::confirmee;
    c.stepId = "confirmee";
    // Borrows a cart's lines so that the order holds the same articles and quantities as the sales
    // that cash it.
    c.lignes = panier("x", std::nullopt, {}).lignes;
    return c;
}

// An accepted quote of one line, stored on the server.
devis::Devis devisAccepte() {
    const DateTime now = DateTime::now();
    // The single line of 10 000 belongs to no article, so converting the quote leaves the stock
    // alone and shows up in the invoices.
    return devis::Devis{.id = "dev-1",
                        .numero = "DEV-2026-00001",
                        .clientId = "cli-1",
                        .clientNom = "Awa",
                        .dateDevis = now,
                        .dateValidite = now + std::chrono::hours(24 * 30),
                        .lignes = {devis::LigneDevis{.id = "ld1", .description = "Pose", .quantite = 1,
                                                     .prixUnitaireHT = 10000}},
                        .statut = devis::StatutDevis::accepte,
                        .createdAt = now,
                        .updatedAt = now};
}

// One user action and what stands before it.
struct ActionCase {
    // Shown in the trace of a failure, so that a broken case can be told from the others in the
    // same test.
    std::string nom;
    // Brings the site to the state the action needs, before the proxy starts losing answers. May
    // be empty, so the callers test it first.
    std::function<void(ServeurDuSite&, Caisse&)> avant;
    // Called again with the same key after each failure. Whatever it sends must therefore be the
    // same at every try: other arguments under a used key are refused.
    std::function<void(ServeurDuSite&, Caisse&, const std::string& cle)> action;
};

using StatutOperationT = tresorerie::StatutOperation;
using CategorieOperationT = tresorerie::CategorieOperation;

// The cases capture their records by value, since they run long after this function has returned
// and each of them runs on many sites.
std::vector<ActionCase> actions() {
    // comptant is paid in full, 3540 with no client. The sale below it belongs to cli-1 and is
    // paid 1000, so 2540 stays on the client's account; several cases start from that rest.
    const Vente comptant = panier("v1", std::nullopt, {paiement("p1", TypePaiement::especes, 3540)});
    const Vente client = panier("v1", "cli-1", {paiement("p1", TypePaiement::cb, 1000)});
    const auto operation = [](std::string id, StatutOperationT statut, CategorieOperationT categorie) {
        // A destination account is filled in only for a transfer; for other categories it stays
        // empty.
        return tresorerie::OperationTresorerie{.id = id,
                                               .numero = "OPT-" + id,
                                               .type = tresorerie::TypeOperation::sortie,
                                               .categorie = categorie,
                                               .compteId = "BQ",
                                               .compteNom = "Compte BQ",
                                               .dateOperation = DateTime::now(),
                                               .montant = 25000,
                                               .libelle = "Frais " + id,
                                               .compteDestinationId = categorie == tresorerie::CategorieOperation::virement
                                                                          ? std::optional<std::string>("CA")
                                                                          : std::nullopt,
                                               .statut = statut};
    };
    // Made once per action, as a screen makes the record it stores.
    const auto frais =
        operation("o1", tresorerie::StatutOperation::validee, tresorerie::CategorieOperation::autreSortie);
    // Stored on the server as a draft by the case's set-up, and approved from the till afterwards.
    const auto virement =
        operation("o2", tresorerie::StatutOperation::brouillon, tresorerie::CategorieOperation::virement);
    crm::Prospect prospect;
    prospect.id = "pro-1";
    prospect.nom = "Kaba";
    return {
        {"convertProspectToClient", [=](ServeurDuSite& s, Caisse&) { s.db.addProspect(prospect); },
         [=](ServeurDuSite&, Caisse& t, const std::string& cle) {
             const LanOperationKeyScope action(cle);
             // The server holds the prospect from the set-up, and the till sends the same record.
             // A double conversion would show in the client list and the prospect list of etat().
             t.db.convertProspectToClient(prospect);
         }},
        {"tresorerie.addOperation validée", {},
         [=](ServeurDuSite&, Caisse& t, const std::string& cle) {
             const LanOperationKeyScope action(cle);
             t.treso.addOperation(frais);
         }},
        {"tresorerie.approuverDemandeVirement",
         [=](ServeurDuSite& s, Caisse&) { s.db.addOperationTresorerie(virement); },
         [=](ServeurDuSite&, Caisse& t, const std::string& cle) {
             const LanOperationKeyScope action(cle);
             t.treso.approuverDemandeVirement(virement, "chef", "Chef");
         }},
        {"validerVente comptant", {}, [=](ServeurDuSite&, Caisse& t, const std::string& cle) { encaisser(t, cle, comptant, false); }},
        {"validerVente d'un client en partie à crédit", {},
         [=](ServeurDuSite&, Caisse& t, const std::string& cle) { encaisser(t, cle, client, false); }},
        {"paiements ajoutés",
         [=](ServeurDuSite&, Caisse& t) { encaisser(t, "avant", client, false); },
         [=](ServeurDuSite&, Caisse& t, const std::string& cle) {
             // The sale goes back whole with its first payment still in it: 1000 by card and 2540
             // in cash make the 3540 due. Only p2 is new, and only p2 may be counted by the
             // session.
             Vente reste = client;
             reste.paiements.push_back(paiement("p2", TypePaiement::especes, 2540));
             encaisser(t, cle, reste, true);
         }},
        {"annulerVente avec remboursement",
         [=](ServeurDuSite&, Caisse& t) { encaisser(t, "avant", client, false); },
         [=](ServeurDuSite&, Caisse& t, const std::string& cle) {
             const LanOperationKeyScope action(cle);
             t.ventes.annulerVente(client, std::string("Erreur"), "admin", "Admin", true);
         }},
        {"finaliserVenteApresDestockage",
         [=](ServeurDuSite& s, Caisse&) {
             // Put straight into the server's database, since no till validates this sale: it
             // waits for the stock keeper, and the action finalises it.
             Vente brouillon = client;
             brouillon.statut = StatutVente::brouillon;
             s.db.addVente(brouillon);
             // Finalised only once its destocking request was approved.
             s.db.addMouvementStock({.id = "dd1", .type = stocks::TypeMouvement::sortie, .date = DateTime::now(),
                                     .venteId = std::string("v1"),
                                     .statut = stocks::StatutDemande::demandeDestockageValidee});
         },
         [=](ServeurDuSite&, Caisse& t, const std::string& cle) {
             const LanOperationKeyScope action(cle);
             t.ventes.finaliserVenteApresDestockage("v1", "chef", "Chef");
         }},
        {"annulerReglement",
         [=](ServeurDuSite&, Caisse& t) { encaisser(t, "avant", client, false); },
         [=](ServeurDuSite& s, Caisse& t, const std::string& cle) {
             const LanOperationKeyScope action(cle);
             // Read from the server's own database, so the look-up adds no request to those the
             // proxy counts. Each try looks it up again, so the cancelled payment has to stay
             // first in the list for the retry to name the same one.
             t.fs.annulerReglement(s.db.getAllReglements().at(0).id, "Erreur de mode");
         }},
        {"validerVente d'une commande",
         [=](ServeurDuSite& s, Caisse&) { s.db.addCommande(commandeOuverte()); },
         [=](ServeurDuSite&, Caisse& t, const std::string& cle) {
             const LanOperationKeyScope action(cle);
             // Not done through encaisser(), which passes no order: the order's id is what makes
             // the server mark cmd-1 as invoiced along with the sale.
             const Vente v = t.ventes.validerVente(comptant, std::string("cmd-1"), kCaissier, "Caissier");
             t.caisse.enregistrerVente(v, kCaissier);
         }},
        {"devis.convertirEnFacture", [=](ServeurDuSite& s, Caisse&) { s.db.addDevis(devisAccepte()); },
         [=](ServeurDuSite&, Caisse& t, const std::string& cle) {
             const LanOperationKeyScope action(cle);
             // A new service for each try, so that nothing it might remember ties the retry to the
             // first attempt. Only the key does.
             devis::DevisService ds(devis::DevisService::Options{.database = &t.db, .facturation = &t.fs});
             ds.convertirDevisEnFacture("dev-1");
         }},
        {"comptabilite.enregistrerEcriture", {},
         [=](ServeurDuSite&, Caisse& t, const std::string& cle) {
             const LanOperationKeyScope action(cle);
             // The entry is rebuilt at each try, so its ids and date are fixed values. With the
             // current time in it, a retry would carry other arguments than the first try and be
             // told so instead of getting the first result.
             comptabilite::Ecriture e{.id = "ecr-saisie", .journalId = "j-od", .journalCode = "OD",
                                      .date = DateTime::local(2026, 3, 10), .libelle = "Régularisation"};
             // Balanced, 5000 on each side.
             e.lignes = {{.id = "l1", .compteNumero = "571000", .libelle = "Caisse", .debit = 5000},
                         {.id = "l2", .compteNumero = "758000", .libelle = "Produits divers", .credit = 5000}};
             t.compta.enregistrerEcriture(e);
         }},
        {"caisse.ouvrir", {},
         [=](ServeurDuSite&, Caisse& t, const std::string& cle) {
             const LanOperationKeyScope action(cle);
             // Another cashier than kCaissier, who has session-1 open from the start.
             t.caisse.ouvrirCaisse("caissier-2", "Binta Sow", 5000);
             t.notices.attendre();  // its notice reads the administrators from the server
         }},
        {"caisse.fermer avec versement",
         [=](ServeurDuSite&, Caisse& t) { encaisser(t, "avant", comptant, false); },
         [=](ServeurDuSite&, Caisse& t, const std::string& cle) {
             const LanOperationKeyScope action(cle);
             // The amounts fit together, 5000 being 4000 and 1000, and BQ is an account the server
             // has open.
             t.caisse.fermerCaisse(kCaissier, std::string("BQ"), "admin", "Admin", 1000.0, 5000, 4000.0,
                                   std::string("RAS"));
             // Waits for the notice so that its requests fall within the action, where the proxy
             // counts them, and not in the middle of the checks that follow.
             t.notices.attendre();
         }},
        {"creerFacture", {},
         [=](ServeurDuSite&, Caisse& t, const std::string& cle) {
             const LanOperationKeyScope action(cle);
             // No number is given: the server has to assign it, and the state would show a second
             // one taken by a retry. The fixed date keeps the arguments equal from one try to the
             // next.
             t.fs.creerFacture(facturation::Facture{
                 .id = "fac-formulaire", .categorie = facturation::CategorieFacture::client,
                 .clientId = "cli-1", .clientNom = "Awa", .dateFacture = DateTime::local(2026, 3, 10),
                 .lignes = {facturation::LigneFacture{.id = "l", .description = "Service", .quantite = 1,
                                                      .prixUnitaireHT = 10000, .tauxTva = 18}},
                 .statut = facturation::StatutFacture::brouillon});
         }},
        {"devis.creer avec sa proforma", {},
         [=](ServeurDuSite&, Caisse& t, const std::string& cle) {
             const LanOperationKeyScope action(cle);
             // Also sent without a number and with fixed dates. The proforma that comes with the
             // quote is printed by etat() among the invoices.
             t.devis.creerDevis(devis::Devis{.id = "dev-formulaire", .clientId = "cli-1", .clientNom = "Awa",
                                             .dateDevis = DateTime::local(2026, 3, 10),
                                             .dateValidite = DateTime::local(2026, 4, 10)});
         }},
        {"validerFacture",
         [=](ServeurDuSite& s, Caisse&) {
             // Stored by the server's own service, so the only thing the till asks for is the
             // validation of this draft.
             s.fs.addFacture(facturation::Facture{
                 .id = "f-brouillon", .numero = "FAC-B1", .categorie = facturation::CategorieFacture::client,
                 .clientId = "cli-1", .clientNom = "Awa", .dateFacture = DateTime::now(),
                 .dateEcheance = DateTime::now().add(std::chrono::hours(24 * 30)),
                 .lignes = {facturation::LigneFacture{.id = "l", .description = "Service", .quantite = 1,
                                                      .prixUnitaireHT = 10000, .tauxTva = 18}},
                 .statut = facturation::StatutFacture::brouillon});
         },
         [=](ServeurDuSite&, Caisse& t, const std::string& cle) {
             const LanOperationKeyScope action(cle);
             t.fs.validerFacture("f-brouillon", "admin", "Admin");
         }},
        {"annulerFacture",
         [=](ServeurDuSite&, Caisse& t) { encaisser(t, "avant", panier("v1", "cli-1", {}), false); },
         [=](ServeurDuSite& s, Caisse& t, const std::string& cle) {
             const LanOperationKeyScope action(cle);
             // The set-up sold on credit with no payment at all, so the invoice to cancel has
             // nothing settled on it. Its id is read on the server's side, outside the proxy.
             t.fs.annulerFacture(s.db.getAllFactures().at(0).id, "Doublon");
         }},
    };
}

// The action retried as a cashier would, with its key, until it goes through.
void jusquauSucces(const std::function<void()>& f) {
    // A call is sent up to three times by the till before it gives up, so a plan that loses three
    // answers makes the first f() throw and the second one find the kept result. Eight tries leave
    // room beyond that.
    for (int essai = 1;; ++essai) {
        try {
            f();
            return;
        } catch (const std::exception& e) {
            // The eighth failure is passed on, so that an action that can no longer succeed fails
            // the test instead of looping.
            if (essai >= 8) throw;
        }
    }
}

class VentesLanOperationsTest : public ::testing::Test {
protected:
    // The registry is one instance for the whole process, filled once before the first test. Every
    // module is needed because actions() also covers invoices, treasury, clients, quotes and
    // accounting; an operation left out would be unknown to the server.
    static void SetUpTestSuite() {
        ventes::registerVentesLanOperations(LanOperationRegistry::instance());
        facturation::registerFacturationLanOperations(LanOperationRegistry::instance());
        tresorerie::registerTresorerieLanOperations(LanOperationRegistry::instance());
        crm::registerCrmLanOperations(LanOperationRegistry::instance());
        devis::registerDevisLanOperations(LanOperationRegistry::instance());
        comptabilite::registerComptabiliteLanOperations(LanOperationRegistry::instance());
        devis::registerDevisCreationLanOperation(LanOperationRegistry::instance());
    }

    // serveur must stay declared before caisse: the till is built from the proxy's address and the
    // server's credential, and is destroyed first while the server still runs. A site starts with
    // 100 units of each article unless told otherwise.
    struct Site {
        explicit Site(double stock = 100) : serveur(stock), caisse(serveur.proxy->url(), serveur.server->localCredential()) {}
        ServeurDuSite serveur;
        Caisse caisse;
    };
};

// A clean run of each action first gives the expected state and the number of requests it takes.
// The action is then replayed on a fresh site for each plan of lost answers, retried with its key,
// and has to end in that same state.
TEST_F(VentesLanOperationsTest, EveryLostAnswerRetriedWithItsKeyEndsAsOneCleanRun) {
    for (const auto& c : actions()) {
        SCOPED_TRACE(c.nom);
        std::vector<std::string> propre;
        int requetes = 0;
        std::vector<int> operations;
        {
            Site site;
            ASSERT_TRUE(site.caisse.connected);
            if (c.avant) c.avant(site.serveur, site.caisse);
            const auto avant = site.serveur.etat();
            // Nothing is lost here, but the call stands where the runs below set their plan, after
            // the set-up, so that a request has the same number in the clean run and in the lossy
            // ones.
            site.serveur.proxy->loseAnswers({});
            c.action(site.serveur, site.caisse, "cle-propre");
            // An action that did nothing would pass every comparison below, so it has to move
            // something first.
            EXPECT_NE(site.serveur.etat(), avant) << "the action changes something";
            requetes = site.serveur.proxy->counted();
            const auto lignes = site.serveur.proxy->requestLines();
            // Notes which requests are calls of a server operation. The proxy numbers them from 1,
            // hence the + 1: a call found at index 0 is request 1.
            for (std::size_t i = 0; i < lignes.size(); ++i)
                if (lignes[i].find("/_operation/") != std::string::npos) operations.push_back(static_cast<int>(i) + 1);
            propre = site.serveur.etat();
        }
        // An action that made no such call would leave the key untested.
        ASSERT_FALSE(operations.empty());
        // Each answer lost once in turn; then every try of an operation's
        // call lost, so that the cashier's own retry is what finds the key.
        std::vector<std::set<int>> plans;
        // With 3 requests of which the second is the operation, the plans are {1}, {2}, {3} and
        // then {2, 3, 4}. The last one reaches past the clean run's count because each lost answer
        // brings one more request.
        for (int i = 1; i <= requetes; ++i) plans.push_back({i});
        for (int i : operations) plans.push_back({i, i + 1, i + 2});
        for (const auto& plan : plans) {
            SCOPED_TRACE("réponses perdues à partir de " + std::to_string(*plan.begin()) + " (" +
                         std::to_string(plan.size()) + ")");
            Site site;
            if (c.avant) c.avant(site.serveur, site.caisse);
            // Set after the set-up, which must go through undisturbed.
            site.serveur.proxy->loseAnswers(plan);
            jusquauSucces([&] { c.action(site.serveur, site.caisse, "cle-perte"); });
            // Makes sure the plan really hit a request; otherwise the run would only repeat the
            // clean one.
            EXPECT_GE(site.serveur.proxy->lostSoFar(), 1);
            EXPECT_EQ(site.serveur.etat(), propre);
        }
    }
}

TEST_F(VentesLanOperationsTest, TheTillSeesItsOwnSaleWhenTheFirstAnswerWasLost) {
    Site site;
    Caisse& t = site.caisse;
    // Both now held as copies on the till.
    ASSERT_TRUE(t.db.getVentes().empty());
    // Reading the stock row also puts it among the till's copies, so the 99 expected at the end
    // can only come from a fresh read.
    ASSERT_EQ(t.db.getStockEmplacementByArticleAndEmplacement("a1", "E1")->quantite, 100);
    // The server applies the sale, its answer is lost and the call is sent
    // again with its key: the replay names no document it changed.
    site.serveur.proxy->loseAnswers({1});
    {
        const LanOperationKeyScope action("cle-vente");
        t.ventes.validerVente(panier("v1", std::nullopt, {paiement("p1", TypePaiement::especes, 3540)}),
                              std::nullopt, kCaissier, "Caissier");
    }
    // Shows that the till got the replayed answer and not the first one; without the loss the case
    // at stake would not be reached.
    ASSERT_EQ(site.serveur.proxy->lostSoFar(), 1);
    // The till has to have dropped its copies although the answer did not tell it which documents
    // to drop. The empty list read earlier would otherwise come back.
    const auto ventes = t.db.getVentes();
    ASSERT_EQ(ventes.size(), 1u) << "the copy from before the sale was kept";
    EXPECT_EQ(ventes[0].id, "v1");
    EXPECT_EQ(t.db.getStockEmplacementByArticleAndEmplacement("a1", "E1")->quantite, 99);
}

TEST_F(VentesLanOperationsTest, OneOrderCashedAtTwoTillsGivesOneSale) {
    Site site;
    // A second till with its own folder, database and connection, going through the same proxy to
    // the same server.
    Caisse deux(site.serveur.proxy->url(), site.serveur.server->localCredential());
    ASSERT_TRUE(deux.connected);
    site.serveur.db.addCommande(commandeOuverte());
    // Each till loaded the order into a sale of its own.
    const Vente a = panier("va", std::nullopt, {paiement("pa", TypePaiement::especes, 3540)});
    const Vente b = panier("vb", std::nullopt, {paiement("pb", TypePaiement::especes, 3540)});
    // No key is shared between the tills: these are two distinct actions, and it is the order's
    // state, not a key, that lets only one through.
    site.caisse.ventes.validerVente(a, std::string("cmd-1"), kCaissier, "Caissier");
    try {
        deux.ventes.validerVente(b, std::string("cmd-1"), kCaissier, "Caissier");
        ADD_FAILURE() << "cashed twice";
    } catch (const ventes::VenteRefusee& e) {
        EXPECT_STREQ(e.what(), ventes::kCommandeDejaEncaissee);
    }
    // The refused sale leaves no trace: vb is not stored, the stock went from 100 to 99 once, and
    // there is a single invoice.
    EXPECT_FALSE(site.serveur.db.getVenteById("vb"));
    EXPECT_EQ(site.serveur.db.getCommandeById("cmd-1")->statut, ventes::StatutCommande::facturee);
    EXPECT_EQ(site.serveur.db.getStockEmplacementByArticleAndEmplacement("a1", "E1")->quantite, 99);
    EXPECT_EQ(site.serveur.db.getAllFactures().size(), 1u);
    // A quote converted from two tills: one invoice, the second refused.
    site.serveur.db.addDevis(devisAccepte());
    devis::DevisService ds1(devis::DevisService::Options{.database = &site.caisse.db, .facturation = &site.caisse.fs});
    devis::DevisService ds2(devis::DevisService::Options{.database = &deux.db, .facturation = &deux.fs});
    ds1.convertirDevisEnFacture("dev-1");
    EXPECT_THROW(ds2.convertirDevisEnFacture("dev-1"), std::runtime_error);
    // One invoice from the sale and one from the quote.
    EXPECT_EQ(site.serveur.db.getAllFactures().size(), 2u);
}

TEST_F(VentesLanOperationsTest, TheCheckoutStoresTheTillsNumberAndTheServerRunsTheRules) {
    // Two units of each article: the first sale takes one, and the second asks for two when one is
    // left.
    Site site(2);
    Caisse& t = site.caisse;
    const auto v = t.ventes.validerVente(panier("v1", "cli-1", {paiement("p1", TypePaiement::especes, 3540)}),
                                         std::nullopt, kCaissier, "Caissier");
    EXPECT_TRUE(v.reference.ends_with("-PC7")) << v.reference;  // the till's code, the server's counter
    // The cart was sent as "BR-v1", but the reference returned and the one stored are the same
    // numbered one, so the receipt matches the server's record.
    EXPECT_EQ(site.serveur.db.getVenteById("v1")->reference, v.reference);
    // A rule of the server refuses with its own text, as VenteRefusee, and stores nothing.
    try {
        t.ventes.validerVente(panier("v2", std::nullopt, {paiement("p2", TypePaiement::especes, 7080)}, 2),
                              std::nullopt, kCaissier, "Caissier");
        ADD_FAILURE() << "aucun refus";
    } catch (const ventes::VenteRefusee& e) {
        EXPECT_NE(std::string(e.what()).find("Stock insuffisant"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(site.serveur.db.getVenteById("v2"));
    // No server: the message the tills have always shown.
    site.serveur.proxy.reset();
    site.serveur.server->stop();
    t.connection.disconnect();
    try {
        t.ventes.validerVente(panier("v3", std::nullopt, {paiement("p3", TypePaiement::especes, 3540)}),
                              std::nullopt, kCaissier, "Caissier");
        ADD_FAILURE() << "aucun refus";
    } catch (const std::exception& e) {
        // An exact match: cashiers know this text, and a validation that now runs on the server
        // must not replace it with a network error.
        EXPECT_STREQ(e.what(), DataRepositoryCore::kNotConnected);
    }
}

TEST_F(VentesLanOperationsTest, AKeyIsOneOperationWithItsArgumentsUntilItIsPruned) {
    // Time moves only when the test advances it, which is what makes the week a key is kept
    // testable. Set before the site is built, so the server reads the same clock.
    auto horloge = std::make_shared<ManualClock>(DateTime::utc(2026, 3, 5, 8, 0));
    Clock::setInstance(horloge);
    {
        Site site;
        Caisse& t = site.caisse;
        // Built once and sent again as it is, so that the repeated calls carry equal arguments
        // down to the sale's date.
        const Vente v = panier("v1", std::nullopt, {paiement("p1", TypePaiement::especes, 3540)});
        encaisser(t, "k1", v, false);
        const auto apres = site.serveur.etat();
        // Again with the key: the first result, nothing changed.
        encaisser(t, "k1", v, false);
        EXPECT_EQ(site.serveur.etat(), apres);
        // The same key with other arguments (a field corrected before the
        // retry): the till hears that the first values were kept, with the
        // first result, and nothing changed.
        Vente autre = v;
        // One payment id is enough to make the arguments differ; the amount is the same.
        autre.paiements[0].id = "p1-bis";
        try {
            const LanOperationKeyScope action("k1");
            t.ventes.validerVente(autre, std::nullopt, kCaissier, "Caissier");
            ADD_FAILURE() << "the correction passed for applied";
        } catch (const LanOperationAppliedOtherwise& e) {
            // The exception carries the result kept from the first run, so the till can show what
            // was really stored.
            EXPECT_EQ(json::stringOr(e.firstResult().at("vente"), "id", ""), "v1");
        }
        EXPECT_EQ(site.serveur.etat(), apres);
        // Kept a week; past that the key is new again, and the sale's own
        // rule (validated once) still counts it once.
        EXPECT_EQ(AppliedOperations::count(site.serveur.db), 2);
        // One hour past the seven days, so that k1's results are old enough to be dropped.
        horloge->advance(std::chrono::hours(24 * 7 + 1));
        encaisser(t, "k2", panier("v2", std::nullopt, {paiement("p2", TypePaiement::especes, 3540)}), false);
        EXPECT_EQ(AppliedOperations::count(site.serveur.db), 2);  // k1's went at that operation
        // Taken after the sale v2, so that the comparison below is about the reuse of k1 alone.
        const auto avantReprise = site.serveur.etat();
        {
            const LanOperationKeyScope action("k1");
            // The key is unknown to the server by now, so the operation really runs again. The
            // sale v1 is already validated, and the stock, the books and the session have to stay
            // as they are.
            t.ventes.validerVente(v, std::nullopt, kCaissier, "Caissier");
        }
        EXPECT_EQ(site.serveur.etat(), avantReprise);
    }
    // Done after the inner block, once the server and the till that used the test's clock are
    // gone.
    Clock::setInstance(nullptr);
}

// A cancellation acts on the sale as the server stores it: one never stored
// (sent whole by the till) or a parked draft is refused with nothing moved;
// a validated one is cancelled.
TEST_F(VentesLanOperationsTest, ACancellationActsOnlyOnAStoredValidatedSale) {
    Site site;
    Caisse& t = site.caisse;
    ASSERT_TRUE(t.connected);
    // The one sale of the three that may be cancelled; it is dealt with last, so that the two
    // refusals are checked against a state that already holds a real sale.
    encaisser(t, "k-validee", panier("v-validee", "cli-1", {paiement("p1", TypePaiement::especes, 3540)}), false);
    Vente brouillon = panier("v-brouillon", "cli-1", {paiement("p2", TypePaiement::especes, 3540)});
    site.serveur.db.addVente(brouillon);
    Vente jamais = panier("v-jamais", "cli-1", {paiement("p3", TypePaiement::especes, 3540)});
    jamais.statut = StatutVente::payee;
    // Changed after the draft was stored, so the till's copy says paid while the server's record
    // does not. Going by the copy, the server would cancel a sale that took no stock and no money.
    brouillon.statut = StatutVente::payee;  // what the till claims of it
    const auto avant = site.serveur.etat();
    // The expected texts are compared whole: each refusal must come from its own rule and not from
    // some other failure.
    for (const auto& [vente, raison] : {std::pair{jamais, "Vente introuvable"},
                                        std::pair{brouillon, "Cette vente n'est pas dans un état qui permet son annulation"}}) {
        SCOPED_TRACE(vente.id);
        try {
            t.ventes.annulerVente(vente, std::string("Erreur"), kCaissier, "Caissier", true);
            ADD_FAILURE() << "cancelled";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), raison);
        }
        EXPECT_EQ(site.serveur.etat(), avant) << "nothing moved";
    }
    // The validation changed the sale on the server, so the stored version is the one to send, not
    // the cart it started from.
    const auto validee = site.serveur.db.getVenteById("v-validee");
    ASSERT_TRUE(validee);
    EXPECT_EQ(t.ventes.annulerVente(*validee, std::string("Erreur"), kCaissier, "Caissier", true).statut,
              StatutVente::annulee);
}

TEST_F(VentesLanOperationsTest, TwoTillsRacingOnOneArticlesStockSellExactlyWhatIsThere) {
    // Two tills try six sales each, of one unit of every article: 12 attempts on 7 units, so 7
    // pass and 5 are refused whatever the order they arrive in.
    Site site(7);
    Caisse autre(site.serveur.proxy->url(), site.serveur.server->localCredential());
    ASSERT_TRUE(autre.connected);
    // Both threads add to these counters.
    std::atomic<int> vendues{0}, refusees{0};
    auto vendre = [&](Caisse& t, const std::string& prefixe) {
        for (int i = 0; i < 6; ++i) {
            try {
                // The prefix keeps the two tills' sale and payment ids apart; equal ids would look
                // like the same sale sent twice.
                const std::string id = prefixe + std::to_string(i);
                t.ventes.validerVente(panier(id, std::nullopt, {paiement("p" + id, TypePaiement::especes, 3540)}),
                                      std::nullopt, kCaissier, "Caissier");
                ++vendues;
            } catch (const ventes::VenteRefusee&) {
                ++refusees;
            }
        }
    };
    std::thread a([&] { vendre(site.caisse, "a"); });
    std::thread b([&] { vendre(autre, "b"); });
    a.join();
    b.join();
    EXPECT_EQ(vendues.load(), 7);
    EXPECT_EQ(refusees.load(), 5);
    // The three articles are sold together, so a refusal that had taken part of a cart would leave
    // their stocks unequal or below zero.
    for (const char* id : {"a1", "a2", "a3"})
        EXPECT_DOUBLE_EQ(site.serveur.db.getStockEmplacementByArticleAndEmplacement(id, "E1")->quantite, 0) << id;
    EXPECT_EQ(site.serveur.db.getVentes().size(), 7u);
}

TEST_F(VentesLanOperationsTest, TheServerChecksTheRightsOfTheConnectionsAccount) {
    Site site;
    users::User vendeur{.id = "u-vendeur", .username = "vendeur", .isAdmin = false};
    // The hash of the password the till gives below, so the connection is turned down for the
    // account's rights and not for a wrong password.
    vendeur.passwordHash = hashPassword("secret-1");
    site.serveur.db.addUser(vendeur);
    // An account that is no administrator's does not make a till: the
    // connection says why, and nothing can be sold through it.
    Caisse t(site.serveur.proxy->url(), {"vendeur", "secret-1"});
    EXPECT_FALSE(t.connected);
    EXPECT_NE(t.connection.lastError().value_or("").find("administrateur"), std::string::npos);
    // The sale fails whatever the till's acting user, an administrator, would be allowed: it has
    // no accepted connection to go through.
    EXPECT_THROW(t.ventes.validerVente(panier("v1", std::nullopt, {paiement("p1", TypePaiement::especes, 3540)}),
                                       std::nullopt, kCaissier, "Caissier"),
                 std::exception);
    EXPECT_FALSE(site.serveur.db.getVenteById("v1"));
}

}  // namespace
}  // namespace tavrin::testing

namespace tavrin::testing {
namespace {

// The invoice's cancellation dialog on a client machine whose first press
// loses every answer (the server has cancelled the invoice all the same). A
// second press with the same reason, in the same dialog or a reopened one, is
// the same action: it succeeds quietly and the invoice is cancelled once. A
// reason corrected before pressing again is told it was not recorded, the
// dialog stays up with it and the list reloads once it closes; a press after
// that is another action, which the server's state decides.
TEST_F(VentesLanOperationsTest, ASecondPressOfAnInvoiceCancellationAfterLostAnswersSucceedsOnce) {
    const std::string raison = "Doublon";
    struct Cas {
        const char* nom;
        // Whether the dialog is closed and opened again between the first press and the second.
        bool rouverte;
        std::string secondeRaison;
        // Whether the second press ends as a success; if not, it has to hear that the first reason
        // was kept.
        bool reussie;
    };
    const std::vector<Cas> cas = {
        {"même dialogue", false, raison, true},
        {"dialogue rouvert", true, raison, true},
        // The reason corrected before the retry: still the same cancellation.
        {"autre motif", true, "Erreur de client", false},
    };
    // Sells v1 to cli-1 with nothing paid and returns the id of the invoice this made, ready to be
    // cancelled.
    auto preparer = [](Site& site) {
        encaisser(site.caisse, "avant", panier("v1", "cli-1", {}), false);
        return site.serveur.db.getAllFactures().at(0).id;
    };
    // The state after one cancellation with the first reason and no answer lost, made without the
    // dialog. All the cases must match it, including the one whose reason was changed.
    std::vector<std::string> propre;
    {
        Site site;
        const std::string id = preparer(site);
        site.caisse.fs.annulerFacture(id, raison);
        propre = site.serveur.etat();
    }
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        Site site;
        const std::string id = preparer(site);
        const facturation::FacturationScreenServices services{.facturation = &site.caisse.fs};
        QWidget ecran;
        // Counts how often the flow tells the screen to reload its list.
        int annoncees = 0;
        QString premiere, seconde, troisieme;
        // Answers each press in turn, reading the dialog's bar after it.
        auto ouvrir = [&](std::vector<std::pair<std::string, QString*>> presses) {
            // Runs once the dialog's own loop has shown it.
            QTimer::singleShot(0, [presses] {
                // The flow below blocks in the dialog's own event loop, so the presses are queued
                // beforehand and run inside it, where the dialog is the active modal widget.
                auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                ASSERT_TRUE(d && d->objectName() == "annulationDialog");
                for (const auto& [texte, lu] : presses) {
                    d->findChild<QPlainTextEdit*>("motifField")->setPlainText(QString::fromStdString(texte));
                    // The button starts a cancellation on a worker and returns at once. Events are
                    // then processed until the press is no longer busy, or the bar would be read
                    // before the answer came.
                    d->findChild<QPushButton*>("confirmButton")->click();
                    // The cancellation runs on a worker: its answer lands here.
                    if (auto* press = d->findChild<BusyPress*>("busyPress"))
                        while (press->busy()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                    *lu = d->isVisible() ? MessageBar::of(d)->text() : QString("fermé");
                    // A dialog that closed itself after a success takes no more presses.
                    if (!d->isVisible()) return;
                }
                // Still open after the last press, the dialog is dismissed so that its loop ends
                // and the flow returns.
                d->reject();
            });
            facturation::annulerFactureFlow(&ecran, services, id, [&] { ++annoncees; });
        };
        // Three losses on this path alone use up every try of the first press, so it ends in an
        // error although the server has cancelled the invoice.
        site.serveur.proxy->loseAnswers({1, 2, 3}, "/_operation/annulerFacture");
        // This case goes by the expected result before looking at rouverte. The first dialog gets
        // one press; the second gets two with the corrected reason, the first told that it was not
        // recorded and the next judged as a new action.
        if (!c.reussie) {
            ouvrir({{raison, &premiere}});
            ouvrir({{c.secondeRaison, &seconde}, {c.secondeRaison, &troisieme}});
        } else if (c.rouverte) {
            ouvrir({{raison, &premiere}});
            ouvrir({{c.secondeRaison, &seconde}});
        } else {
            // Both presses in one opening: the dialog stays up with its error after the first.
            ouvrir({{raison, &premiere}, {c.secondeRaison, &seconde}});
        }
        EXPECT_EQ(site.serveur.proxy->lostSoFar(), 3);
        EXPECT_TRUE(premiere.startsWith("Erreur")) << premiere.toStdString();
        // The later presses, with the same reason or another, leave no trace on the server.
        EXPECT_EQ(site.serveur.etat(), propre) << "cancelled once, by the first press";
        if (c.reussie) {
            EXPECT_EQ(seconde.toStdString(), "fermé");
            EXPECT_EQ(annoncees, 1);
            EXPECT_EQ(MessageBar::of(&ecran)->text().toStdString(), "Facture annulée");
        } else {
            EXPECT_EQ(seconde.toStdString(), std::string("Erreur: ") + LanOperationAppliedOtherwise::kReason);
            // By the third press the key is no longer that of the first cancellation, so the
            // server looks at the invoice itself, finds it cancelled and refuses.
            EXPECT_EQ(troisieme.toStdString(), "Erreur: Cette facture ne peut pas être annulée");
            EXPECT_EQ(annoncees, 1) << "the list reloads what is stored";
            EXPECT_NE(MessageBar::of(&ecran)->text().toStdString(), "Facture annulée");
        }
    }
}

}  // namespace
}  // namespace tavrin::testing

namespace tavrin::testing {
namespace {

// The shop's accounts asking the server themselves: the cashier of the open
// session, a second cashier with an open session and a closed one, a head
// cashier who may cancel sales and has no session, and a stock keeper.
void comptesDuSite(ServeurDuSite& s) {
    // The accounts get just the rights their cases need, so that a refusal in the tests below
    // comes from the record or its state and not from a missing right.
    const users::PermissionMap caisse{{"pos", {"paiement_encaisser", "caisse_ouvrir", "caisse_fermer"}}};
    addAskingAccount(s.db, kCaissier, "caissier", false, caisse);
    addAskingAccount(s.db, "u-c2", "caissier2", false, caisse);
    // Holds the right to cancel and to open a till but has no session, which gives the case
    // refused with "Aucune caisse ouverte".
    addAskingAccount(s.db, "u-chef", "chef", false,
                     users::PermissionMap{{"pos", {"caisse_annuler_vente", "paiement_encaisser", "caisse_ouvrir"}}});
    addAskingAccount(s.db, "u-mag", "magasinier", false, users::PermissionMap{{"stocks", {"reception_livraison"}}});
    // Both belong to the second cashier: session-0 is already closed and session-2 is open, so a
    // request for the first can be refused for its state while she does have a till.
    for (const auto& [id, statut] : {std::pair{"session-0", ventes::StatutCaisse::fermee},
                                     std::pair{"session-2", ventes::StatutCaisse::ouverte}}) {
        ventes::SessionCaisse autre;
        autre.id = id;
        autre.reference = std::string("POS-") + id;
        autre.caissierId = "u-c2";
        autre.caissierNom = "Binta";
        autre.dateOuverture = DateTime::now();
        autre.statut = statut;
        if (statut == ventes::StatutCaisse::fermee) autre.dateFermeture = DateTime::now();
        s.db.addSessionCaisse(autre);
    }
}

// An operation pointed at a record that is not there, not in a state for it,
// or another cashier's, or sent figures no drawer holds.
struct RefusCase {
    // Names the case in the trace of a failure.
    std::string nom;
    std::function<void(ServeurDuSite&, Caisse&)> avant;
    // The login name of the account that asks, as "caissier2", and not its id, "u-c2".
    const char* qui;
    const char* operation;
    // Built after the set-up has run, so that it can send a record as the server then holds it.
    std::function<Json(ServeurDuSite&)> args;
    std::string raison;  // what the reason begins with
};

std::vector<RefusCase> refusDesEnregistrements() {
    // Sent whole by a till, never stored: 40 units paid for the client, in
    // the first cashier's session.
    Vente inventee = panier("v-inventee", "cli-1", {paiement("pi", TypePaiement::especes, 120000)}, 40);
    // The till claims everything a real paid sale would show: its status, its session and who
    // validated it. The server has no such record, and that alone has to decide.
    inventee.statut = StatutVente::payee;
    inventee.sessionCaisseId = "session-1";
    inventee.validatedBy = kCaissier;
    // The first cashier's validated sale whose payment no session counted.
    Vente horsCaisse = panier("v-hors", std::nullopt, {paiement("ph", TypePaiement::especes, 3540)});
    // Stored by the case's set-up and validated by the first cashier. The second one then asks to
    // count its payment in her own session.
    horsCaisse.statut = StatutVente::payee;
    horsCaisse.validatedBy = kCaissier;
    const Vente client = panier("v1", "cli-1", {paiement("p1", TypePaiement::cb, 1000)});
    // Wraps fixed arguments for the cases that need nothing from the server's state.
    const auto constante = [](Json j) { return [j](ServeurDuSite&) { return j; }; };
    return {
        {"annulerVente d'une vente jamais stockée", {}, "chef", ventes::kOpAnnulerVente,
         constante({{"vente", inventee.toJson()}, {"clientARembourse", true}}), "Vente introuvable"},
        {"annulerVenteApresRefusDestockage d'une vente jamais stockée", {}, "magasinier",
         ventes::kOpAnnulerVenteRefusDestockage, constante({{"vente", inventee.toJson()}}), "Vente introuvable"},
        {"caisse.enregistrerPaiementsAjoutes de la vente d'un autre caissier",
         [=](ServeurDuSite& s, Caisse&) { s.db.addVente(horsCaisse); }, "caissier2", ventes::kOpCaissePaiementsAjoutes,
         constante({{"vente", horsCaisse.toJson()}, {"ajoutes", Json::array({horsCaisse.paiements[0].toJson()})}}),
         "La vente BR-v-hors n'appartient pas à cette session de caisse."},
        {"caisse.fermer de la caisse d'un autre caissier", {}, "caissier2", ventes::kOpCaisseFermer,
         constante({{"sessionId", "session-1"}, {"fondCaisseFinal", 0}}), "Cette caisse n'est pas la vôtre"},
        {"caisse.fermer de la caisse d'un autre caissier nommée par son caissier", {}, "caissier2",
         ventes::kOpCaisseFermer, constante({{"caissierId", kCaissier}, {"fondCaisseFinal", 0}}),
         "Cette caisse n'est pas la vôtre"},
        {"caisse.fermer d'une caisse clôturée", {}, "caissier2", ventes::kOpCaisseFermer,
         constante({{"sessionId", "session-0"}, {"fondCaisseFinal", 0}}), "Cette caisse est déjà clôturée"},
        {"caisse.ouvrir avec un fond négatif", {}, "chef", ventes::kOpCaisseOuvrir,
         constante({{"fondCaisse", -50000}}), "Montant invalide"},
        {"caisse.fermer avec un compté négatif", {}, "caissier", ventes::kOpCaisseFermer,
         constante({{"sessionId", "session-1"}, {"fondCaisseFinal", -80000}}), "Montant invalide"},
        {"caisse.fermer avec un versement au-delà du compté", {}, "caissier", ventes::kOpCaisseFermer,
         constante({{"sessionId", "session-1"}, {"fondCaisseFinal", 5000}, {"montantVerse", 1e9},
                    {"compteVersementId", "BQ"}}),
         "Ne peut pas dépasser le montant compté"},
        {"validerVente hors de toute caisse ouverte", {}, "chef", ventes::kOpValiderVente,
         constante({{"vente", panier("v9", std::nullopt, {paiement("p9", TypePaiement::especes, 3540)}).toJson()}}),
         "Aucune caisse ouverte"},
        {"validerVente: un reste payé au-delà de ce que doit la facture",
         [=](ServeurDuSite&, Caisse& t) { encaisser(t, "avant", client, false); }, "caissier", ventes::kOpValiderVente,
         [](ServeurDuSite& s) {
             // The set-up sold for 3540 with 1000 paid, so 2540 is still owed. The 5000 added here
             // goes beyond that, and the refusal names the 2540.
             Vente reste = *s.db.getVenteById("v1");
             reste.paiements.push_back(paiement("p2", TypePaiement::especes, 5000));
             return Json{{"vente", reste.toJson()}};
         },
         "Le montant dépasse le reste à payer (2540)"},
    };
}

TEST_F(VentesLanOperationsTest, AnOperationOnARecordNotTheCallersOrNotInItsStateIsRefusedWithNothingMoved) {
    for (const auto& c : refusDesEnregistrements()) {
        SCOPED_TRACE(c.nom);
        // A fresh site for each case, so the same key can serve them all without meeting an
        // earlier result.
        Site site;
        comptesDuSite(site.serveur);
        if (c.avant) c.avant(site.serveur, site.caisse);
        const auto avant = site.serveur.etat();
        // Sent straight to the server under the account's own login, without the till's services:
        // the refusal has to come from the server itself.
        const LanResponse r = askAsAccount(site.serveur.url(), c.qui, c.operation, "cle-refus",
                                           c.args(site.serveur));
        // The status by which the server reports a refusal by its rules; the body holds the
        // reason.
        EXPECT_EQ(r.status, 422) << r.body;
        const Json corps = Json::parse(r.body, nullptr, false);
        // Only the beginning is compared, as some reasons may go on with details of the case.
        EXPECT_TRUE(corps.value("reason", "").starts_with(c.raison)) << r.body;
        EXPECT_EQ(site.serveur.etat(), avant);
    }
}

// The cashier a closing names is whose session it closes: an administrator
// closes hers with his count, recorded as the one who closed it, and no
// other session moves.
TEST_F(VentesLanOperationsTest, AClosingNamingACashierClosesHerSessionForAnAdministrator) {
    Site site;
    comptesDuSite(site.serveur);
    addAskingAccount(site.serveur.db, "u-adm", "gerant", true, {});
    // Names the cashier and no session: the server has to find her open one. The request also
    // gives her name, so the check on who closed it shows that the account asking is recorded, and
    // not the cashier named.
    const LanResponse r = askAsAccount(site.serveur.url(), "gerant", ventes::kOpCaisseFermer, "cle-fermer",
                                       Json{{"caissierId", "u-c2"}, {"caissierNom", "Binta"}, {"fondCaisseFinal", 0}});
    ASSERT_EQ(r.status, 200) << r.body;
    const auto session = [&](const char* id) {
        // Reads the sessions again at each call, and fails the test if the id is not among them.
        for (auto& s : site.serveur.db.getSessionsCaisse())
            if (s.id == id) return s;
        ADD_FAILURE() << id;
        return ventes::SessionCaisse{};
    };
    EXPECT_EQ(session("session-2").statut, ventes::StatutCaisse::fermee);
    EXPECT_EQ(session("session-2").caissierId, "u-c2");
    EXPECT_EQ(session("session-2").fermeParId, std::optional<std::string>("u-adm"));
    // The first cashier's till was open too and must stay so.
    EXPECT_EQ(session("session-1").statut, ventes::StatutCaisse::ouverte);
}

TEST_F(VentesLanOperationsTest, ACancellationOfADraftIsRefusedAndMovesNothing) {
    Site site;
    comptesDuSite(site.serveur);
    Vente brouillon = panier("v-parking", "cli-1", {});
    // Parked in the till and not validated: no stock has left and nothing was charged to the
    // client, so there is nothing to give back.
    brouillon.enParking = true;
    site.serveur.db.addVente(brouillon);
    const auto avant = site.serveur.etat();
    // The head cashier holds the right to cancel, so only the sale's state can be the reason for
    // the refusal.
    const LanResponse r = askAsAccount(site.serveur.url(), "chef", ventes::kOpAnnulerVente, "cle-brouillon",
                                       Json{{"vente", brouillon.toJson()}, {"clientARembourse", true}});
    // A parked draft is no sale to reverse: refused, and every figure as it
    // was (stock, the client's balance and movements, the sessions, the books).
    ASSERT_EQ(r.status, 422) << r.body;
    EXPECT_EQ(json::parseText(r.body).value("reason", ""), "Cette vente n'est pas dans un état qui permet son annulation");
    EXPECT_EQ(site.serveur.etat(), avant);
}

// Both tills at the same moment, once they are ready.
void enMemeTemps(const std::function<void()>& a, const std::function<void()>& b) {
    // Each thread arrives and waits for the other, so a and b begin together and not one thread
    // start apart. A refusal that a function expects has to be caught inside it, since an
    // exception leaving a thread ends the process.
    std::latch depart(2);
    std::thread ta([&] {
        depart.arrive_and_wait();
        a();
    });
    std::thread tb([&] {
        depart.arrive_and_wait();
        b();
    });
    ta.join();
    tb.join();
}

TEST_F(VentesLanOperationsTest, AValidationRacingTheClosingOfItsSessionIsCountedThereOrStoresNothing) {
    Site site;
    Caisse autre(site.serveur.proxy->url(), site.serveur.server->localCredential());
    ASSERT_TRUE(autre.connected);
    // Closes the session every site starts with, so that the one added in each round is the only
    // open session of this cashier. Otherwise a sale could be counted in the old one after the new
    // one closed.
    auto premiere = *site.serveur.db.getSessionCaisseOuverteParCaissier(kCaissier);
    premiere.statut = ventes::StatutCaisse::fermee;
    site.serveur.db.updateSessionCaisse(premiere);
    int vendues = 0;
    for (int tour = 0; tour < 20; ++tour) {
        SCOPED_TRACE("tour " + std::to_string(tour));
        ventes::SessionCaisse s;
        s.id = "session-course-" + std::to_string(tour);
        s.reference = "POS-C" + std::to_string(tour);
        s.caissierId = kCaissier;
        s.caissierNom = "Caissier";
        s.dateOuverture = DateTime::now();
        site.serveur.db.addSessionCaisse(s);
        const std::string id = "vc" + std::to_string(tour);
        // Written by the selling thread alone, as fermee is by the closing one, and read only
        // after both have been joined.
        std::optional<std::string> refus;
        bool fermee = false;
        enMemeTemps(
            [&] {
                try {
                    site.caisse.ventes.validerVente(
                        panier(id, std::nullopt, {paiement("p" + id, TypePaiement::especes, 3540)}), std::nullopt,
                        kCaissier, "Caissier");
                } catch (const ventes::VenteRefusee& e) {
                    refus = e.what();
                }
            },
            [&] {
                // The last argument names this round's session, so the closing cannot fall on
                // another.
                autre.caisse.fermerCaisse(kCaissier, std::nullopt, "admin", "Admin", std::nullopt, 0, std::nullopt,
                                          std::nullopt, s.id);
                fermee = true;
            });
        autre.notices.attendre();
        ASSERT_TRUE(fermee);
        const auto session = [&] {
            for (const auto& x : site.serveur.db.getSessionsCaisse())
                if (x.id == s.id) return x;
            return ventes::SessionCaisse{};
        }();
        EXPECT_EQ(session.statut, ventes::StatutCaisse::fermee);
        const auto vente = site.serveur.db.getVenteById(id);
        // Two outcomes are right. If the closing came first, the sale is refused, not stored, and
        // the session counts 0. If the sale came first, it carries the session's id, which then
        // shows 1 sale and 3540 in cash.
        if (refus) {
            EXPECT_EQ(*refus, "Aucune caisse ouverte");
            EXPECT_FALSE(vente) << "stored out of every session";
            EXPECT_EQ(session.nombreVentes, 0);
        } else {
            ++vendues;
            ASSERT_TRUE(vente);
            EXPECT_EQ(vente->sessionCaisseId, std::optional(s.id));
            // The validation is the only call made here, so it must count the sale in the session
            // by itself, in one step with storing it.
            EXPECT_EQ(session.nombreVentes, 1);
            EXPECT_DOUBLE_EQ(session.totalEspeces, 3540);
        }
    }
    // One unit for each sale that passed and none for the refused ones: with 12 sold in the 20
    // rounds, 88 would be left.
    EXPECT_DOUBLE_EQ(site.serveur.db.getStockEmplacementByArticleAndEmplacement("a1", "E1")->quantite, 100 - vendues);
}

TEST_F(VentesLanOperationsTest, ACounterPaymentRacingATreasuryCashInNeverPaysMoreThanTheInvoiceOwes) {
    Site site;
    Caisse autre(site.serveur.proxy->url(), site.serveur.server->localCredential());
    ASSERT_TRUE(autre.connected);
    for (int tour = 0; tour < 20; ++tour) {
        SCOPED_TRACE("tour " + std::to_string(tour));
        const std::string id = "vr" + std::to_string(tour);
        // A deposit of 1 000 on 3 540, the rest on the client's account.
        site.caisse.ventes.validerVente(panier(id, "cli-1", {paiement("pa" + id, TypePaiement::cb, 1000)}),
                                        std::nullopt, kCaissier, "Caissier");
        // The stored sale, with the number and status the server gave it; the cashier adds the
        // rest to it as when a client comes back to pay.
        Vente reste = *site.serveur.db.getVenteById(id);
        const auto factures = site.serveur.fs.getFacturesByOrigineId(id);
        ASSERT_EQ(factures.size(), 1u);
        const std::string factureId = factures[0].id;
        // The whole of what is owed, 3540 less 1000. The treasury asks for the same 2540, so both
        // together would bring the invoice to 6080.
        reste.paiements.push_back(paiement("pr" + id, TypePaiement::especes, 2540));
        int payees = 0;
        std::vector<std::string> refus;
        std::mutex m;
        // Runs in both threads, so the count and the list of refusals are changed under the lock.
        // The lock is taken after f(), or the two payments would wait for each other and no longer
        // race.
        const auto tenter = [&](const std::function<void()>& f) {
            try {
                f();
                std::lock_guard lock(m);
                ++payees;
            } catch (const std::exception& e) {
                std::lock_guard lock(m);
                refus.push_back(e.what());
            }
        };
        enMemeTemps(
            [&] { tenter([&] { site.caisse.ventes.validerVente(reste, std::nullopt, kCaissier, "Caissier"); }); },
            [&] {
                tenter([&] {
                    // A bank transfer into BQ on the same invoice, sent from the second till
                    // through the treasury's operation and not the sale's.
                    autre.treso.enregistrerEncaissement("BQ", "admin", "Admin", factureId,
                                                        facturation::ModeReglement::virement, 2540, std::nullopt);
                });
            });
        EXPECT_EQ(payees, 1);
        ASSERT_EQ(refus.size(), 1u);
        // Whichever of the two loses, the reason begins the same way, so the counter and the
        // treasury apply the same limit.
        EXPECT_TRUE(refus[0].starts_with("Le montant dépasse le reste à payer")) << refus[0];
        const auto facture = *site.serveur.db.getFactureById(factureId);
        EXPECT_NEAR(facture.montantRegle, 3540, 0.01);
        // Adds up the amounts that valid payments assign to this invoice, apart from the total the
        // invoice keeps itself. A payment recorded without moving that total would show here.
        double regle = 0;
        for (const auto& r : site.serveur.db.getAllReglements())
            if (r.statut == facturation::StatutReglement::valide)
                for (const auto& a : r.affectations)
                    if (a.factureId == factureId) regle += a.montantAffecte;
        EXPECT_NEAR(regle, 3540, 0.01) << "never more taken than owed";
    }
}

}  // namespace
}  // namespace tavrin::testing
