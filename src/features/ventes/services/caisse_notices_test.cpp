#include "features/ventes/services/caisse_notices.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <set>
#include <thread>

#include "database_service_fixture.h"
#include "gateway_stand_in.h"
#include "features/messagerie/services/messaging_service.h"
#include "platform/clock.h"
#include "scoped_time_zone.h"

namespace tavrin::testing {
namespace {

using ventes::CaisseNotices;
using ventes::SessionCaisse;

// Keeps empty lines, and returns one empty element for an empty text, so a missing or extra blank
// line in a notice shows up in the comparison.
std::vector<std::string> lignesNotice(const std::string& texte) {
    std::vector<std::string> out;
    std::size_t debut = 0;
    while (true) {
        const auto fin = texte.find('\n', debut);
        out.push_back(texte.substr(debut, fin == std::string::npos ? std::string::npos : fin - debut));
        if (fin == std::string::npos) return out;
        debut = fin + 1;
    }
}

// Only the opening fields are set; the closing tests rely on the closer, closing date and deposit
// being absent until they fill them in.
SessionCaisse sessionNotice() {
    SessionCaisse s;
    s.reference = "CAI-26-0001";
    s.caissierNom = "Awa";
    s.dateOuverture = DateTime::utc(2026, 3, 5, 8, 7);
    s.fondCaisseInitial = 50000;
    return s;
}

// Covers both sides of zero: -0.3 rounds to 0 but keeps its minus, whereas 0.4 and 0 print without
// one.
TEST(CaisseNoticesTexte, AmountsRoundHalvesUpAndKeepTheSign) {
    struct Case {
        double montant;
        const char* texte;
    };
    for (const Case& c : {Case{-1000.4, "-1000 FCFA"}, Case{-0.3, "-0 FCFA"}, Case{0.4, "0 FCFA"},
                          Case{2.5, "3 FCFA"}, Case{1234567.5, "1234568 FCFA"}, Case{0, "0 FCFA"}})
        EXPECT_EQ(CaisseNotices::formatMontant(c.montant), c.texte) << c.montant;
}

TEST(CaisseNoticesTexte, OpeningNoticeShowsTheClockFieldsAsHeld) {
    // With the machine five hours behind UTC on that date, a conversion to local time would print
    // 03:07 instead of 08:07.
    ScopedTimeZone tz("America/New_York");
    EXPECT_EQ(lignesNotice(CaisseNotices::buildOuvertureMessage(sessionNotice())),
              (std::vector<std::string>{"*CAISSE - OUVERTURE*", "Reference: CAI-26-0001", "Caissier: Awa",
                                        "Date: 05/03/2026 08:07", "", "CHIFFRES CLES", "Fond initial: 50000 FCFA"}));
}

TEST(CaisseNoticesTexte, ClosingNoticeLines) {
    SessionCaisse s = sessionNotice();
    s.totalVentesTTC = 100000;
    s.nombreVentes = 4;
    s.totalEspeces = 99000;
    s.totalCB = 1000;
    s.fondCaisseFinal = 148000;
    s.ecartCaisse = -1000.4;
    // A note of spaces only counts as no note, so the first comparison expects no "Note:" line.
    s.noteFermeture = "   ";
    const DateTime now = DateTime::utc(2026, 3, 5, 18, 30);
    // No closing date is set yet, so the notice takes the 18:30 passed as now. With no deposit and
    // no carry-over either, only the fifteen fixed lines remain.
    const auto quinze = lignesNotice(CaisseNotices::buildFermetureMessage(s, now));
    EXPECT_EQ(quinze, (std::vector<std::string>{"*CAISSE - FERMETURE*", "Reference: CAI-26-0001", "Caissier: Awa",
                                                "Fermee par: -", "Date: 05/03/2026 18:30", "", "CHIFFRES CLES",
                                                "Fond initial: 50000 FCFA", "Ventes TTC: 100000 FCFA",
                                                "Nb ventes: 4", "Especes: 99000 FCFA",
                                                "CB/Cheques/Virements/Avoirs: 1000 FCFA / 0 FCFA / 0 FCFA / 0 FCFA",
                                                "Theorique especes: 149000 FCFA", "Fond final compte: 148000 FCFA",
                                                "Ecart caisse: -1000 FCFA"}));

    s.fermeParNom = "Jean";
    // Differs from now in both day and hour, which shows that the stored closing date wins.
    s.dateFermeture = DateTime::utc(2026, 3, 6, 1, 2);
    s.montantVerse = 98000;
    s.montantReportANouveau = 50000;
    s.noteFermeture = "  Billet abîmé\nà vérifier ";
    const auto complet = lignesNotice(CaisseNotices::buildFermetureMessage(s, now));
    // Fifteen fixed lines plus the deposit, the carry-over and the note. The size is asserted
    // first because the checks below index up to 17.
    ASSERT_EQ(complet.size(), 18u);
    EXPECT_EQ(complet[3], "Fermee par: Jean");
    EXPECT_EQ(complet[4], "Date: 06/03/2026 01:02");
    EXPECT_EQ(complet[15], "Montant verse: 98000 FCFA");
    EXPECT_EQ(complet[16], "Report a nouveau: 50000 FCFA");
    EXPECT_EQ(complet[17], "Note: Billet abîmé à vérifier");
}

// Gives each test its own gateway and messaging service on top of the database fixture. The
// gateway is declared first because the messaging service is built from its address.
class CaisseNoticesEnvoi : public DatabaseServiceTest {
protected:
    void addUser(const std::string& id, bool admin, bool actif, std::optional<std::string> phone) {
        users::User u;
        u.id = id;
        u.username = id;
        u.isAdmin = admin;
        u.isActive = actif;
        u.phone = std::move(phone);
        service->addUser(u);
    }
    GatewayStandIn gateway;
    MessagingService messaging{MessagingService::Options{gateway.url(), "Pharmacie du Port", std::chrono::seconds(10)}};
};

TEST_F(CaisseNoticesEnvoi, EachActiveAdministratorWithAPhoneGetsThreeMessages) {
    // Two users qualify; each of the other three fails one condition alone: inactive, blank phone,
    // or not an administrator.
    addUser("admin1", true, true, " 06 123-45 67 ");
    addUser("admin2", true, true, "242055551234");
    addUser("inactif", true, false, "061111111");
    addUser("blancs", true, true, "   ");
    addUser("caissier", false, true, "062222222");
    {
        // The inner scope ends the service before the requests are read; otherwise the count could
        // be taken while messages are still on their way.
        CaisseNotices notices(*service, messaging);
        notices.notifierAdminsFermetureEnArrierePlan(sessionNotice());
    }  // the destructor waits for the notice in flight
    const auto requests = gateway.requests();
    // Two recipients times three channels. The requests run in parallel and arrive in no fixed
    // order, so the loop tells them apart by path.
    ASSERT_EQ(requests.size(), 6u);
    // A multiset keeps duplicates, so a recipient who got the same SMS twice would not pass
    // unnoticed.
    std::multiset<std::string> numeros;
    for (const auto& r : requests) {
        if (r.path == "/send_sms") {
            numeros.insert(r.body["tel"].get<std::string>());
            EXPECT_TRUE(r.body["sms"].get<std::string>().starts_with("[Pharmacie du Port] *CAISSE - FERMETURE*"));
            EXPECT_EQ(r.body["cpg"], "TavrinERP");
        } else if (r.path == "/send_whatsapp_france") {
            EXPECT_TRUE(r.body["sms"].get<std::string>().starts_with("*[Pharmacie du Port]*\n\n*CAISSE - FERMETURE*"));
        } else {
            EXPECT_EQ(r.body["title"], "Pharmacie du Port");
            EXPECT_TRUE(r.body["contenu"].get<std::string>().starts_with("*CAISSE - FERMETURE*"));
        }
    }
    EXPECT_EQ(numeros, (std::multiset<std::string>{"+242061234567", "+242055551234"}));
}

TEST_F(CaisseNoticesEnvoi, NoRecipientSendsNothingAndAnUnreachableGatewayIsDropped) {
    addUser("inactif", true, false, "061111111");
    CaisseNotices notices(*service, messaging);
    notices.notifierAdminsOuvertureEnArrierePlan(sessionNotice());
    // Without this wait the emptiness check could pass simply because the worker had not run yet.
    notices.attendre();
    EXPECT_TRUE(gateway.requests().empty());

    addUser("admin-b", true, true, "061234567");
    // Nothing is expected to listen on this port, so the sends fail. The service must be declared
    // before the notices that keep a reference to it.
    MessagingService ferme(MessagingService::Options{"http://127.0.0.1:1", "X", std::chrono::seconds(10)});
    CaisseNotices sansPasserelle(*service, ferme);
    sansPasserelle.notifierAdminsOuvertureEnArrierePlan(sessionNotice());
    sansPasserelle.attendre();
    EXPECT_TRUE(gateway.requests().empty());
}

TEST(DirectPhoneMessaging, NumbersGetTheCountryPrefixAndEmptyOnesSendNothing) {
    struct Case {
        const char* donne;
        const char* envoye;
    };
    // Separators are dropped, then a number with a plus keeps its own country code, one starting
    // with 242 only gains the plus, and anything else gets +242 in front. That includes a French
    // number written without its plus, and a lone dash, which leaves just the prefix.
    for (const Case& c : {Case{"06 123-45 67", "+242061234567"}, Case{"242061234567", "+242061234567"},
                          Case{"+242 06 12", "+2420612"}, Case{"+33 6 12 34 56 78", "+33612345678"},
                          Case{"33612345678", "+24233612345678"}, Case{"-", "+242"}})
        EXPECT_EQ(DirectPhoneMessagingExtension::normaliserNumero(c.donne), c.envoye);
    MessagingService m(MessagingService::Options{"http://127.0.0.1:1", "X", std::chrono::seconds(1)});
    const DirectPhoneMessagingExtension d(m);
    // The error names the empty number although the gateway is unreachable too: the number is
    // checked before any connection is tried.
    for (const auto& r : {d.sendDirectSMS("t", ""), d.sendDirectWhatsApp("t", ""), d.sendDirectNotification("t", "")}) {
        EXPECT_FALSE(r.success);
        EXPECT_EQ(r.error, "Numéro de téléphone vide");
    }
    // No gateway named by the installation: nothing goes anywhere.
    MessagingService unset(MessagingService::Options{"", "X", std::chrono::seconds(1)});
    const auto r = DirectPhoneMessagingExtension(unset).sendDirectSMS("t", "061");
    EXPECT_FALSE(r.success);
    EXPECT_EQ(r.error, "Passerelle de messagerie non configurée");
}

// The same status 201 is a failure for an SMS, reported with the response body, and a success for
// a notification.
TEST(DirectPhoneMessaging, StatusRules) {
    httplib::Server server;
    server.Post("/send_sms", [](const httplib::Request&, httplib::Response& res) {
        res.status = 201;
        res.set_content("cree", "text/plain");
    });
    server.Post("/create_notifications_number", [](const httplib::Request&, httplib::Response& res) {
        res.status = 201;
    });
    // Binding before the thread starts gives a free port whose number is already known when the
    // client is configured.
    const int port = server.bind_to_any_port("127.0.0.1");
    // Listening blocks until the server is stopped, hence a thread of its own.
    std::thread t([&] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::yield();
    MessagingService m(MessagingService::Options{"http://127.0.0.1:" + std::to_string(port), "X",
                                                 std::chrono::seconds(10)});
    const DirectPhoneMessagingExtension d(m);
    // The checks from here on are EXPECT, which carry on after a failure: an early return would
    // destroy a thread not yet joined and end the whole test program.
    const auto sms = d.sendDirectSMS("t", "061");
    EXPECT_FALSE(sms.success);
    EXPECT_EQ(sms.error, "Erreur 201: cree");
    EXPECT_TRUE(d.sendDirectNotification("t", "061").success);
    // Stopping must come before the join, which would otherwise wait forever for the listening
    // loop.
    server.stop();
    t.join();
}

}  // namespace
}  // namespace tavrin::testing
