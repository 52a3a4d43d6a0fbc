/*
 * Exercises the database service on sales, orders, till sessions, quotes and terminal
 * transactions, both with its own database and as a client machine whose requests go to a fake
 * server. Small builders make the records, a table of cases feeds the shared family checks, and
 * the later tests cover order, periods, the sales window, reference numbers and statistics. Tests
 * that compare both machines store the same sales in the database and in repo.ventes, then run the
 * server pass before becomeClient, which their loops never undo. Tests that depend on today's date
 * use the fixture with a manual clock; the others pass fixed dates.
 */
#include "core/database/isar_database_service_ventes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/database/isar_database_service_native.h"
#include "features/comptabilite/models/ecriture.h"
#include "features/facturation/models/facture.h"
#include "core/database/isar_models/devis/devis_isar.h"
#include "core/database/isar_models/tpe/tpe_transaction_isar.h"
#include "core/database/isar_models/ventes/commande_isar.h"
#include "core/database/isar_models/ventes/session_caisse_isar.h"
#include "core/database/isar_models/ventes/vente_isar.h"
#include "database_service_fixture.h"
#include "platform/clock.h"
#include "platform/enum_table.h"
#include "platform/sqlite.h"
#include "scoped_time_zone.h"
#include "typed_family_cases.h"

namespace tavrin {
namespace {

using testing::DatabaseServiceTest;
using testing::FamilyCase;
using testing::familyCase;

// The one date serves as both sale date and creation date, so a test that moves a sale in time
// cannot leave the two apart. Fields not named here keep the model's defaults, among them the
// lines, payments and client.
ventes::Vente venteSample(const std::string& id, DateTime date = DateTime::local(2026, 3, 4, 10, 0)) {
    return ventes::Vente{.id = id, .reference = "V-" + id, .date = date, .createdAt = date};
}

// The reference is a parameter here, not derived from the id as for sales, because the numbering
// tests need orders that carry chosen references such as CMD-26000041.
ventes::Commande commandeSample(const std::string& id, const std::string& reference,
                                DateTime date = DateTime::local(2026, 3, 4, 10, 0)) {
    return ventes::Commande{.id = id, .reference = reference, .dateCreation = date, .createdAt = date};
}

// The defaults give an open session of cashier u1. The tests on open sessions rely on that and
// pass a status only for the closed one.
ventes::SessionCaisse sessionSample(const std::string& id, DateTime ouverture, std::string caissier = "u1",
                                    ventes::StatutCaisse statut = ventes::StatutCaisse::ouverte) {
    ventes::SessionCaisse s{.id = id, .reference = "S-" + id, .dateOuverture = ouverture};
    s.caissierId = std::move(caissier);
    s.statut = statut;
    return s;
}

// The client is the same for each quote, so two samples differ in id and number alone.
devis::Devis devisSample(const std::string& id, const std::string& numero) {
    devis::Devis d;
    d.id = id;
    d.numero = numero;
    d.clientId = "c1";
    d.clientNom = "Client";
    return d;
}

tpe::TpeTransaction tpeSample(const std::string& id, DateTime createdAt = DateTime::local(2026, 3, 4, 10, 0)) {
    return tpe::TpeTransaction{.id = id, .phoneNumber = "690", .amount = 2500, .createdAt = createdAt};
}

// A service whose clock the test sets.
class VentesServiceTest : public DatabaseServiceTest {
protected:
    // The manual clock is installed before the base fixture builds the service, so nothing read
    // during that set-up can see the real time.
    void SetUp() override {
        Clock::setInstance(clock);
        DatabaseServiceTest::SetUp();
    }
    // Reverse order of SetUp: the base fixture is taken down while the manual clock is still
    // installed, and the instance is cleared afterwards so that the next test does not inherit
    // this date.
    void TearDown() override {
        DatabaseServiceTest::TearDown();
        Clock::setInstance(nullptr);
    }
    // The expected references are derived from this date: the year gives the 26 of CMD-26000001
    // and the day gives the 17122026 of POS-17122026-MN-005. Changing it means changing those
    // texts too.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(DateTime::local(2026, 12, 17, 9, 30));
};

// One row per kind of record, giving the shared checks its names, its exceptions to the usual
// behaviour, a maker of samples and the service methods to call. The maker takes an id and a
// version: two versions of one id must differ in some stored field, or an update could not be told
// from no update.
std::vector<FamilyCase> ventesFamilyCases() {
    return {
        familyCase<VenteIsar, ventes::Vente>(
            {.kind = "vente", .collection = "ventes", .deletionLog = "ventes",
             .addName = "addVente", .updateName = "updateVente", .deleteName = "deleteVente"},
            [](const std::string& id, int v) {
                // The version goes into the reference: id x at version 2 gives V-x-2.
                auto s = venteSample(id);
                s.reference += "-" + std::to_string(v);
                return s;
            },
            &IsarDatabaseService::addVente, &IsarDatabaseService::updateVente, &IsarDatabaseService::deleteVente),
        familyCase<CommandeIsar, ventes::Commande>(
            {.kind = "commande", .collection = "commandes",
             .addName = "addCommande", .updateName = "updateCommande", .deleteName = "deleteCommande"},
            [](const std::string& id, int v) { return commandeSample(id, "CMD-" + id + "-" + std::to_string(v)); },
            &IsarDatabaseService::addCommande, &IsarDatabaseService::updateCommande,
            &IsarDatabaseService::deleteCommande),
        familyCase<SessionCaisseIsar, ventes::SessionCaisse>(
            {.kind = "session", .collection = "sessionsCaisse", .deletionLog = "sessions_caisse",
             .addName = "addSessionCaisse", .updateName = "updateSessionCaisse",
             .deleteName = "deleteSessionCaisse"},
            [](const std::string& id, int v) {
                // The opening time stays fixed, so versions of one session differ in their
                // reference alone.
                auto s = sessionSample(id, DateTime::local(2026, 3, 4, 8, 0));
                s.reference += "-" + std::to_string(v);
                return s;
            },
            &IsarDatabaseService::addSessionCaisse, &IsarDatabaseService::updateSessionCaisse,
            &IsarDatabaseService::deleteSessionCaisse),
        // Written through the unique index: an update takes a new storage key
        // and says "update" even for a new quote; a delete always records.
        familyCase<DevisIsar, devis::Devis>(
            {.kind = "devis", .collection = "devis", .updateOfMissingOperation = "update",
             .deleteOfMissingRecordsEvent = true, .updateKeepsStorageKey = false,
             .addName = "addDevis", .updateName = "updateDevis", .deleteName = "deleteDevis"},
            [](const std::string& id, int v) { return devisSample(id, "DEV-" + std::to_string(v)); },
            &IsarDatabaseService::addDevis, &IsarDatabaseService::updateDevis, &IsarDatabaseService::deleteDevis),
        // No add operation, no change event, no deletion log; a delete is
        // refused on a client machine.
        familyCase<TpeTransactionIsar, tpe::TpeTransaction>(
            {.kind = "tpe", .collection = "", .clientDeleteRaises = true, .updateName = "updateTpeTransaction"},
            [](const std::string& id, int v) {
                // A terminal transaction has no reference in its sample, so the description
                // carries the version.
                auto t = tpeSample(id);
                t.description = "v" + std::to_string(v);
                return t;
            },
            &IsarDatabaseService::updateTpeTransaction, &IsarDatabaseService::deleteTpeTransaction),
    };
}

using VentesFamily = DatabaseServiceTest;

// The kinds run one after another on the same service and database, so a check for one kind must
// not depend on the records of another.
TEST_F(VentesFamily, EachKindStoresRecordsAndDeletesAsItsRowSays) {
    for (const auto& c : ventesFamilyCases()) testing::expectServerFamilyBehaviour(c, *service);
}

TEST_F(VentesFamily, EachKindForwardsOrRefusesOnAClientMachine) {
    // Must come before the loop: the forwarding checks expect a service that passes its calls to
    // repo instead of writing them itself.
    becomeClient();
    for (const auto& c : ventesFamilyCases()) testing::expectClientForwarding(c, *service, repo);
    // These two watches have nothing local to follow on a client machine, so the handle they
    // return is inactive and the callback is not expected to run.
    EXPECT_FALSE(service->watchCommandes([] {}).active());
    EXPECT_FALSE(service->watchTpeTransactions([] {}).active());
}

TEST_F(VentesFamily, ListsComeInTheirKindsOrder) {
    // In each dated pair the older record is stored first. A list left in storage order would put
    // it in front, so finding the newer one there proves the sort by date.
    service->addVente(venteSample("old", DateTime::local(2026, 1, 1)));
    service->addVente(venteSample("new", DateTime::local(2026, 2, 1)));
    service->addCommande(commandeSample("c-old", "R1", DateTime::local(2026, 1, 1)));
    service->addCommande(commandeSample("c-new", "R2", DateTime::local(2026, 2, 1)));
    service->addSessionCaisse(sessionSample("s-old", DateTime::local(2026, 1, 1)));
    service->addSessionCaisse(sessionSample("s-new", DateTime::local(2026, 2, 1)));
    service->updateTpeTransaction(tpeSample("t-old", DateTime::local(2026, 1, 1)));
    service->updateTpeTransaction(tpeSample("t-new", DateTime::local(2026, 2, 1)));
    // d2 is stored before d1, so a list sorted by id or by number would start with d1 and fail the
    // check on storage order below.
    service->addDevis(devisSample("d2", "N2"));
    service->addDevis(devisSample("d1", "N1"));

    EXPECT_EQ(service->getVentes().front().id, "new");
    EXPECT_EQ(service->getCommandes().front().id, "c-new");
    EXPECT_EQ(service->getSessionsCaisse().front().id, "s-new");
    EXPECT_EQ(service->getTpeTransactions().front().id, "t-new");
    auto devisList = service->getDevis();  // storage order
    ASSERT_EQ(devisList.size(), 2u);
    EXPECT_EQ(devisList[0].id, "d2");
    EXPECT_EQ(service->getDevisById("d1")->numero, "N1");
    EXPECT_EQ(service->getCommandeById("c-old")->reference, "R1");
    // An unknown id is an empty result, not an error; compare the unreadable quote further down,
    // whose lookup throws.
    EXPECT_FALSE(service->getCommandeById("none").has_value());
}

// Each query runs once against the database and once against the fake server's list, and must give
// the same ids in the same newest-first order. A difference between the passes means that the
// client path filters or sorts otherwise than the stored one.
TEST_F(VentesFamily, SalesByClientAndByPeriodOnBothMachines) {
    auto withClient = [](std::string id, std::optional<std::string> client, DateTime date) {
        auto v = venteSample(id, date);
        v.clientId = std::move(client);
        return v;
    };
    // Both bounds belong to the period: the sales dated exactly at start and at end are expected
    // in the result, while the one a single tick later is not.
    const DateTime start = DateTime::local(2026, 3, 1), end = DateTime::local(2026, 3, 31, 23, 59, 59);
    std::vector<ventes::Vente> all = {
        withClient("a", "c1", DateTime::local(2026, 3, 2)),
        withClient("b", std::nullopt, DateTime::local(2026, 3, 5)),
        withClient("c", "c1", DateTime::local(2026, 3, 9)),
        withClient("at-start", "c2", start),
        withClient("at-end", "c2", end),
        withClient("after", "c1", end.add(Duration(1))),
    };
    // Sale b has no validator, c has u2, and the others have u1. That gives the validator query a
    // none case, a single match and a longer list to put in order.
    for (auto& v : all) v.validatedBy = v.id == "b" ? std::nullopt : std::optional<std::string>(v.id == "c" ? "u2" : "u1");
    for (const auto& v : all) service->addVente(v);
    repo.ventes = all;  // what the server would answer a client machine

    // Reduces a list to its ids in order, so one comparison checks membership, count and sort
    // together.
    auto ids = [](const std::vector<ventes::Vente>& list) {
        std::vector<std::string> out;
        for (const auto& v : list) out.push_back(v.id);
        return out;
    };
    // The server pass has to come first, because becomeClient switches the shared service for the
    // rest of the test.
    for (bool client : {false, true}) {
        SCOPED_TRACE(client ? "client machine" : "server machine");
        if (client) becomeClient();
        // The client query knows no period, so the sale placed just after the end of March is
        // listed too, in front as the newest of the three.
        EXPECT_EQ(ids(service->getVentesByClient("c1")), (std::vector<std::string>{"after", "c", "a"}));
        EXPECT_EQ(ids(service->getVentesByDateRange(start, end)),
                  (std::vector<std::string>{"at-end", "c", "b", "a", "at-start"}));
        EXPECT_EQ(service->getVenteById("b")->id, "b");
        EXPECT_FALSE(service->getVenteById("none").has_value());
        // An empty client id matches nothing. In particular it does not stand for the sales
        // without a client, of which b is one.
        EXPECT_TRUE(service->getVentesByClient("").empty());
        EXPECT_EQ(ids(service->getVentesByValidatedBy("u1")), (std::vector<std::string>{"after", "at-end", "a", "at-start"}));
        EXPECT_EQ(ids(service->getVentesByValidatedBy("u2")), (std::vector<std::string>{"c"}));
        // Here none is a value to look for, not a missing filter: it selects the sales nobody
        // validated instead of returning the whole list.
        EXPECT_EQ(ids(service->getVentesByValidatedBy(std::nullopt)), (std::vector<std::string>{"b"}));
    }
}

// A window row as text, NaN included, so that rows compare whole and a
// difference shows which member it is.
std::string windowText(const VenteWindowRow& r) {
    // Seventeen significant digits are enough to tell any two different doubles apart, so equal
    // texts mean equal amounts: 0.1 prints as 0.10000000000000001. NaN gets a fixed word because
    // it never equals itself as a number and its printed form varies between platforms.
    auto num = [](double d) {
        if (std::isnan(d)) return std::string("NaN");
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.17g", d);
        return std::string(buf);
    };
    // Present text is quoted, so an empty name, shown as two quotes, stays distinct from an absent
    // one, shown as a bare dash.
    auto opt = [](const std::optional<std::string>& t) { return t ? "'" + *t + "'" : std::string("-"); };
    // A member takes part in the comparisons only if it is written into this text. The date goes
    // in as microseconds, so two sales in the same second still differ.
    std::string out = r.id + " " + std::to_string(r.date.microsecondsSinceEpoch()) + " " +
                      std::string(enumName(r.statut)) + " " + opt(r.clientId) + " " + opt(r.clientNom) + " " +
                      opt(r.validatedBy) + " " + r.createdByName + " " + num(r.remiseGlobale) + " lignes:";
    for (const auto& l : r.lignes)
        out += " [" + l.articleId + "|" + l.articleNom + "|" + num(l.quantite) + "|" + num(l.prixUnitaireHT) + "|" +
               num(l.remise) + "|" + (l.prixAchat ? num(*l.prixAchat) : std::string("-")) + "]";
    out += " paiements:";
    for (const auto& p : r.paiements) out += " [" + std::string(enumName(p.type)) + "|" + num(p.montant) + "]";
    return out;
}

std::vector<std::string> windowTexts(const std::vector<VenteWindowRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(windowText(r));
    return out;
}

// What the full read serves, as window rows.
std::vector<std::string> fullReadTexts(IsarDatabaseService& s, const DateTime& start, const DateTime& end) {
    // The whole records are read first and then narrowed by VenteWindowRow::of. This is the
    // reference result against which the direct column read is held.
    std::vector<VenteWindowRow> rows;
    for (const auto& v : s.getVentesByDateRange(start, end)) rows.push_back(VenteWindowRow::of(v));
    return windowTexts(rows);
}

// Builds sales that strain the window read: escaped and multi-byte text, fractions without an
// exact double, an empty article, a negative quantity, equal dates and dates on the bounds. The
// window must then match the full read row by row, on both machines.
TEST_F(VentesFamily, TheSalesWindowServesTheFullReadsSalesInItsOrderOnBothMachines) {
    const DateTime start = DateTime::local(2026, 3, 1), end = DateTime::local(2026, 3, 31, 23, 59, 59);
    std::vector<ventes::Vente> all;
    // The returned reference points into the vector and is valid only until the next sale is
    // added, since growth may move the elements. Each use below is finished before the following
    // call.
    auto sale = [&](std::string id, DateTime date) -> ventes::Vente& {
        all.push_back(venteSample(std::move(id), date));
        return all.back();
    };
    {
        auto& a = sale("a", DateTime::local(2026, 3, 2));
        a.statut = ventes::StatutVente::payee;
        a.clientId = "c1";
        a.clientNom = "Société \"Ébène\" \\ 😀\n";
        a.validatedBy = "u1";
        a.remiseGlobale = 7.5;
        // The two lines are stored as one text, so the accents, the tab and the slash have to
        // survive the encoding and the scan. The second line has an empty article id, a negative
        // quantity and a price of 1e-9, to show that such lines are neither dropped nor rounded.
        a.lignes = {{.id = "l1", .articleId = "art-1", .articleNom = "Café «moulu»\t/", .quantite = 3,
                     .prixUnitaireHT = 0.1, .remise = 12.5, .emplacementId = "E1"},
                    {.id = "l2", .articleId = "", .articleNom = "", .quantite = -1, .prixUnitaireHT = 1e-9, .remise = 0}};
        a.paiements = {{.id = "p1", .type = ventes::TypePaiement::cb, .montant = 12.34},
                       {.id = "p2", .type = ventes::TypePaiement::virement, .montant = 0.01}};
    }
    // Same instant: the storage order decides, as in the full read.
    sale("tie-1", DateTime::local(2026, 3, 9)).statut = ventes::StatutVente::annulee;
    sale("tie-2", DateTime::local(2026, 3, 9)).lignes = {
        {.id = "l", .articleNom = "Pain", .quantite = 1.5, .prixUnitaireHT = 1180}};
    sale("at-start", start);
    sale("at-end", end);
    sale("after", end.add(Duration(1)));
    // Storage follows the order of the vector, so tie-1 goes in before tie-2; their order in the
    // result rests on this because their dates are equal.
    for (const auto& v : all) service->addVente(v);
    repo.ventes = all;

    for (bool client : {false, true}) {
        SCOPED_TRACE(client ? "client machine" : "server machine");
        if (client) becomeClient();
        const auto rows = service->readVentesWindow(start, end);
        const auto window = windowTexts(rows);
        // Comparing the two vectors checks the order as well as the contents, including the order
        // of the two sales dated 9 March.
        EXPECT_EQ(window, fullReadTexts(*service, start, end));
        // Five of the six sales lie in the period: a, the two ties and the two on the bounds. The
        // one dated a tick after the end must be missing.
        ASSERT_EQ(window.size(), 5u);
        EXPECT_EQ(rows.front().id, "at-end");
        EXPECT_EQ(rows.back().id, "at-start");
        // Amounts are the record's own, to the last bit.
        const auto it = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.id == "a"; });
        ASSERT_NE(it, rows.end());
        // Exact equality is intended, not a tolerance. The row has to add the same line amounts in
        // the same order as the record, because floating-point sums can change with the order.
        EXPECT_EQ(it->sousTotal(), all[0].sousTotal());
        EXPECT_EQ(it->remiseMontant(), all[0].remiseMontant());
    }
}

// Holds the fast scan to the store's own decoding on texts that a normal write would not produce:
// wrong kinds, items that are not objects, repeated keys, broken escapes, invalid bytes, trailing
// text and numbers too large for a double. Whatever the full read makes of such a text, the window
// must make the same, so the expected values come from that read and are not written out here.
TEST_F(VentesFamily, TheSalesWindowReadsOddStoredListsAsTheStoreReadsThem) {
    const DateTime day = DateTime::local(2026, 3, 4, 10, 0);
    // Stored texts of the lines column, each beside the payments column's.
    const std::vector<std::pair<std::optional<std::string>, std::optional<std::string>>> texts = {
        {R"([{"articleNom":"A","quantite":2,"prixUnitaireHT":1.5}])", R"([{"type":"cb","montant":5}])"},
        {R"([{"articleNom":12,"articleId":true,"quantite":true,"prixUnitaireHT":"3","remise":null}])",
         R"([{"type":"inconnu"},{"type":3,"montant":"x"},{"montant":false}])"},
        {R"([1,"x",null,{"articleNom":"B"},[]])", R"([7,{"type":"cheque"}])"},
        {R"([{"articleNom":"premier","articleNom":"dernier","quantite":1,"quantite":2}])", R"([])"},
        {R"( [ {"articleNom" : "\u00e9\ud83d\ude00\"\\\/\b\f\n\r\t", "x":{"deep":[1,2.5e3,{"a":null}]}} ] )", " [ ] "},
        {R"([{"quantite":-0.0,"prixUnitaireHT":1E+2,"remise":-12.5e-1}])", R"([{"montant":9007199254740993}])"},
        {"pas du JSON", R"({"type":"cb"})"},
        {R"([{"articleNom":"A"}] reste)", R"([{"montant":01}])"},
        {R"([{"articleNom":"\ud800"}])", R"([{"montant":1.}])"},
        {"[{\"articleNom\":\"\xC3\x28\"}]", "[{\"type\":\"cb\x01\"}]"},
        {R"([{"quantite":1e999}])", R"([{"montant":99999999999999999999}])"},
        {R"([{"articleNom":[1,{"a":2}]}])", R"([{"type":{"x":1}}])"},
        {"", std::nullopt},
        {std::nullopt, R"([{"type":"avoir","montant":-3}],)"},
    };
    // Ordinary sales are stored first, one per pair of texts, with the index in the id so that the
    // update below finds its row. They share one date, which leaves both reads to the same storage
    // order.
    for (std::size_t i = 0; i < texts.size(); ++i) service->addVente(venteSample("v" + std::to_string(i), day));
    // Writes the columns directly, past the service and its encoding, because a normal add would
    // store well-formed lists. The values are bound as parameters, so the quotes and control bytes
    // in the texts reach the column unchanged.
    service->isar().withWriteConnection([&](SqliteConnection& c) {
        // A missing text is written as SQL NULL, which is a different case from the empty string
        // that is also in the table.
        auto text = [](const std::optional<std::string>& t) { return t ? SqlValue{*t} : SqlValue{}; };
        for (std::size_t i = 0; i < texts.size(); ++i)
            c.execute("UPDATE \"VenteIsar\" SET \"lignes\" = ?, \"paiements\" = ? WHERE \"businessId\" = ?",
                      {text(texts[i].first), text(texts[i].second), SqlValue{"v" + std::to_string(i)}});
    });
    const DateTime start = DateTime::local(2026, 3, 1), end = DateTime::local(2026, 3, 31);
    const auto rows = service->readVentesWindow(start, end);
    const auto window = windowTexts(rows);
    const auto full = fullReadTexts(*service, start, end);
    // A text that cannot be read must not cost the sale itself: each of the sales is still served,
    // whatever became of its lines or payments. The assertion also keeps the indexing below within
    // both lists.
    ASSERT_EQ(window.size(), texts.size());
    // Compared one by one rather than as whole vectors, so that a single run reports each row that
    // differs.
    for (std::size_t i = 0; i < window.size(); ++i) EXPECT_EQ(window[i], full[i]);
    // The regular texts are read, not dropped.
    const auto first = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.id == "v0"; });
    // Stops the test before the iterator is dereferenced if the sale is not there; the size checks
    // below guard the indexing in the same way.
    ASSERT_NE(first, rows.end());
    ASSERT_EQ(first->lignes.size(), 1u);
    EXPECT_EQ(first->lignes[0].articleNom, "A");
    EXPECT_EQ(first->lignes[0].remise, 0) << "a member the stored line lacks reads its default";
    ASSERT_EQ(first->paiements.size(), 1u);
    EXPECT_EQ(first->paiements[0].type, ventes::TypePaiement::cb);
}

TEST_F(VentesFamily, OpenSessionsAndSessionsByPeriod) {
    // The closed session is stored first and belongs to u1. Both lookups below would return it if
    // they ignored the status.
    service->addSessionCaisse(sessionSample("closed", DateTime::local(2026, 3, 1), "u1", ventes::StatutCaisse::fermee));
    service->addSessionCaisse(sessionSample("first", DateTime::local(2026, 3, 3), "u2"));
    service->addSessionCaisse(sessionSample("second", DateTime::local(2026, 3, 2), "u1"));

    EXPECT_EQ(service->getSessionCaisseOuverte()->id, "first");  // the one stored first
    // u1 has two sessions, closed and second; the lookup has to pass over the closed one although
    // it was stored earlier.
    EXPECT_EQ(service->getSessionCaisseOuverteParCaissier("u1")->id, "second");
    EXPECT_FALSE(service->getSessionCaisseOuverteParCaissier("u3").has_value());

    std::vector<std::string> ids;
    // The period looks at the opening date alone and includes both bounds: the closed session of 1
    // March counts like the open one of 2 March, and the session of 3 March falls outside.
    for (const auto& s : service->getSessionsCaisseByDateRange(DateTime::local(2026, 3, 1), DateTime::local(2026, 3, 2)))
        ids.push_back(s.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"second", "closed"}));

    // A client machine asks the server and lists its answer newest first too.
    becomeClient();
    // The fake server answers oldest first, so finding y in front proves that the service sorts
    // the answer itself instead of passing it on as received.
    repo.sessionsCaisse = {sessionSample("x", DateTime::local(2026, 3, 1)), sessionSample("y", DateTime::local(2026, 3, 2))};
    auto found = service->getSessionsCaisseByDateRange(DateTime::local(2026, 3, 1), DateTime::local(2026, 3, 2));
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].id, "y");
    EXPECT_EQ(repo.last()->operation, "getSessionsCaisseByDateRange");
    // The result is of no interest here; the call is made to see which arguments reach the server.
    service->getSessionCaisseOuverteParCaissier("u9");
    EXPECT_EQ(repo.last()->arguments, Json::array({"u9"}));
}

TEST_F(VentesFamily, TerminalTransactionsUpsertWithoutEventsAndAreNotDeletedFromAClient) {
    // There is no add operation for this kind, so the first update has to create the record and
    // the second, with the same id, has to replace it. One listed row with the new status shows
    // both.
    service->updateTpeTransaction(tpeSample("t1"));
    auto changed = tpeSample("t1");
    changed.status = "SUCCESS";
    service->updateTpeTransaction(changed);
    auto listed = service->getTpeTransactions();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].status, "SUCCESS");
    EXPECT_TRUE(events().empty());
    // This service still has its own database, so the delete goes through. The refusal on a client
    // machine is covered by the clientDeleteRaises row of the family table.
    service->deleteTpeTransaction("t1");
    EXPECT_TRUE(service->getTpeTransactions().empty());
    EXPECT_TRUE(events().empty());
}

TEST_F(VentesFamily, AnUnreadableQuoteIsLeftOutOfTheListAndFailsItsLookup) {
    service->addDevis(devisSample("good", "N1"));
    // Converted to the stored form first, because the damage has to be done to the stored address
    // text, which is expected to be an object and is given an array instead.
    auto bad = DevisIsar::fromDomain(devisSample("bad", "N2"));
    bad.clientAdresseJson = "[1, 2]";  // not an address
    // Put straight into the collection inside a write transaction, past the service's own add.
    db().writeTxn([&] { db().collection<DevisIsar>().put(bad); });

    auto listed = service->getDevis();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, "good");
    // The list and the lookup differ on purpose: a list leaves out what it cannot read so that the
    // others stay usable, while asking for that very quote reports the error instead of claiming
    // that it does not exist.
    EXPECT_THROW(service->getDevisById("bad"), JsonReadError);
    EXPECT_EQ(db().collection<DevisIsar>().count(), 2u);  // nothing rewritten or dropped
}

// --- reference numbers ---------------------------------------------------------------

TEST_F(VentesServiceTest, OrderReferencesNeverRepeatAfterADeletion) {
    std::vector<std::string> refs;
    for (int i = 1; i <= 3; ++i) {
        // The number is drawn before the order is stored, as a separate step, so the counter moves
        // on even if the order is later removed.
        refs.push_back(service->generateCommandeReference());
        service->addCommande(commandeSample("c" + std::to_string(i), refs.back()));
    }
    EXPECT_EQ(refs, (std::vector<std::string>{"CMD-26000001", "CMD-26000002", "CMD-26000003"}));
    // The order with the highest number is deleted. A reference computed from the orders still
    // present would be CMD-26000003 again; the stored counter gives CMD-26000004.
    service->deleteCommande("c3");
    EXPECT_EQ(service->generateCommandeReference(), "CMD-26000004");

    // The year's counter is per year.
    clock->set(DateTime::local(2027, 1, 1, 0, 0, 1));
    EXPECT_EQ(service->generateCommandeReference(), "CMD-27000001");
}

TEST_F(VentesServiceTest, AMissingCounterContinuesFromTheReferencesAlreadyUsed) {
    // A restored file: orders and sessions numbered, no counter rows.
    service->addCommande(commandeSample("c1", "CMD-26000007"));
    service->addCommande(commandeSample("c2", "CMD-26000041"));
    service->addCommande(commandeSample("c3", "CMD-25000900"));  // another year
    service->addCommande(commandeSample("c4", "CMD-26-manual"));  // not a counted reference
    // For sessions the search goes by day: number 4 of 17 December leads to 5, and number 19 of 16
    // December is ignored.
    auto session = sessionSample("s1", DateTime::local(2026, 12, 17, 8, 0));
    session.reference = "POS-17122026-MN-004";
    service->addSessionCaisse(session);
    session.id = "s2";
    session.reference = "POS-16122026-MN-019";  // another day
    service->addSessionCaisse(session);
    // Checks the premise: storing records that already carry references does not move the counter,
    // so the draws below really start from a missing one.
    ASSERT_EQ(service->getSequenceFacturation("CMD_26"), 0);

    EXPECT_EQ(service->generateCommandeReference(), "CMD-26000042");
    EXPECT_EQ(service->generateSessionCaisseReference("Marie Claire Nguema"), "POS-17122026-MN-005");
    // The draw has also written the counter, under a key with the day but without the initials.
    EXPECT_EQ(service->getSequenceFacturation("POS_17122026"), 5);
    // Counters already present are trusted as they are.
    service->setSequenceFacturation("CMD_26", 100);
    EXPECT_EQ(service->generateCommandeReference(), "CMD-26000101");
}

// Several words give the first letters of the first and last, a single word its first two letters,
// and a single letter stands alone. A blank or empty name gives XX. Letters are raised to capitals
// beyond ASCII too, and tabs and outer spaces count as separators.
TEST_F(VentesServiceTest, SessionReferenceCarriesTheDayAndTheCashiersInitials) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Marie Claire Nguema", "MN"}, {"  jean\tdupont  ", "JD"}, {"paul", "PA"},
        {"é", "É"},                    {"élodie", "ÉL"},          {"   ", "XX"},
        {"", "XX"},
    };
    // The number rises with each case although the names differ, because the cashiers share the
    // day's counter: the third call gives POS-17122026-PA-003.
    int n = 0;
    for (const auto& [name, initials] : cases) {
        SCOPED_TRACE(name);
        char expected[32];
        std::snprintf(expected, sizeof expected, "POS-17122026-%s-%03d", initials.c_str(), ++n);
        EXPECT_EQ(service->generateSessionCaisseReference(name), expected);
    }
}

TEST_F(VentesServiceTest, ClientMachineReferencesAreDrawnByTheServer) {
    becomeClient();
    EXPECT_EQ(service->generateCommandeReference(), "CMD-26000001");
    EXPECT_EQ(repo.last()->operation, "nextSequence");
    // The client sends the name of the counter and lets the server count; the prefix and the
    // padding to six digits are added on its own side from the returned number.
    EXPECT_EQ(repo.last()->arguments, Json::array({"facturation", "CMD_26"}));
    EXPECT_EQ(service->generateSessionCaisseReference("Ali"), "POS-17122026-AL-001");
    // As on the server, the session counter is named by the day alone, so the initials do not
    // appear in the request.
    EXPECT_EQ(repo.last()->arguments, Json::array({"facturation", "POS_17122026"}));

    repo.failNextSequence = true;  // the server could not draw: no reference at all
    EXPECT_THROW(service->generateCommandeReference(), std::runtime_error);
}

// --- statistics --------------------------------------------------------------------------

ventes::Vente venteStat(const std::string& id, DateTime date, ventes::StatutVente statut, std::string validatedBy,
                        double montant) {
    // One line of quantity 1 makes the subtotal equal to montant. With the global discount of 10
    // percent, a sale of 100 brings 90 to the turnover.
    auto v = venteSample(id, date);
    v.statut = statut;
    v.validatedBy = std::move(validatedBy);
    v.lignes = {ventes::LigneVente{.id = "l", .articleId = "a", .quantite = 1, .prixUnitaireHT = montant}};
    v.remiseGlobale = 10;  // the turnover is net of the global discount
    return v;
}

TEST_F(VentesServiceTest, StatisticsCountTodayThisWeekAndThisMonth) {
    // The zone is set before the local dates below are built, since each of them is turned into an
    // instant by the zone in force at that moment.
    testing::ScopedTimeZone paris("Europe/Paris");
    clock->set(DateTime::local(2026, 4, 1, 15, 0));  // a Wednesday; its week began on 30 March
    using S = ventes::StatutVente;
    const std::vector<ventes::Vente> ventes = {
        venteStat("today-paid", DateTime::local(2026, 4, 1, 9, 0), S::payee, "u1", 100),
        venteStat("today-draft", DateTime::local(2026, 4, 1, 10, 0), S::brouillon, "u2", 1000),
        venteStat("last-instant", DateTime::local(2026, 4, 1, 23, 59, 59, 999, 999), S::payee, "u2", 200),
        venteStat("next-midnight", DateTime::local(2026, 4, 2), S::payee, "u1", 5000),
        venteStat("monday", DateTime::local(2026, 3, 30, 12, 0), S::payee, "u1", 300),
        venteStat("sunday-before", DateTime::local(2026, 3, 29, 23, 0), S::payee, "u1", 7000),
    };
    // Stored for the server pass and handed to the fake server for the client pass, so both
    // compute their figures from the same sales.
    for (const auto& v : ventes) service->addVente(v);
    repo.ventes = ventes;

    for (bool client : {false, true}) {
        SCOPED_TRACE(client ? "client machine" : "server machine");
        if (client) becomeClient();
        auto all = service->getVentesStats();
        // Today's paid sales are 100 and 200, which gives 300 less 10 percent, or 270. The draft
        // of 1000 adds nothing to the turnover.
        EXPECT_DOUBLE_EQ(all["caToday"].get<double>(), 270.0);
        // The week adds Monday's 300: 600 less 10 percent is 540. Sunday's sale lies before the
        // week, and the sale at the next midnight is left out although it falls in the same week
        // and month, so these periods end with today.
        EXPECT_DOUBLE_EQ(all["caWeek"].get<double>(), 540.0);
        // The month began today, so Monday 30 March counts for the week but not for the month.
        EXPECT_DOUBLE_EQ(all["caMonth"].get<double>(), 270.0);
        // The counts include the draft, unlike the turnover: two paid sales and one draft make 3.
        EXPECT_EQ(all["nombreVentesToday"].get<std::int64_t>(), 3);
        EXPECT_EQ(all["nombreVentesWeek"].get<std::int64_t>(), 4);
        EXPECT_EQ(all["nombreVentesMonth"].get<std::int64_t>(), 3);

        auto mine = service->getVentesStats("u1");
        // For u1 there remain 100 today and 300 on Monday: 90 for the day and 360 for the week.
        // The filter is on who validated the sale.
        EXPECT_DOUBLE_EQ(mine["caToday"].get<double>(), 90.0);
        EXPECT_DOUBLE_EQ(mine["caWeek"].get<double>(), 360.0);
        EXPECT_EQ(mine["nombreVentesToday"].get<std::int64_t>(), 1);
        EXPECT_EQ(mine["nombreVentesMonth"].get<std::int64_t>(), 1);
    }
}

// The end of the day has to be the next local midnight, not midnight plus 24 hours. In autumn that
// sum would stop at 23:00 and lose the sale of 23:30; in spring it would run to 01:00 and take in
// the sale of 00:30 from the day after.
TEST_F(VentesServiceTest, StatisticsDayEndsAtTheNextMidnightOnDaylightSavingDays) {
    testing::ScopedTimeZone paris("Europe/Paris");
    using S = ventes::StatutVente;
    struct Case {
        const char* what;
        DateTime now, sale;
        std::int64_t countedToday;
    };
    const std::vector<Case> cases = {
        // A 25-hour day: its last hour is still today.
        {"autumn, 23:30 of the long day", DateTime::local(2026, 10, 25, 12, 0), DateTime::local(2026, 10, 25, 23, 30), 1},
        // A 23-hour day: 24 hours after midnight is already tomorrow.
        {"spring, 00:30 the day after", DateTime::local(2026, 3, 29, 12, 0), DateTime::local(2026, 3, 30, 0, 30), 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        clock->set(c.now);
        // Each case gets its own id and its own seller, and the figures are asked for that seller,
        // so the sale of the earlier case cannot enter the count.
        const std::string id = "dst-" + std::to_string(++n);
        service->addVente(venteStat(id, c.sale, S::payee, "u-" + id, 10));
        EXPECT_EQ(service->getVentesStats("u-" + id)["nombreVentesToday"].get<std::int64_t>(), c.countedToday);
    }
}

// The turnover counts what was invoiced without a sale too, so that the
// home's "CA du mois" is the invoicing's; a sale's own invoice, a payer's
// share, a supplier's invoice, a draft, a proforma and a cancelled invoice
// add nothing, and a seller's own figures stay his sales.
TEST_F(VentesServiceTest, StatisticsAddTheInvoicesBilledWithoutASale) {
    testing::ScopedTimeZone paris("Europe/Paris");
    clock->set(DateTime::local(2026, 4, 1, 15, 0));
    service->addVente(venteStat("today-paid", DateTime::local(2026, 4, 1, 9, 0), ventes::StatutVente::payee, "u1", 100));
    using facturation::CategorieFacture;
    using facturation::OrigineFacture;
    using facturation::StatutFacture;
    using facturation::TypeFacture;
    // The defaults describe an invoice that counts: validated, made by hand, for a client, of the
    // ordinary type. Each call below changes what it wants to test, so the argument that differs
    // is the reason for the expected figure.
    const auto facture = [&](const char* id, double montant, DateTime date, StatutFacture statut = StatutFacture::validee,
                             OrigineFacture origine = OrigineFacture::manuelle,
                             CategorieFacture categorie = CategorieFacture::client, TypeFacture type = TypeFacture::facture,
                             std::string numero = "FAC-2026-00001") {
        facturation::Facture f{.id = id, .numero = std::move(numero), .categorie = categorie, .type = type, .origine = origine,
                               .dateFacture = date, .statut = statut};
        // With a tax rate of 0 and a quantity of 1 the total including tax equals montant, so the
        // expected sums can be read off the calls.
        f.lignes = {facturation::LigneFacture{.id = "l", .quantite = 1, .prixUnitaireHT = montant, .tauxTva = 0}};
        // A client's invoice billed on its own posts its total on the
        // client's account at its validation, in the same write.
        const bool postee = categorie == CategorieFacture::client && type == TypeFacture::facture &&
                            origine != OrigineFacture::vente &&
                            (statut == StatutFacture::validee || statut == StatutFacture::payee ||
                             statut == StatutFacture::partiellementPayee);
        // Invoice and entry are written in one transaction, so neither is stored without the
        // other. An invoice that posts nothing leaves after the first write.
        service->runInWriteTransaction([&] {
            service->addFacture(f);
            if (!postee) return;
            // A balanced entry: the client account is debited and the sales account credited with
            // the same total. It is tied to its invoice through factureId.
            service->addEcriture(comptabilite::Ecriture{
                .id = std::string("ecr-") + id, .numero = "VT-2026-" + std::string(id), .journalCode = "VT",
                .date = date, .libelle = "Facture " + f.numero,
                .lignes = {{.id = "l1", .compteNumero = "411000", .debit = f.totalTTC()},
                           {.id = "l2", .compteNumero = "707000", .credit = f.totalTTC()}},
                .statut = comptabilite::StatutEcriture::validee, .factureId = std::string(id)});
        });
    };
    const DateTime aujourdhui = DateTime::local(2026, 4, 1, 11, 0);
    // Partly paid, yet it counts for its full amount: the turnover is what was invoiced, not what
    // was received.
    facture("manuelle", 29400, aujourdhui, StatutFacture::partiellementPayee);
    // Dated Tuesday 31 March: inside the week that began on 30 March but outside April, so it
    // tells the week's figure from the month's.
    facture("devis", 5000, DateTime::local(2026, 3, 31, 10, 0), StatutFacture::payee, OrigineFacture::devis);
    // The invoice of a sale for the same 90 as the sale above. Counting it as well would bring in
    // that amount twice.
    facture("de-vente", 90, aujourdhui, StatutFacture::payee, OrigineFacture::vente);
    facture("fournisseur", 26934, aujourdhui, StatutFacture::validee, OrigineFacture::achat, CategorieFacture::fournisseur);
    facture("brouillon", 700, aujourdhui, StatutFacture::brouillon);
    facture("annulee", 800, aujourdhui, StatutFacture::annulee);
    facture("proforma", 900, aujourdhui, StatutFacture::validee, OrigineFacture::manuelle, CategorieFacture::client,
            TypeFacture::proforma);
    // Posted like an ordinary client invoice and alike in category, type, origin and status; the
    // number ending in TP is what sets it apart from those that count.
    facture("part-tiers", 1100, aujourdhui, StatutFacture::validee, OrigineFacture::manuelle, CategorieFacture::client,
            TypeFacture::facture, "TKT26000001-TP");
    // Valid in each respect but its date, which lies before both the week and the month.
    facture("mois-dernier", 1200, DateTime::local(2026, 3, 15, 10, 0));
    const auto all = service->getVentesStats();
    // 90 of the paid sale (100 less its 10 %), 29 400 today, 5 000 on Tuesday.
    EXPECT_DOUBLE_EQ(all["caToday"].get<double>(), 90 + 29400);
    EXPECT_DOUBLE_EQ(all["caWeek"].get<double>(), 90 + 29400 + 5000);
    EXPECT_DOUBLE_EQ(all["caMonth"].get<double>(), 90 + 29400);
    EXPECT_EQ(all["nombreVentesToday"].get<std::int64_t>(), 1) << "the count is of sales";
    // A seller's figures leave out the invoices billed without a sale, so u1 keeps the 90 of the
    // one sale.
    EXPECT_DOUBLE_EQ(service->getVentesStats("u1")["caToday"].get<double>(), 90);
}

}  // namespace
}  // namespace tavrin
