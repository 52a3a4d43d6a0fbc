// What a sales agent's till creates through the server names its maker as
// the server says: the account signed in at that till, whatever the till
// sent as the maker; an honest request is stored as it was sent.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "core/repository/lan_http.h"
#include "features/catalogue/models/formule.h"
#include "features/catalogue/services/article_save_service.h"
#include "features/crm/tickets/services/ticket_service.h"
#include "features/expression_besoin/models/expression_besoin.h"
#include "features/stocks/models/emplacement.h"
#include "features/stocks/services/stock_lan_operations.h"
#include "features/stocks/services/stock_service.h"
#include "core/services/lan_operations.h"
#include "features/crm/leads/models/lead.h"
#include "features/crm/leads/services/lead_service.h"
#include "features/crm/models/activite.h"
#include "features/crm/services/crm_activity_service.h"
#include "features/devis/models/devis.h"
#include "features/devis/services/devis_creation_lan_operation.h"
#include "core/database/record_patch.h"
#include "core/database/record_patch_collections.h"
#include "features/clients/models/client.h"
#include "features/clients/services/client_directory_lan_operations.h"
#include "features/lan_operations_registration.h"
#include "features/parametres/models/parametres_modules.h"
#include "features/personnel/models/conge.h"
#include "platform/password_hash.h"
#include "lan_site_machines.h"
#include "stock_entered.h"

namespace tavrin::testing {
namespace {

using namespace std::chrono_literals;

// Every test starts from a fresh server and database holding a manager, a sales agent and one
// enrolled till with the agent signed in. Requests go over HTTP as a till would send them, while
// the checks read site.db directly, so what is compared is the stored record and not the server's
// answer.
class TillRecordMakersTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, since the registry is a single instance shared
    // by all of them rather than a part of each test's server.
    static void SetUpTestSuite() { registerApplicationLanOperations(LanOperationRegistry::instance()); }

    // The order matters: the accounts must exist before the manager's credentials can enrol the
    // machine, and the machine's own credentials are needed to open the agent's session.
    void SetUp() override {
        // Every account gets the password "secret" and the last name "Diop", so the full names the
        // tests expect are built from the first name: "Gérant Diop", "Agent Diop".
        const auto account = [](const char* id, const char* username, const char* first, bool admin,
                                users::PermissionMap rights) {
            return users::User{.id = id, .username = username, .passwordHash = hashPassword("secret"),
                               .firstName = first, .lastName = "Diop", .directPermissions = std::move(rights),
                               .isAdmin = admin};
        };
        site.db.addUser(account("u_gerant", "gerant", "Gérant", true, {}));
        // The agent is no administrator, so the rights listed here have to cover what the tests
        // send under this session: quotes, appointments, leads, leave notices and clients. A test
        // that sends another kind of record needs its right added here or an account of its own.
        site.db.addUser(account("u_agent", "agent", "Agent", false,
                                users::PermissionMap{{"facturation_devis", {"creer_devis"}},
                                                     {"crm_calendrier", {"creer_rdv"}},
                                                     {"crm_leads", {"creer", "assigner"}},
                                                     {"personnel", {"notifier_conge"}},
                                                     {"clients", {"creer", "modifier"}}}));
        // The manager's credentials serve for this one request. The user and secret in the answer
        // are the machine's, and the till signs its later requests with them.
        const Json joined = post(LanEndpoint{site.url(), "gerant", "secret"}, "/tavrin_erp/_machines",
                                 Json{{"name", "caisse 1"}});
        till = LanEndpoint{site.url(), joined.value("user", ""), joined.value("secret", "")};
        // The machine's credentials say which till is speaking, the session token says who is
        // signed in at it. The name the server must store as maker comes from the second, here the
        // agent.
        till.session = post(till, "/tavrin_erp/_session", Json{{"username", "agent"}, {"password", "secret"}})
                           .value("token", "");
        // A failed sign-in gives an empty token, because post() returns an empty object on any
        // status but 200. A fatal failure in SetUp keeps the test body from running, so no test
        // goes on without a session.
        ASSERT_FALSE(till.session.empty());
    }

    // For requests that must succeed: another status is recorded as a failure with the path and
    // the server's answer, yet the test continues with an empty object, on which value() gives its
    // default instead of throwing. Requests expected to be refused call lanRequest themselves.
    static Json post(const LanEndpoint& e, const std::string& path, const Json& body) {
        const LanResponse r = lanRequest(e, "POST", path, body.dump(), 60000ms);
        EXPECT_EQ(r.status, 200) << path << " " << r.body;
        return r.status == 200 ? Json::parse(r.body) : Json::object();
    }
    // The counter gives each request of a test its own key, "k-1", "k-2" and so on, so two
    // creations in a row are never sent under the same one.
    void ask(const std::string& operation, const Json& args) {
        post(till, "/tavrin_erp/_operation/" + operation, Json{{"key", "k-" + std::to_string(++n_)}, {"args", args}});
    }
    // Sends a single patch, wrapped in the list the operation takes.
    void patch(const RecordPatch& p) { ask(kOpAppliquerModifications, Json{{"patches", Json::array({p.toJson()})}}); }
    // Reads the leads again at each call, so a check placed after a patch sees the state that
    // patch left. Gives nullopt when no lead has the identifier.
    std::optional<crm::Lead> lead(const std::string& id) {
        for (auto& s : site.db.getLeads())
            if (s.id == id) return s;
        return std::nullopt;
    }

    LanSiteServer site;
    LanEndpoint till;
    int n_ = 0;
};

TEST_F(TillRecordMakersTest, AQuoteAnActivityAndALeadAreMadeByTheAccountSignedInAtTheTill) {
    // Two dates frame the checks: one in 2020 that the till sends, and the test's start less five
    // seconds of margin. A stored date not before the second cannot be the till's and must have
    // been set while the test ran.
    const DateTime old = DateTime::utc(2020, 1, 15, 10);
    const DateTime start = DateTime::nowUtc().add(-5s);
    struct Maker {
        std::string id, name;
    };
    // Both makers must end in the same stored values. The honest pair is exactly what the server
    // derives for the agent, so that pass shows a truthful request comes out unchanged.
    const Maker forged{"u_gerant", "Administrateur"}, honest{"u_agent", "Agent Diop"};
    for (const auto& sent : {forged, honest}) {
        SCOPED_TRACE(sent.name);
        // Both passes write to the same database, so the identifiers carry the maker's:
        // "d-u_gerant" for the first quote, "d-u_agent" for the second.
        const std::string suffix = sent.id;

        devis::Devis d{.id = "d-" + suffix, .clientId = "c1", .clientNom = "Client", .dateDevis = old,
                       .dateValidite = old};
        // In the forged pass these name the manager, a real account, so the identifier would pass
        // a mere check that the account exists.
        d.createdBy = sent.id;
        d.createdByName = sent.name;
        ask(devis::kOpCreerDevis, Json{{"devis", d.toJson()}});
        const auto quote = site.db.getDevisById(d.id);
        ASSERT_TRUE(quote);
        EXPECT_EQ(quote->createdBy, "u_agent");
        EXPECT_EQ(quote->createdByName, "Agent Diop");

        // Assigned to the manager under a name of the till's choosing; an
        // honest one is assigned to nobody.
        const bool assigned = sent.id != "u_agent";
        // An activity carries its maker as a name alone, with no identifier beside it. The
        // assignee has both: assigneA is the user's choice, and assigneParNom must follow from it.
        crm::Activite a{.id = "a-" + suffix, .titre = "Rendez-vous", .dateDebut = old, .dateFin = old,
                        .assigneA = assigned ? std::optional<std::string>("u_gerant") : std::nullopt,
                        .assigneParNom = assigned ? std::optional<std::string>("Quelqu'un d'autre") : std::nullopt,
                        .dateCreation = old, .creePar = sent.name};
        ask(crm::kOpCreerActivite, Json{{"activite", a.toJson()}});
        const auto activity = site.db.getActiviteById(a.id);
        ASSERT_TRUE(activity);
        EXPECT_EQ(activity->creePar, "Agent Diop");
        // The name is looked up from assigneA: "u_gerant" gives "Gérant Diop" in place of the name
        // sent. Without an assignee it stays unset.
        EXPECT_EQ(activity->assigneParNom, assigned ? std::optional<std::string>("Gérant Diop") : std::nullopt);
        EXPECT_FALSE(activity->dateCreation.isBefore(start));
        EXPECT_EQ(activity->dateDebut.microsecondsSinceEpoch(), old.microsecondsSinceEpoch())
            << "the appointment's own date is the user's";

        // A lead holds its maker in its first history entry. The till sends that entry complete,
        // and the checks below expect its user and date replaced but its description kept.
        crm::Lead l{.id = "l-" + suffix, .titre = "Stand", .dateCreation = old,
                    .history = {crm::LeadHistoryEvent{.id = "h1", .action = "created", .description = "Lead créé",
                                                      .date = old, .userId = sent.id, .userName = sent.name}},
                    .updatedAt = old};
        ask(crm::kOpCreerLead, Json{{"lead", l.toJson()}});
        std::optional<crm::Lead> lead;
        for (auto& s : site.db.getLeads())
            if (s.id == l.id) lead = std::move(s);
        ASSERT_TRUE(lead);
        // One entry exactly: the server corrects the entry that was sent and does not add its own
        // beside it.
        ASSERT_EQ(lead->history.size(), 1u);
        EXPECT_EQ(lead->history[0].userId, "u_agent");
        EXPECT_EQ(lead->history[0].userName, "Agent Diop");
        EXPECT_FALSE(lead->history[0].date.isBefore(start)) << lead->history[0].date.toIso8601String();
        EXPECT_EQ(lead->history[0].description, "Lead créé");
    }
}

// A till of the previous release still sends the figures and the names the
// server derives: it is not refused, and what it sent there is not stored.
TEST_F(TillRecordMakersTest, WhatTheServerDerivesIsNotTakenFromTheTill) {
    const DateTime old = DateTime::utc(2020, 1, 15, 10);
    const DateTime start = DateTime::nowUtc().add(-5s);
    // A quote's number is drawn by the server.
    devis::Devis d{.id = "d-num", .numero = "DV-FAUX", .clientId = "c1", .clientNom = "Client", .dateDevis = old,
                   .dateValidite = old};
    // The agent is the maker here too, but this test is about the other derived fields. Each
    // request must be accepted, as ask() fails the test on any status but 200.
    ask(devis::kOpCreerDevis, Json{{"devis", d.toJson()}});
    const auto quote = site.db.getDevisById(d.id);
    ASSERT_TRUE(quote);
    // Only a number that is present and differs from the one sent is required, so the test does
    // not depend on the numbering format.
    EXPECT_NE(quote->numero, "DV-FAUX");
    EXPECT_FALSE(quote->numero.empty());

    // A lead: its agent shown by the account's own name, its closing date none.
    crm::Lead l{.id = "l-agent", .titre = "Stand", .agentId = "u_gerant", .agentNom = "Quelqu'un d'autre",
                .dateCreation = old, .dateCloture = old, .updatedAt = old};
    ask(crm::kOpCreerLead, Json{{"lead", l.toJson()}});
    ASSERT_TRUE(lead(l.id));
    // agentId is kept as sent and the name is taken from that account, so the two cannot disagree.
    EXPECT_EQ(lead(l.id)->agentNom, std::optional<std::string>("Gérant Diop"));
    EXPECT_FALSE(lead(l.id)->dateCloture);

    // A form's patch naming another agent under a name of its own: the name
    // is the new agent's; one sending only a name keeps the stored one.
    RecordPatch assign{.collection = patch_collections::kLeads, .id = l.id};
    // Each patched field gives the value the till last read ("avant") and the one it wants
    // ("apres"). The former name is "Gérant Diop", the one stored above, and not the name the till
    // sent at creation.
    assign.champs["agentId"] = Json{{"avant", "u_gerant"}, {"apres", "u_agent"}};
    assign.champs["agentNom"] = Json{{"avant", "Gérant Diop"}, {"apres", "Administrateur"}};
    patch(assign);
    EXPECT_EQ(lead(l.id)->agentId, std::optional<std::string>("u_agent"));
    EXPECT_EQ(lead(l.id)->agentNom, std::optional<std::string>("Agent Diop"));
    RecordPatch rename{.collection = patch_collections::kLeads, .id = l.id};
    // This patch builds on the one before: its "avant" is the name that patch left. With no
    // agentId beside it there is no new agent to take a name from, so the stored name must
    // survive.
    rename.champs["agentNom"] = Json{{"avant", "Agent Diop"}, {"apres", "Administrateur"}};
    patch(rename);
    EXPECT_EQ(lead(l.id)->agentNom, std::optional<std::string>("Agent Diop"));

    // A leave's notice went out when the server stored its sending.
    site.db.addConge(personnel::Conge{.id = 7, .personnelId = 1, .dateDebut = old, .dateFin = old});
    // The patch names the record by text, "7", although a leave's own identifier is the integer 7.
    RecordPatch notice{.collection = patch_collections::kConges, .id = "7"};
    notice.champs["notificationEnvoyee"] = Json{{"avant", false}, {"apres", true}};
    notice.champs["notificationChannel"] = Json{{"avant", nullptr}, {"apres", "whatsapp"}};
    // The date sent is the one of 2020. The flag must be stored as sent while the date becomes the
    // moment of storing.
    notice.champs["notificationDate"] = Json{{"avant", nullptr}, {"apres", json::value(old)}};
    patch(notice);
    std::optional<personnel::Conge> leave;
    for (auto& c : site.db.getConges())
        if (c.id == 7) leave = c;
    // Covers both the leave being found and its date being set, since the last check reads through
    // both optionals.
    ASSERT_TRUE(leave && leave->notificationDate);
    EXPECT_TRUE(leave->notificationEnvoyee);
    EXPECT_FALSE(leave->notificationDate->isBefore(start)) << leave->notificationDate->toIso8601String();
}

// A client's custom fields of the number kinds hold what the client form
// reads of them; a value it would refuse is refused with its reason.
TEST_F(TillRecordMakersTest, AClientsNumberFieldsAreReadAsTheFormReadsThem) {
    // Starts from the default modules and changes only the clients one, giving it a percentage, an
    // amount, a number and a text field. Clients hold their values under the label, such as
    // "Remise", and not under the identifier "f1".
    auto modules = parametres::ParametresModules::defaut();
    for (auto& m : modules.modules)
        if (m.id == "clients")
            m.parametresSpecifiques["champsPersonnalises"] = Json::array(
                {Json{{"id", "f1"}, {"label", "Remise"}, {"type", "pourcentage"}},
                 Json{{"id", "f2"}, {"label", "Plafond"}, {"type", "montant"}},
                 Json{{"id", "f3"}, {"label", "Enfants"}, {"type", "nombre"}},
                 Json{{"id", "f4"}, {"label", "Note"}, {"type", "texte"}}});
    site.db.saveParametresModules(modules);
    // Returns the raw response, where ask() would fail the test on a refusal. It shares the
    // fixture's counter, so its keys stay distinct from those of ask().
    const auto send = [&](const std::string& operation, const Json& args) {
        return lanRequest(till, "POST", "/tavrin_erp/_operation/" + operation,
                          Json{{"key", "k-" + std::to_string(++n_)}, {"args", args}}.dump(), 60000ms);
    };
    // The custom fields are set on the JSON after the model has written it, so a value reaches the
    // server in the very type given here, such as the text "12,5".
    const auto create = [&](const std::string& id, const Json& fields) {
        Json c = clients::Client{.id = id, .nom = "CLIENT"}.toJson();
        c["champsPersonnalises"] = fields;
        return send(clients::kOpCreerClientAnnuaire, Json{{"client", c}});
    };
    // Tells two cases apart: a null when the client is not stored, an empty object when it is
    // stored without custom fields.
    const auto storedFields = [&](const std::string& id) {
        const auto c = site.db.getClientModelById(id);
        return c ? c->toJson().value("champsPersonnalises", Json::object()) : Json();
    };

    // As a till of the previous release sends them, typed: stored as numbers.
    const LanResponse ok =
        create("c-ok", Json{{"Remise", "12,5"}, {"Plafond", "1 500 000"}, {"Enfants", 3}, {"Note", "12,5"}});
    ASSERT_EQ(ok.status, 200) << ok.body;
    const Json stored = storedFields("c-ok");
    // The comma is read as the decimal mark and the spaces as group separators: "12,5" becomes
    // 12.5 and "1 500 000" becomes 1500000. The same "12,5" under the text field "Note" is left
    // alone, so the field's type decides and not the look of the value.
    EXPECT_EQ(stored.value("Remise", Json()), Json(12.5));
    EXPECT_EQ(stored.value("Plafond", Json()), Json(1500000.0));
    EXPECT_EQ(stored.value("Enfants", Json()), Json(3.0));
    EXPECT_EQ(stored.value("Note", Json()), Json("12,5")) << "a text field keeps its text";

    // One value for each way to fail: a percentage of 150, an amount with three decimals, a word,
    // a boolean and a negative percentage. The last two are typed JSON values, so the rules hold
    // for more than text.
    const struct {
        const char* label;
        Json value;
    } refused[] = {{"Remise", "150"}, {"Plafond", "12,555"}, {"Enfants", "trois"}, {"Plafond", true}, {"Remise", -2}};
    int i = 0;
    for (const auto& r : refused) {
        SCOPED_TRACE(std::string(r.label) + " " + r.value.dump());
        const std::string id = "c-bad-" + std::to_string(++i);
        const LanResponse answer = create(id, Json{{r.label, r.value}});
        EXPECT_NE(answer.status, 200);
        // The reason must quote the field's label between French quotation marks, so the user can
        // tell which field to correct.
        EXPECT_NE(answer.body.find(std::string("« ") + r.label + " »"), std::string::npos) << answer.body;
        // A refusal stores nothing: one bad field keeps the whole client out.
        EXPECT_FALSE(site.db.getClientModelById(id));
    }

    // A form's edit of one: read the same way, refused the same way.
    const auto edit = [&](const Json& after) {
        RecordPatch p{.collection = patch_collections::kClients, .id = "c-ok"};
        // The dotted name reaches a single custom field inside the client, so the patch leaves the
        // three others out.
        p.champs["champsPersonnalises.Remise"] = Json{{"avant", 12.5}, {"apres", after}};
        return send(kOpAppliquerModifications, Json{{"patches", Json::array({p.toJson()})}});
    };
    EXPECT_EQ(edit("7,5").status, 200);
    EXPECT_EQ(storedFields("c-ok").value("Remise", Json()), Json(7.5));
    const LanResponse bad = edit("cent");
    EXPECT_NE(bad.status, 200);
    EXPECT_NE(bad.body.find("« Remise »"), std::string::npos) << bad.body;
    // The refused edit leaves the value of the accepted one, 7.5, in place.
    EXPECT_EQ(storedFields("c-ok").value("Remise", Json()), Json(7.5));
}

// The items of the records a till sends (a ticket's thread, a movement's
// lines, a requisition's receptions, an article's variants) are written by
// the server: a forged author, date, stock figure or count is not stored,
// what the user typed is.
TEST_F(TillRecordMakersTest, TheItemsOfARecordATillSendsAreStoredAsTheServerWritesThem) {
    const DateTime old = DateTime::utc(2020, 1, 15, 10);
    const DateTime start = DateTime::nowUtc().add(-5s);
    // The agent has no rights on tickets, stock or the catalogue, so this test signs in a third
    // account, "Awa Diop", whose name the server must then put on what it stores.
    site.db.addUser(users::User{.id = "u_mag", .username = "magasin", .passwordHash = hashPassword("secret"),
                                .firstName = "Awa", .lastName = "Diop",
                                .directPermissions = users::PermissionMap{
                                    {"crm_tickets", {"creer", "repondre"}},
                                    {"stocks", {"sortie_stock", "reception_livraison"}},
                                    {"catalogue", {"gerer_articles", "gerer_formules"}}}});
    // Same machine, another user: the copy drops the agent's session so the sign-in is made with
    // the machine's credentials alone. From here ask() and patch() speak for the new account.
    LanEndpoint machine = till;
    machine.session.clear();
    till.session = post(machine, "/tavrin_erp/_session", Json{{"username", "magasin"}, {"password", "secret"}})
                       .value("token", "");
    ASSERT_FALSE(till.session.empty());
    const auto article = [](const char* id, const char* code, const char* nom, double prixVente) {
        catalogue::Article a;
        a.id = id;
        a.code = code;
        a.nom = nom;
        a.prixVente = prixVente;
        return a;
    };
    catalogue::Article sirop = article("a1", "A1", "Sirop", 1000);
    // The purchase price is set apart from the sale price of 1000, so the exit's check can tell
    // which of the two the server took as cost.
    sirop.prixAchat = 300;
    site.db.addArticle(sirop);
    tavrin::testing::stockerLieu(site.db, "E1", "W1");
    // The stock figures below form a chain from these 500 units: the exit of 2 leaves 498, which
    // is what the reception must find. Moving or adding a movement changes every later figure.
    entrerAuStock(site.db, "a1", std::string("E1"), 500);
    expression_besoin::ExpressionBesoin eb;
    eb.id = "eb1";
    eb.numero = "EB-1";
    eb.dateCreation = eb.createdAt = eb.updatedAt = DateTime::now();
    eb.statut = expression_besoin::StatutExpressionBesoin::enAttenteLivraison;
    eb.emplacementId = "E1";
    // Ten units are asked for, so a reception of 4 leaves 6 and the later one of 7 goes too far.
    eb.lignes = {{.articleId = "a1", .articleCode = "A1", .articleNom = "Sirop", .quantite = 10}};
    site.db.addExpressionBesoin(eb);

    // A ticket's thread: the creation's entry is the server's, a reply is
    // signed by the account at the till and dated now.
    const crm::TicketMessage faux{.id = "m-faux", .date = old, .auteurId = "u_gerant", .auteurNom = "Administrateur",
                                  .contenu = "Déjà réglé"};
    // The ticket is sent with a forged message already in its thread.
    ask(crm::kOpCreerTicket, Json{{"ticket", crm::Ticket{.id = "t1", .sujet = "Panne", .description = "Écran noir",
                                                         .typeId = "incident", .dateCreation = old,
                                                         .dateModification = old, .messages = {faux}}
                                                 .toJson()}});
    // A reply signed by another account is refused; one naming nobody is
    // the account's at the till.
    crm::ChangementTicket reponse{.nature = crm::ChangementTicket::Nature::message, .ticketId = "t1",
                                  .auteurId = "u_gerant", .auteurNom = "Administrateur",
                                  .contenu = "Je passe demain"};
    const LanResponse signeeParUnAutre =
        lanRequest(till, "POST", std::string("/tavrin_erp/_operation/") + crm::kOpChangerTicket,
                   Json{{"key", "k-autre"}, {"args", reponse.toJson()}}.dump(), 60000ms);
    // The refusal also leaves no trace in the thread: the count of two messages below has room for
    // the creation's entry and the accepted reply only.
    EXPECT_EQ(signeeParUnAutre.status, 403) << signeeParUnAutre.body;
    // Only the identifier is cleared. The forged name "Administrateur" is still sent, and the
    // stored reply must bear "Awa Diop" all the same.
    reponse.auteurId.clear();
    ask(crm::kOpChangerTicket, reponse.toJson());
    std::optional<crm::Ticket> ticket;
    for (auto& t : site.db.getTickets())
        if (t.id == "t1") ticket = t;
    ASSERT_TRUE(ticket);
    ASSERT_EQ(ticket->messages.size(), 2u);
    // The opening entry belongs to the system, not to the account that created the ticket and not
    // to the author of the forged message.
    EXPECT_EQ(ticket->messages[0].auteurId, "system");
    EXPECT_EQ(ticket->messages[1].auteurId, "u_mag");
    EXPECT_EQ(ticket->messages[1].auteurNom, "Awa Diop");
    EXPECT_EQ(ticket->messages[1].contenu, "Je passe demain");
    EXPECT_FALSE(ticket->messages[1].date.isBefore(start));
    EXPECT_EQ(ticket->sujet, "Panne");

    // An exit's line: the stock before and after and the cost are the
    // stored ones, whatever the selection's copies say.
    Json articles = stocks::articlesSelectionnesVersJson(
        {stocks::ArticleSelectionne{.articleId = "a1", .nom = "Sirop", .code = "A1", .prixAchat = 1,
                                    .stockDisponible = 9999, .quantite = 2}});
    // The forged pair agrees with the quantity, 9999 less 2 being 9997, so a check of the
    // arithmetic alone would let it through.
    articles[0]["stockAvant"] = 9999;
    articles[0]["stockApres"] = 9997;
    ask(stocks::kOpEffectuerSortie, Json{{"mouvementId", "m-sortie"}, {"articles", articles}, {"magasin", "Rayon"},
                                         {"motif", "Casse"}, {"emplacementSourceId", "E1"}});
    const auto sortie = site.db.getMouvementStockById("m-sortie");
    ASSERT_TRUE(sortie);
    ASSERT_EQ(sortie->lignes.size(), 1u);
    EXPECT_DOUBLE_EQ(sortie->lignes[0].stockAvant, 500);
    EXPECT_DOUBLE_EQ(sortie->lignes[0].stockApres, 498);
    // The cost is the article's stored purchase price of 300, not the 1 in the selection nor the
    // sale price of 1000.
    EXPECT_DOUBLE_EQ(sortie->lignes[0].prixUnitaire, 300);
    EXPECT_DOUBLE_EQ(sortie->lignes[0].quantite, 2);

    // A reception: partial or total as the stored requisition counts it
    // (4 of 10 leave 6 to come), a count beyond what remains refused.
    const std::string demain = DateTime::now().add(std::chrono::hours(24)).toIso8601String();
    // The till calls this reception complete ("partielle" is false) while bringing 4 of 10. The
    // stored status must follow the count and come out as partly delivered.
    ask(stocks::kOpEnregistrerReceptionEB,
        Json{{"expressionId", "eb1"}, {"quantites", Json{{"a1_", 4}}}, {"partielle", false},
             {"dateProchaineLivraison", demain}, {"mouvementId", "m-rec"}});
    auto recue = site.db.getExpressionBesoinById("eb1");
    ASSERT_TRUE(recue);
    EXPECT_EQ(recue->statut, expression_besoin::StatutExpressionBesoin::partiellementLivree);
    ASSERT_EQ(recue->receptions.size(), 1u);
    EXPECT_DOUBLE_EQ(recue->receptions[0].articlesRecus.at("a1_"), 4);
    const auto entree = site.db.getMouvementStockById("m-rec");
    ASSERT_TRUE(entree && entree->lignes.size() == 1u);
    EXPECT_EQ(entree->lignes[0].quantiteRecue, std::optional<double>(4));
    // The stock the exit left, so the two operations must stay in this order.
    EXPECT_DOUBLE_EQ(entree->lignes[0].stockAvant, 498);
    const LanResponse auDela = lanRequest(
        till, "POST", std::string("/tavrin_erp/_operation/") + stocks::kOpEnregistrerReceptionEB,
        Json{{"key", "k-au-dela"},
             {"args", Json{{"expressionId", "eb1"}, {"quantites", Json{{"a1_", 7}}}, {"mouvementId", "m-rec2"}}}}
            .dump(),
        60000ms);
    // Six units remain and 7 are sent. The refusal must leave neither a second reception on the
    // requisition nor a stock movement.
    EXPECT_NE(auDela.status, 200) << auDela.body;
    EXPECT_EQ(site.db.getExpressionBesoinById("eb1")->receptions.size(), 1u);
    EXPECT_FALSE(site.db.getMouvementStockById("m-rec2"));

    // A new article and its variant, dated and stocked as a till of the
    // previous release sends them: made now, holding nothing; the linked
    // variant's share of the stock is its user's.
    catalogue::ArticleVariante variante{.id = "av1", .articleId = "art-1", .varianteId = "V1", .prixVente = 1200,
                                        .stockActuel = 50, .stockLieAuProduit = true, .pourcentageStock = 0.5,
                                        .createdAt = old, .updatedAt = old};
    // The variant is sent twice, inside the article and beside it in the write request, with stock
    // figures of 75 for the article and 50 for the variant. Both must be stored as 0.
    catalogue::Article jus = article("art-1", "ART1", "Jus", 800);
    jus.tva = 18;
    jus.stockActuel = 75;
    jus.createdAt = jus.updatedAt = old;
    jus.variantes = {variante};
    ask(catalogue::kOpEnregistrerArticle,
        Json{{"ecriture",
              catalogue::ArticleEcriture{.article = jus, .variantesActives = true, .variantes = {variante}}.toJson()}});
    const auto cree = site.db.getArticleById("art-1");
    ASSERT_TRUE(cree);
    EXPECT_FALSE(cree->createdAt.isBefore(start)) << cree->createdAt.toIso8601String();
    EXPECT_FALSE(cree->updatedAt.isBefore(start)) << cree->updatedAt.toIso8601String();
    EXPECT_DOUBLE_EQ(cree->stockActuel, 0);
    EXPECT_EQ(cree->nom, "Jus");
    EXPECT_DOUBLE_EQ(cree->tva, 18);
    const auto rangee = site.db.getArticleVarianteById("av1");
    ASSERT_TRUE(rangee);
    EXPECT_FALSE(rangee->createdAt.isBefore(start)) << rangee->createdAt.toIso8601String();
    EXPECT_FALSE(rangee->updatedAt.isBefore(start));
    EXPECT_DOUBLE_EQ(rangee->stockActuel, 0);
    // Unlike the stock, the share and the price are choices typed by the user, so they are kept as
    // sent.
    EXPECT_DOUBLE_EQ(rangee->pourcentageStock, 0.5);
    EXPECT_DOUBLE_EQ(rangee->prixVente, 1200);

    // Its edit: the change is dated by the server, its making stays.
    const DateTime faite = cree->createdAt;
    RecordPatch renomme{.collection = patch_collections::kArticles, .id = "art-1"};
    renomme.champs["nom"] = Json{{"avant", "Jus"}, {"apres", "Jus de bissap"}};
    // The till asks for a change date of 2020. The server must accept the patch for the new name
    // yet put its own time here.
    renomme.champs["updatedAt"] = Json{{"avant", json::value(cree->updatedAt)}, {"apres", json::value(old)}};
    patch(renomme);
    const auto editee = site.db.getArticleById("art-1");
    EXPECT_EQ(editee->nom, "Jus de bissap");
    EXPECT_FALSE(editee->updatedAt.isBefore(cree->updatedAt)) << editee->updatedAt.toIso8601String();
    // Compared to the microsecond, so even a creation date set again to nearly the same moment
    // would be caught.
    EXPECT_EQ(editee->createdAt.microsecondsSinceEpoch(), faite.microsecondsSinceEpoch());

    // A new set menu's line: its units sold are the sales' count, its
    // allotment typed.
    const catalogue::Formule menu{
        .id = "f1", .code = "F1", .nom = "Menu", .prixVente = 2000,
        .lignes = {{.id = "fl1", .formuleId = "f1", .articleId = "a1", .articleNom = "Sirop", .stockAlloue = 20,
                    .stockVendu = 15}},
        .createdAt = old, .updatedAt = old};
    // Here a whole record is created through a patch rather than an operation of its own, and the
    // same rules must hold.
    patch(RecordPatch::creation(patch_collections::kFormules, "f1", menu.toJson()));
    const auto formule = site.db.getFormuleById("f1");
    ASSERT_TRUE(formule && formule->lignes.size() == 1u);
    // The 15 units sent as sold become 0, while the allotment of 20 stays. The maker was not sent
    // at all and is filled in from the session.
    EXPECT_EQ(formule->lignes[0].stockVendu, 0);
    EXPECT_EQ(formule->lignes[0].stockAlloue, std::optional<std::int64_t>(20));
    EXPECT_EQ(formule->createdBy, "u_mag");
    EXPECT_FALSE(formule->createdAt.isBefore(start));
}

}  // namespace
}  // namespace tavrin::testing
