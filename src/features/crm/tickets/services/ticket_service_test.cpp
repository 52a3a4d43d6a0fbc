#include "features/crm/tickets/services/ticket_service.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <set>
#include <thread>

#include "core/database/record_patch.h"
#include "database_service_fixture.h"
#include "features/crm/services/crm_lan_test_fixture.h"
#include "features/messagerie/services/messaging_service.h"
#include "features/notifications/services/notification_service.h"
#include "features/users/services/user_service.h"
#include "gateway_stand_in.h"
#include "scoped_time_zone.h"
#include "temp_dir.h"

namespace tavrin::crm::ticket_service_testing {
namespace {

using namespace std::chrono_literals;

// Builds a ticket for direct insertion with addTicket, which goes round the service: it has no
// messages, no agent and no creation entry, so thread sizes in the tests count from zero. Its
// dates in March 2025 precede the fixture's clock in June, which places it after a ticket created
// by the service once the list is sorted newest first.
Ticket ticketSvcStored(const std::string& id, const std::string& numero, PrioriteTicket p = PrioriteTicket::normal,
                       StatutTicket s = StatutTicket::nouveau) {
    return Ticket{.id = id,
                  .numero = numero,
                  .sujet = "Sujet " + id,
                  .description = "Description",
                  .typeId = "question",
                  .priorite = p,
                  .statut = s,
                  .dateCreation = DateTime::local(2025, 3, 1, 9, 0),
                  .dateModification = DateTime::local(2025, 3, 1, 9, 0)};
}

// Member order matters here. The time zone is set before horloge is computed as a local time, and
// the gateway exists before the client that takes its URL; destruction then runs the other way
// round. The services built in SetUp keep a pointer to the base fixture's database, so they live
// strictly inside its lifetime.
class TicketServices : public tavrin::testing::DatabaseServiceTest {
protected:
    // The base SetUp comes first because the user and notification services take its database
    // pointer. The two agents differ on purpose: ag1 can be reached by e-mail, while ag2 has an
    // empty address and is inactive, so an assignment to each takes a different path.
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        users = std::make_unique<users::UserService>(users::UserService::Options{.database = service.get()});
        const std::vector<users::User> agents{
            users::User{.id = "ag1", .username = "awa", .email = "awa@tavrin.test", .firstName = "Awa", .lastName = "Diallo"},
            users::User{.id = "ag2", .username = "ba", .email = "", .firstName = "Ba", .lastName = "Moussa",
                        .isActive = false}};
        for (const auto& a : agents) service->addUser(a);
        users->applyData({.users = agents});
        notices = std::make_unique<notifications::NotificationService>(
            notifications::NotificationService::Options{.database = service.get()});
    }
    // The reverse of SetUp: both services go while the database they point to still exists, then
    // the base class tears that down.
    void TearDown() override {
        notices.reset();
        users.reset();
        DatabaseServiceTest::TearDown();
    }
    // Returns a service whose list is already loaded. The user and clock callbacks capture the
    // fixture and read acteur and horloge at each call, so changing those members affects services
    // made earlier too. Passing a database replaces only the ticket storage; the users and notices
    // stay the fixture's. The result must not outlive that database.
    std::unique_ptr<TicketService> make(IsarDatabaseService* db = nullptr) {
        auto s = std::make_unique<TicketService>(TicketService::Options{.database = db ? db : service.get(),
                                                                        .notifications = notices.get(),
                                                                        .messaging = &gatewayClient,
                                                                        .users = users.get(),
                                                                        .currentUser = [this] { return acteur; },
                                                                        .clock = [this] { return horloge; }});
        s->loadTickets();
        return s;
    }
    // Keeps only the e-mail posts, since the gateway records requests to other paths as well. The
    // record accumulates over the test: a size that stays at 1 after a second assignment means
    // that this assignment sent nothing.
    std::vector<tavrin::testing::GatewayStandIn::Request> emails() {
        std::vector<tavrin::testing::GatewayStandIn::Request> out;
        for (auto& r : gateway.requests())
            if (r.path == "/send_email") out.push_back(r);
        return out;
    }

    tavrin::testing::ScopedTimeZone tz{"Africa/Douala"};
    // Tests that add hours to this value get exact dates to compare, as time moves only when they
    // move it.
    DateTime horloge = DateTime::local(2025, 6, 10, 14, 0);
    std::unique_ptr<users::UserService> users;
    // Shared by the services that make() builds in a test, so notices add up across assignments
    // just as the recorded e-mails do.
    std::unique_ptr<notifications::NotificationService> notices;
    tavrin::testing::GatewayStandIn gateway;
    MessagingService gatewayClient{MessagingService::Options{gateway.url(), "Pharmacie du Port", 10s}};
    // An administrator by default, so tests about other matters are not refused for a missing
    // right. An empty optional stands for nobody logged in.
    std::optional<users::User> acteur = users::User{.id = "u_admin", .firstName = "Ada", .lastName = "Admin", .isAdmin = true};
};

// Covers numbers drawn from tickets already stored and numbers drawn after the last ticket is
// gone.
TEST_F(TicketServices, NumbersComeFromTheStoredCounterWhateverTheLoadedList) {
    struct Cas {
        std::vector<std::string> stored;
        std::string expected;
    };
    // The next number follows the highest one stored, whatever its year: 41 from 2024 beats 7 from
    // 2025, so the new ticket gets 42 under the clock's year. A suffix that is no number counts
    // for nothing and leaves 0001, and 12345 shows that the four digits are a minimum width, not a
    // limit.
    const std::vector<Cas> cases{
        {{}, "TICK-2025-0001"},
        {{"TICK-2024-0041", "TICK-2025-0007"}, "TICK-2025-0042"},
        {{"TICK-2025-abc"}, "TICK-2025-0001"},
        {{"TICK-2025-12344"}, "TICK-2025-12345"},
    };
    // Each case on a file of its own.
    for (const auto& c : cases) {
        // Declared before the preferences and the database that use its directory, so it is
        // destroyed after them and the files are still there while they shut down.
        tavrin::testing::TempDir d;
        Preferences p{d.file("preferences.json")};
        IsarDatabaseService fichier{{.directory = d.path(), .preferences = &p, .repository = &repo,
                                     .changeLog = &changeLog, .relaxedDurabilityForTests = true}};
        fichier.initialize(true, false);
        int i = 0;
        for (const auto& n : c.stored) fichier.addTicket(ticketSvcStored("t" + std::to_string(++i), n));
        auto s = make(&fichier);
        EXPECT_EQ(s->creerTicket({.sujet = "S", .description = "D"}).numero, c.expected) << c.expected;
        fichier.switchToClientMode();
    }
    // A restart with nothing stored, hence nothing loaded, goes on from the counter.
    auto s = make();
    EXPECT_EQ(s->creerTicket({.sujet = "S", .description = "D"}).numero, "TICK-2025-0001");
    // Removes the only ticket, so nothing stored carries the number 1 any more. Numbering by the
    // highest stored ticket would give 0001 again; expecting 0002 after the reopening proves that
    // the counter itself was kept.
    s->deleteTicket(s->tickets().front().id);
    reopen();
    auto apres = make();
    EXPECT_TRUE(apres->tickets().empty());
    EXPECT_EQ(apres->creerTicket({.sujet = "S", .description = "D"}).numero, "TICK-2025-0002");
}

TEST_F(TicketServices, CreationMessagesDatesAndTheListOrder) {
    // The older ticket gives the sort something to order: the new one, dated June, is appended
    // behind it and moves in front of it only when the list is loaded again.
    service->addTicket(ticketSvcStored("ancien", "TICK-2025-0001"));
    auto s = make();
    const Ticket t = s->creerTicket({.sujet = "Connexion",
                                     .description = "Impossible",
                                     .typeId = "incident",
                                     .priorite = PrioriteTicket::eleve,
                                     .tags = {"urgent"}});
    EXPECT_NE(t.id.find('_'), std::string::npos) << "the milliseconds, then a random part";
    // The part before the underscore is the injected clock in milliseconds, which makes it
    // predictable; the rest is random and is not compared. The creation message's identifier is
    // built the same way.
    EXPECT_EQ(t.id.substr(0, t.id.find('_')), std::to_string(horloge.millisecondsSinceEpoch()));
    ASSERT_EQ(t.messages.size(), 1u);
    EXPECT_EQ(t.messages[0].id.substr(0, t.messages[0].id.find('_')), std::to_string(horloge.millisecondsSinceEpoch()));
    EXPECT_EQ(t.messages[0].contenu, "Ticket créé");
    EXPECT_EQ(t.messages[0].auteurNom, "Système");
    EXPECT_FALSE(t.messages[0].estPublic);
    EXPECT_EQ(t.messages[0].type, TypeMessage::changementStatut);
    EXPECT_EQ(t.statut, StatutTicket::nouveau);
    EXPECT_EQ(t.dateCreation, horloge);
    EXPECT_EQ(s->tickets().back().id, t.id) << "last until the next load";
    s->loadTickets();
    EXPECT_EQ(s->tickets().front().id, t.id) << "newest first after a load";
    EXPECT_FALSE(s->getTicketById("inconnu"));
    // Caught by hand rather than with a throw assertion because the French text itself is checked.
    // The count at the end of the test, still 2, shows that the refusal stored nothing.
    try {
        s->changerStatut("inconnu", StatutTicket::nouveau, StatutTicket::resolu, "u", "U");
        ADD_FAILURE() << "a ticket nobody stores is refused";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Ce ticket a été supprimé entre-temps");
    }
    EXPECT_EQ(service->getTickets().size(), 2u);
}

TEST_F(TicketServices, AssignmentStatusMailAndNotice) {
    auto s = make();
    const Ticket t = s->creerTicket({.sujet = "Imprimante", .description = "Bourrage", .priorite = PrioriteTicket::urgent});
    // One call does three things checked below: it stores the agent and moves the ticket from
    // nouveau to enCours, adds an entry to the thread, then sends the e-mail and the in-app
    // notice.
    s->assignerTicket(t.id, "ag1", "Awa Diallo", "u_admin", "Ada Admin");
    auto apres = *s->getTicketById(t.id);
    EXPECT_EQ(apres.statut, StatutTicket::enCours);
    EXPECT_EQ(apres.agentNom, "Awa Diallo");
    EXPECT_EQ(apres.messages.back().contenu, "Ticket assigné à Awa Diallo");
    EXPECT_EQ(apres.messages.back().type, TypeMessage::assignation);
    const auto mails = emails();
    // An assertion that stops the test, since the next lines index the first element and would
    // read past the end of an empty vector.
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].body["email"], "awa@tavrin.test");
    EXPECT_EQ(mails[0].body["object"], "Nouveau ticket assigné: " + t.numero);
    // The whole body travels in the request's "sms" field. Status reads "En cours" and not
    // "Nouveau" because the text is made from the ticket after the assignment was stored.
    EXPECT_EQ(mails[0].body["sms"],
              "Bonjour Awa,\n\nUn nouveau ticket vous a été assigné :\n\nTicket: " + t.numero +
                  "\nSujet: Imprimante\nPriorité: Urgent\nStatut: En cours\n\nDescription:\nBourrage\n\n"
                  "\nVeuillez traiter ce ticket dès que possible.\n\n---\nTavrinERP - Système de gestion de tickets\n");
    auto notes = notices->notifications();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].title, "Nouveau ticket assigné");
    EXPECT_EQ(notes[0].type, notifications::NotificationType::ticketAssigned);
    EXPECT_EQ(notes[0].message, "Ticket " + t.numero + ": Imprimante");
    EXPECT_EQ(notes[0].userId, "ag1");
    EXPECT_EQ(notes[0].targetId, t.id);
    EXPECT_EQ((*notes[0].metadata)["ticketPriorite"], "Urgent");
    EXPECT_EQ((*notes[0].metadata)["auteurNom"], "Ada Admin");

    // A reassignment on a waiting ticket keeps its status; the inactive agent without address
    // gets no e-mail but the notice.
    s->changerStatut(t.id, StatutTicket::enCours, StatutTicket::enAttente, "u_admin", "Ada Admin");
    // The ticket already has ag1, so the change reports an agent before it and the notice takes
    // the reassignment title and type. Only a ticket in nouveau is moved to enCours by an
    // assignment; this one is in enAttente and stays there.
    s->assignerTicket(t.id, "ag2", "Ba Moussa", "u_admin", "Ada Admin");
    EXPECT_EQ(s->getTicketById(t.id)->statut, StatutTicket::enAttente);
    EXPECT_EQ(emails().size(), 1u);
    notes = notices->notifications();
    ASSERT_EQ(notes.size(), 2u);
    // Index 0 is now the second notice, so the notification list gives the newest first.
    EXPECT_EQ(notes[0].title, "Ticket réassigné");
    EXPECT_EQ(notes[0].type, notifications::NotificationType::ticketReassigned);

    // An agent nobody knows: the assignment stands, nothing is sent.
    s->assignerTicket(t.id, "fantome", "Fantôme", "u_admin", "Ada Admin");
    // Read from the database rather than the loaded list, to show that the assignment was really
    // stored even though the user lookup found nobody to notify.
    EXPECT_EQ(service->getTickets().front().agentId, "fantome");
    EXPECT_EQ(service->getTickets().front().messages.back().contenu, "Ticket assigné à Fantôme");
    EXPECT_EQ(emails().size(), 1u);
    EXPECT_EQ(notices->notifications().size(), 2u);
}

TEST_F(TicketServices, TheMailNamesClientAndLead) {
    // Needs no service and no stored ticket, as the body is a static function of the ticket and a
    // first name. The client and lead lines come between the description and the closing request;
    // the body in the assignment test, whose ticket has neither, leaves both lines out entirely.
    Ticket t = ticketSvcStored("t1", "TICK-2025-0003", PrioriteTicket::critique, StatutTicket::enCours);
    t.clientNom = "Sahel SARL";
    t.leadTitre = "Dépôt";
    EXPECT_EQ(TicketService::corpsEmailAssignation(t, "Awa"),
              "Bonjour Awa,\n\nUn nouveau ticket vous a été assigné :\n\nTicket: TICK-2025-0003\nSujet: Sujet t1"
              "\nPriorité: Critique\nStatut: En cours\n\nDescription:\nDescription\n\nClient: Sahel SARL\nLead: Dépôt\n"
              "\nVeuillez traiter ce ticket dès que possible.\n\n---\nTavrinERP - Système de gestion de tickets\n");
}

TEST_F(TicketServices, PriorityStatusMessagesAndTheirDates) {
    auto s = make();
    const Ticket t = s->creerTicket({.sujet = "S", .description = "D"});
    s->changerPriorite(t.id, PrioriteTicket::critique, "u1", "Ada");
    EXPECT_EQ(s->getTicketById(t.id)->messages.back().contenu, "Priorité changée de \"Normal\" à \"Critique\"");
    // Moves the clock and keeps the new time in one statement. The ticket is resolved at 19:00,
    // reopened at 20:00 and resolved again at 21:00; the resolution date must remain 19:00 while
    // the modification date follows to 21:00.
    const DateTime premier = horloge = horloge + std::chrono::hours(5);
    s->changerStatut(t.id, StatutTicket::nouveau, StatutTicket::resolu, "u1", "Ada");
    horloge = horloge + std::chrono::hours(1);
    s->changerStatut(t.id, StatutTicket::resolu, StatutTicket::enCours, "u1", "Ada");
    horloge = horloge + std::chrono::hours(1);
    s->changerStatut(t.id, StatutTicket::enCours, StatutTicket::resolu, "u1", "Ada");
    auto r = *s->getTicketById(t.id);
    EXPECT_EQ(r.dateResolution, premier) << "the first resolution stays";
    EXPECT_FALSE(r.dateFermeture);
    // Index 2 because the thread already holds the creation entry at 0 and the priority change at
    // 1.
    EXPECT_EQ(r.messages[2].contenu, "Statut changé de \"Nouveau\" à \"Résolu\"");
    EXPECT_EQ(r.dateModification, horloge);

    const Ticket f = s->creerTicket({.sujet = "F", .description = "D"});
    // Created at 21:00 and closed at 23:00 without being resolved first: closing fills both the
    // closing date and the missing resolution date with 23:00. The cancelled ticket below gets
    // neither, so it cannot weigh on the mean resolution time.
    horloge = horloge + std::chrono::hours(2);
    s->changerStatut(f.id, StatutTicket::nouveau, StatutTicket::ferme, "u1", "Ada");
    auto fr = *s->getTicketById(f.id);
    EXPECT_EQ(fr.dateFermeture, horloge);
    EXPECT_EQ(fr.dateResolution, horloge);
    const Ticket a = s->creerTicket({.sujet = "A", .description = "D"});
    s->changerStatut(a.id, StatutTicket::nouveau, StatutTicket::annule, "u1", "Ada");
    EXPECT_FALSE(s->getTicketById(a.id)->dateResolution);
    EXPECT_FALSE(s->getTicketById(a.id)->dateFermeture);

    // The false argument makes the message an internal note instead of a public reply. Its
    // surrounding spaces must come back as given: the service does not trim the text.
    s->ajouterMessage(a.id, "u1", "Ada", "  note  ", false);
    const auto note = s->getTicketById(a.id)->messages.back();
    EXPECT_EQ(note.type, TypeMessage::noteInterne);
    EXPECT_EQ(note.contenu, "  note  ");
    EXPECT_EQ(service->getTickets().size(), 3u);
    s->deleteTicket(a.id);
    EXPECT_FALSE(s->getTicketById(a.id));
    EXPECT_EQ(service->getTickets().size(), 2u);
}

TEST_F(TicketServices, Statistics) {
    auto vide = make();
    // With no ticket at all, every figure is 0, including the mean, whose divisor would be zero.
    for (const auto& [k, v] : vide->getStatistiques()) EXPECT_EQ(v, 0) << k;
    const DateTime base = DateTime::local(2025, 6, 1, 8, 0);
    // Inserts straight into the database with a common creation date, so the hours given are
    // directly the time taken to resolve. A missing value leaves the ticket without a resolution
    // date.
    auto ticket = [&](const std::string& id, PrioriteTicket p, StatutTicket st, std::optional<int> heures) {
        Ticket t = ticketSvcStored(id, "TICK-2025-" + id, p, st);
        t.dateCreation = base;
        if (heures) t.dateResolution = base + std::chrono::hours(*heures);
        service->addTicket(t);
    };
    // The six tickets separate the counts. Ticket 5 is critical but cancelled and ticket 3 urgent
    // but resolved, so critiques and urgents each count just the one still open. Ticket 6 is open
    // yet carries a resolution date: it counts among the active ones and in the mean as well.
    ticket("1", PrioriteTicket::critique, StatutTicket::nouveau, std::nullopt);
    ticket("2", PrioriteTicket::urgent, StatutTicket::enAttente, std::nullopt);
    ticket("3", PrioriteTicket::urgent, StatutTicket::resolu, 3);
    ticket("4", PrioriteTicket::faible, StatutTicket::ferme, 4);
    ticket("5", PrioriteTicket::critique, StatutTicket::annule, std::nullopt);
    ticket("6", PrioriteTicket::faible, StatutTicket::enCours, 6);
    auto s = make();
    const auto st = s->getStatistiques();
    EXPECT_EQ(st.at("total"), 6);
    EXPECT_EQ(st.at("actifs"), 3);
    EXPECT_EQ(st.at("resolus"), 1);
    EXPECT_EQ(st.at("fermes"), 1);
    EXPECT_EQ(st.at("critiques"), 1);
    EXPECT_EQ(st.at("urgents"), 1);
    // From 1 June 08:00 to 10 June 14:00 is 9 days and 6 hours, or 222 hours, which is late for
    // each priority among the open tickets 1, 2 and 6. Resolved, closed and cancelled tickets are
    // not late, however old.
    EXPECT_EQ(st.at("enRetard"), 3) << "222 h: the three open ones";
    EXPECT_EQ(st.at("tempsMoyenResolutionHeures"), 4) << "(3 + 4 + 6) / 3 = 4.33";
    service->addTicket([&] {
        Ticket t = ticketSvcStored("7", "TICK-2025-7", PrioriteTicket::normal, StatutTicket::resolu);
        t.dateCreation = base;
        t.dateResolution = base + std::chrono::hours(5);
        return t;
    }());
    // Needed because the seventh ticket went straight to the database; without a new load the
    // statistics would still describe the six tickets loaded before.
    s->loadTickets();
    EXPECT_EQ(s->getStatistiques().at("tempsMoyenResolutionHeures"), 5) << "18 / 4 = 4.5 goes away from zero";
}

// Each change is worked out on the stored ticket: a writer with a stale
// copy keeps what another stored since.
TEST_F(TicketServices, TwoInstancesAddingMessagesKeepBoth) {
    service->addTicket(ticketSvcStored("t1", "TICK-2025-0001"));
    auto a = make();
    // Loaded before either service writes, so each list goes stale as soon as the other one stores
    // something.
    auto b = make();
    a->ajouterMessage("t1", "u1", "Ada", "premier", true);
    // Accepted although b never saw a's message: only the status is compared with the one seen,
    // and the stored one is still nouveau. The move writes its own entry, which is why "second"
    // ends at index 2 of three.
    b->changerStatut("t1", StatutTicket::nouveau, StatutTicket::enAttente, "u2", "Bob");
    b->ajouterMessage("t1", "u2", "Bob", "second", true);
    // Comes from a's list, which knows neither b's status nor b's messages. Only the subject
    // differs between this copy and the edited one, so only the subject is applied to the stored
    // ticket.
    const Ticket ouvert = *a->getTicketById("t1");
    RecordPatchSession session;
    a->modifierTicket(ouvert, ouvert.copyWith({.sujet = "Nouveau sujet"}), session);
    const auto stored = service->getTickets().front();
    ASSERT_EQ(stored.messages.size(), 3u);
    EXPECT_EQ(stored.messages[0].contenu, "premier");
    EXPECT_EQ(stored.messages[2].contenu, "second");
    EXPECT_EQ(stored.statut, StatutTicket::enAttente) << "the edit did not put back its stale status";
    EXPECT_EQ(stored.sujet, "Nouveau sujet");
    EXPECT_EQ(a->getTicketById("t1")->messages.size(), 3u) << "the list takes what was stored";
}

TEST_F(TicketServices, RightsAreCheckedForTheLoggedInUser) {
    service->addTicket(ticketSvcStored("t1", "TICK-2025-0001"));
    // Has an agent from the start, so that removing one is a real change and not the case where
    // there is nothing to do.
    service->addTicket([] {
        Ticket t = ticketSvcStored("t2", "TICK-2025-0002");
        t.agentId = "ag1";
        t.agentNom = "Awa Diallo";
        return t;
    }());
    struct Cas {
        const char* name;
        std::vector<std::string> granted;
        std::function<void(TicketService&)> run;
    };
    // Order matters, as the successful runs all act on the same database. The assignment leaves t1
    // in enCours, "statut" takes it to resolu and "fermer" to ferme, which is why those two read
    // the current status instead of naming one. Deletion comes last because the other cases need
    // t1. Assigning appears twice: directly it needs "assigner", right after a creation "creer" is
    // enough.
    const std::vector<Cas> cases{
        {"creer", {"creer"}, [](TicketService& s) { s.creerTicket({.sujet = "S", .description = "D"}); }},
        {"assigner", {"assigner"}, [](TicketService& s) { s.assignerTicket("t1", "ag1", "Awa", "u", "U"); }},
        {"assigner after creation", {"creer"},
         [](TicketService& s) { s.assignerTicket("t1", "ag1", "Awa", "u", "U", AssignationVoie::apresCreation); }},
        {"modifier", {"modifier"},
         [](TicketService& s) {
             const Ticket t = *s.getTicketById("t1");
             RecordPatchSession session;
             s.modifierTicket(t, t.copyWith({.sujet = "Autre"}), session);
         }},
        {"clear the agent", {"assigner"}, [](TicketService& s) { s.desassignerTicket("t2", "u", "U"); }},
        {"priorite", {"modifier"}, [](TicketService& s) { s.changerPriorite("t1", PrioriteTicket::faible, "u", "U"); }},
        {"statut", {"changer_statut"},
         [](TicketService& s) { s.changerStatut("t1", s.getTicketById("t1")->statut, StatutTicket::resolu, "u", "U"); }},
        {"fermer", {"changer_statut", "cloturer"},
         [](TicketService& s) { s.changerStatut("t1", s.getTicketById("t1")->statut, StatutTicket::ferme, "u", "U"); }},
        {"repondre", {"repondre"}, [](TicketService& s) { s.ajouterMessage("t1", "u", "U", "x", true); }},
        {"supprimer", {"supprimer"}, [](TicketService& s) { s.deleteTicket("t1"); }},
    };
    for (const auto& c : cases) {
        // Every key but the ones needed: refused, nothing written.
        std::vector<std::string> others;
        for (const char* k : {"creer", "modifier", "supprimer", "changer_statut", "assigner", "cloturer", "repondre"})
            if (std::find(c.granted.begin(), c.granted.end(), k) == c.granted.end()) others.push_back(k);
        // Leaves out one needed right at a time while granting all the unrelated ones. "fermer"
        // therefore runs twice, once with only "cloturer" of its pair and once with only
        // "changer_statut", and must be refused both times: neither right replaces the other.
        for (std::size_t missing = 0; missing < c.granted.size(); ++missing) {
            auto partial = others;
            for (std::size_t i = 0; i < c.granted.size(); ++i)
                if (i != missing) partial.push_back(c.granted[i]);
            acteur = users::User{.id = "u", .directPermissions = users::PermissionMap{{"crm_tickets", partial}}};
            auto s = make();
            const auto before = service->getTickets();
            try {
                c.run(*s);
                ADD_FAILURE() << c.name << ": no refusal";
            } catch (const std::exception& e) {
                // Comparing the text makes sure the refusal comes from the rights check and not
                // from another error, such as a status that has moved.
                EXPECT_STREQ(e.what(), "Vous n'avez pas la permission d'effectuer cette action") << c.name;
            }
            EXPECT_EQ(service->getTickets().size(), before.size());
            EXPECT_EQ(service->getTickets().front().toJson(), before.front().toJson()) << c.name;
        }
        // The other direction: exactly the listed rights, without any other, must be enough. This
        // run really changes the database, and the following cases start from its result.
        acteur = users::User{.id = "u", .directPermissions = users::PermissionMap{{"crm_tickets", c.granted}}};
        auto s = make();
        EXPECT_NO_THROW(c.run(*s)) << c.name;
    }
    // With nobody logged in, the creation is refused like one without the right.
    acteur = std::nullopt;
    auto personne = make();
    EXPECT_THROW(personne->creerTicket({.sujet = "S", .description = "D"}), std::runtime_error);
}

// Client machines draw their numbers from the server and run each change on
// the server's copy, again after a concurrent write.
TEST(TicketServicesLan, ClientMachinesNumberAndWriteOnTheServer) {
    tavrin::testing::ScopedTimeZone tz{"Africa/Douala"};
    // Declared before the two client machines, which are built on it, so it is still running when
    // they are destroyed.
    tavrin::testing::crm_lan::CrmServeur serveur;
    tavrin::testing::crm_lan::CrmPosteClient p1(serveur), p2(serveur);
    ASSERT_TRUE(p1.connected);
    ASSERT_TRUE(p2.connected);
    const auto admin = [] { return users::User{.id = "a", .firstName = "Ada", .isAdmin = true}; };
    TicketService s1({.database = &p1.db, .currentUser = admin});
    TicketService s2({.database = &p2.db, .currentUser = admin});
    std::vector<std::string> n1, n2;
    // Each thread appends to a vector of its own, read only after the joins, so no lock is needed.
    // Eight distinct numbers out of eight creations show that the two machines never drew the same
    // one.
    std::thread a([&] {
        for (int i = 0; i < 4; ++i) n1.push_back(s1.creerTicket({.sujet = "A", .description = "D"}).numero);
    });
    std::thread b([&] {
        for (int i = 0; i < 4; ++i) n2.push_back(s2.creerTicket({.sujet = "B", .description = "D"}).numero);
    });
    a.join();
    b.join();
    std::set<std::string> tous(n1.begin(), n1.end());
    tous.insert(n2.begin(), n2.end());
    EXPECT_EQ(tous.size(), 8u);
    ASSERT_EQ(serveur.db.getTickets().size(), 8u);

    // Without a change feed here a client reads its repository's copy, as
    // of its own last write: both read the server's afresh.
    const std::string id = serveur.db.getTickets().front().id;
    // Drops each client's copy of the ticket file, so the loads that follow fetch tickets created
    // by the other machine too. Without this, one client might not find the chosen ticket.
    for (auto* p : {&p1, &p2}) p->core.forget("tickets.json");
    s1.loadTickets();
    s2.loadTickets();
    ASSERT_TRUE(s1.getTicketById(id) && s2.getTicketById(id));
    // Both machines now write to the same ticket at once. Three messages from each plus the
    // creation entry make 7; a lost update would give fewer. The order is not checked, since the
    // two threads interleave freely.
    std::thread c([&] {
        for (int i = 0; i < 3; ++i) s1.ajouterMessage(id, "a", "Ada", "un" + std::to_string(i), true);
    });
    std::thread d([&] {
        for (int i = 0; i < 3; ++i) s2.ajouterMessage(id, "a", "Ada", "deux" + std::to_string(i), true);
    });
    c.join();
    d.join();
    for (const auto& t : serveur.db.getTickets())
        if (t.id == id) {
            std::string texts;
            for (const auto& m : t.messages) texts += m.contenu + " | ";
            EXPECT_EQ(t.messages.size(), 7u) << "the first message and all six: " << texts;
        }
}

// The change operation is open to the whole module: the server checks the
// asking account's right for the change it names, and records the account as
// the author whatever the arguments say.
TEST(TicketServicesLan, TheServerChecksEachChangesRightAndNamesTheAccount) {
    tavrin::testing::ScopedTimeZone tz{"Africa/Douala"};
    tavrin::testing::crm_lan::CrmServeur serveur;
    // Holds only the right to reply, so of the four changes requested below just the message may
    // pass. The hash is stored because the requests log in with this account's password.
    users::User agent{.id = "agent", .username = "agent", .firstName = "Awa", .lastName = "Diallo",
                      .directPermissions = users::PermissionMap{{"crm_tickets", {"repondre"}}}};
    agent.passwordHash = users::UserService::hashPassword("secret-1");
    serveur.db.addUser(agent);
    serveur.db.addTicket(ticketSvcStored("t1", "TICK-2025-0001"));
    // Posts the operation directly instead of calling the ticket service, so no check on the
    // client's side can refuse first and the answers come from the server alone.
    const auto demander = [&](const ChangementTicket& c, const std::string& key) {
        const Json body{{"key", key}, {"args", c.toJson()}};
        return lanRequest(LanEndpoint{serveur.url(), "agent", "secret-1"}, "POST",
                          std::string("/tavrin_erp/_operation/") + kOpChangerTicket, body.dump(),
                          std::chrono::milliseconds(5000));
    };
    struct Cas {
        ChangementTicket::Nature nature;
        int status;
    };
    for (const Cas& c : std::vector<Cas>{{ChangementTicket::Nature::statut, 422},
                                         {ChangementTicket::Nature::priorite, 422},
                                         {ChangementTicket::Nature::assignation, 422},
                                         {ChangementTicket::Nature::message, 200}}) {
        // The same fields are filled for each nature, and nature alone decides which of them
        // count. The key differs each time, for instance k4 for statut and k0 for message, because
        // an operation runs once per key and a repeated one would not be run anew.
        const LanResponse r = demander({.nature = c.nature,
                                        .ticketId = "t1",
                                        .auteurId = "",
                                        .auteurNom = "Quelqu'un d'autre",
                                        .contenu = "Bonjour",
                                        .agentId = "agent",
                                        .agentNom = "Awa",
                                        .priorite = PrioriteTicket::critique,
                                        .vu = StatutTicket::nouveau,
                                        .statut = StatutTicket::resolu},
                                       "k" + std::to_string(static_cast<int>(c.nature)));
        EXPECT_EQ(r.status, c.status) << r.body;
        // The permission text must be in the body, so that a 422 given for some other reason does
        // not pass for a refused right.
        if (c.status != 200) EXPECT_NE(r.body.find(kCrmPermissionRefusee), std::string::npos) << r.body;
    }
    const Ticket t = serveur.db.getTickets().front();
    EXPECT_EQ(t.statut, StatutTicket::nouveau);
    EXPECT_EQ(t.priorite, PrioriteTicket::normal);
    EXPECT_FALSE(t.agentId);
    // The ticket was stored with an empty thread, so a single message means that the three refused
    // changes left no entry either.
    ASSERT_EQ(t.messages.size(), 1u);
    EXPECT_EQ(t.messages[0].contenu, "Bonjour");
    // The request gave an empty author identifier and somebody else's name; both are replaced by
    // the account that logged in, its name made of first and last name.
    EXPECT_EQ(t.messages[0].auteurId, "agent");
    EXPECT_EQ(t.messages[0].auteurNom, "Awa Diallo");
}

}  // namespace
}  // namespace tavrin::crm::ticket_service_testing
