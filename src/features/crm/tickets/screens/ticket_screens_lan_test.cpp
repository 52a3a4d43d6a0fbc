// The ticket screens of a client machine over the site's real LAN server on
// loopback, through the lossy proxy: each press is the server's operation on
// the ticket as stored, a change another machine made meanwhile stays, a
// press again after lost answers applies once and says it worked, and a
// status move the stored ticket no longer allows is refused with its reason.
#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/services/embedded_couch_server_native.h"
#include "core/theme/lumo_text_field.h"
#include "features/crm/screens/crm_screens_test_support.h"
#include "features/crm/services/crm_lan_operations.h"
#include "features/crm/tickets/screens/ticket_detail_screen.h"
#include "features/crm/tickets/services/ticket_service.h"
#include "features/crm/tickets/widgets/ticket_form_dialog.h"
#include "features/messagerie/services/messaging_service.h"
#include "features/notifications/services/notification_service.h"
#include "gateway_stand_in.h"
#include "lan_lossy_proxy.h"
#include "lan_served_database_fixture.h"
#include "lan_site_machines.h"
#include "off_gui_thread.h"

namespace tavrin::crm::ticket_screens_lan_testing {
namespace {

using namespace std::chrono_literals;
using namespace tavrin::testing::crm_screens;
using tavrin::testing::offGuiThread;

users::User tslAdmin() { return users::User{.id = "a", .firstName = "Ada", .lastName = "Admin", .isAdmin = true}; }

// The client machine, with the ticket screens' services over its database.
struct TslPoste : tavrin::testing::LanClientMachineInTempDir<> {
    // The base comes first, so its database exists before the services take its address. The
    // current user is asked for through a function at the time of need, so the user set after
    // construction is the one the ticket service sees.
    TslPoste(const std::string& url, const std::pair<std::string, std::string>& credential,
             const MessagingService& messaging)
        : LanClientMachineInTempDir(url, credential, tavrin::testing::lanClientShortTimeouts()),
          tickets(TicketService::Options{.database = &db,
                                         .notifications = &notices,
                                         .messaging = &messaging,
                                         .users = &users,
                                         .currentUser = [this] { return users.signedInUser(); }}) {}
    // Declared before tickets, which holds pointers to users and notices: they are built before it
    // and destroyed after it.
    users::UserService users{users::UserService::Options{.database = &db}};
    notifications::NotificationService notices{notifications::NotificationService::Options{.database = &db}};
    TicketService tickets;
};

// Two sides of one site: service is the store the server answers from, and poste is the client
// machine that reaches it through the proxy. Tests press on pages built over poste and check in
// service, so they see what was really stored and not the client's own copy.
class TicketScreensLan : public CrmScreenTest {
protected:
    void SetUp() override {
        CrmScreenTest::SetUp();
        // The operations are registered before the server starts to answer, so that the first
        // press finds them.
        registerCrmLanOperations(LanOperationRegistry::instance());
        tavrin::testing::serveOnLoopback(*service, prefs, server, proxy);
        const users::User awa{.id = "ag1", .username = "awa", .email = "awa@tavrin.test", .firstName = "Awa",
                              .lastName = "Diallo"};
        service->addUser(awa);
        // Needs the proxy's address and the server's credential, so it comes after
        // serveOnLoopback. Going through the proxy and not straight to the server is what lets a
        // test lose answers.
        poste = std::make_unique<TslPoste>(proxy->url(), server->localCredential(), gatewayClient);
        ASSERT_TRUE(poste->connected);
        // The client gets Awa directly, without a sync. The assign cases take the first user of
        // this list and expect her.
        poste->users.applyData({.users = {awa}});
        poste->users.setCurrentUser(tslAdmin());
    }
    // Takes things down in the reverse of their use. Work still running is waited for before the
    // pages go, and again after, since it uses the client's services; the client then goes before
    // the proxy and server it talks to.
    void TearDown() override {
        crmWait();
        pile.reset();
        crmWait();
        poste.reset();
        proxy.reset();
        server.reset();
        CrmScreenTest::TearDown();
    }
    TicketScreensServices svc() { return {.tickets = &poste->tickets, .users = &poste->users}; }
    // The ticket starts with one message and no agent, and with the default priority, shown as
    // "Normal". Tests count from there: still one message means that nothing was added.
    void store(const std::string& id, StatutTicket statut = StatutTicket::nouveau) {
        const DateTime at = DateTime::now() - 2h;
        service->addTicket(Ticket{.id = id,
                                  .numero = "TICK-2026-00" + id,
                                  .sujet = "Sujet " + id,
                                  .description = "Description " + id,
                                  .typeId = "incident",
                                  .statut = statut,
                                  .dateCreation = at,
                                  .dateModification = at,
                                  .messages = {{.id = "m" + id, .date = at, .auteurId = "system",
                                                .auteurNom = "Système", .contenu = "Ticket créé"}}});
    }
    // Gives a copy of the ticket as the server's store has it now, or none once it is deleted.
    std::optional<Ticket> stored(const std::string& id) {
        for (auto& t : service->getTickets())
            if (t.id == id) return t;
        return std::nullopt;
    }
    // What another machine does to the stored ticket meanwhile.
    void meanwhile(const std::string& id, const std::function<void(Ticket&)>& change) {
        // The ticket must exist, as the result is dereferenced unchecked. The change is written
        // straight to the server's store, without going through the client, so a page already open
        // still holds the earlier ticket.
        Ticket t = *stored(id);
        change(t);
        service->updateTicket(t);
    }
    TicketDetailScreen* openDetail(const std::string& id) {
        // The client loads its list before the page exists, away from the GUI thread. What the
        // store gets after this method returns is therefore newer than what the page was opened
        // with.
        offGuiThread([&] { poste->tickets.loadTickets(); });
        auto* page = new TicketDetailScreen(id, svc(), &refresh);
        pile->push(page);
        crmWait();
        return page;
    }
    TicketDetailScreen* storeAndOpen(const std::string& id) {
        store(id);
        return openDetail(id);
    }
    void editSubject(TicketDetailScreen* page, const QString& sujet, bool save = true) {
        page->editTicket();
        // Finds the dialog by type alone, so the page must have a single form open. With save
        // false the typed subject is left in the open dialog.
        auto* d = page->findChild<TicketFormDialog*>();
        d->findChild<LumoTextField*>("sujetController")->setText(sujet);
        if (save) d->save();
        crmWait();
    }

    tavrin::testing::GatewayStandIn gateway;
    // Reads the address of gateway, which must therefore be declared above it. Both outlive poste,
    // whose ticket service points at this client.
    MessagingService gatewayClient{MessagingService::Options{gateway.url(), "Pharmacie du Port", 10s}};
    std::unique_ptr<EmbeddedCouchServer> server;
    std::unique_ptr<tavrin::testing::LanLossyProxy> proxy;
    std::unique_ptr<TslPoste> poste;
};

// Each of the page's actions, pressed on a copy loaded before another
// machine replied on the ticket and raised its priority: both stay beside
// what the action wrote.
TEST_F(TicketScreensLan, WhatAnotherMachineChangedMeanwhileStaysBesideEachAction) {
    struct Cas {
        const char* nom;
        // presser does the action on the page, verifier checks what it should have written, and
        // message is what the user should read afterwards.
        std::function<void(TicketDetailScreen*)> presser;
        std::function<void(const Ticket&)> verifier;
        QString message;
    };
    const std::vector<Cas> cas{
        {"edit", [&](TicketDetailScreen* p) { editSubject(p, "Écran noir"); },
         [](const Ticket& t) { EXPECT_EQ(t.sujet, "Écran noir"); }, "Ticket mis à jour avec succès"},
        {"reply",
         [](TicketDetailScreen* p) {
             p->findChild<QPlainTextEdit*>("ticketMessageField")->setPlainText("On regarde");
             p->addMessage();
         },
         [](const Ticket& t) { EXPECT_EQ(t.messages.back().contenu, "On regarde"); }, "Message ajouté"},
        {"assign", [&](TicketDetailScreen* p) { p->applyAgent(poste->users.users().front()); },
         [](const Ticket& t) {
             EXPECT_EQ(t.agentId, "ag1");
             // Assigning also moves the ticket on: it was stored as nouveau and is expected in
             // enCours.
             EXPECT_EQ(t.statut, StatutTicket::enCours);
         },
         "Ticket assigné à Awa Diallo"},
        {"status", [](TicketDetailScreen* p) { p->applyStatus(StatutTicket::enAttente); },
         [](const Ticket& t) { EXPECT_EQ(t.statut, StatutTicket::enAttente); }, "Statut modifié"},
    };
    int n = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // A ticket of its own for each case, "1" to "4", so that no case sees what an earlier one
        // wrote.
        const std::string id = std::to_string(++n);
        auto* page = storeAndOpen(id);
        // Comes after the page has opened and before the press. Were the page to send back its
        // whole loaded ticket, the priority would fall back to normal and Bob's message would
        // vanish.
        meanwhile(id, [](Ticket& t) {
            t.priorite = PrioriteTicket::urgent;
            t.messages.push_back({.id = "ailleurs", .date = DateTime::now(), .auteurId = "b", .auteurNom = "Bob",
                                  .contenu = "Réponse d'ailleurs"});
        });
        c.presser(page);
        // The change runs on a worker, then the page reloads; without this wait the checks would
        // read the state before it.
        crmWait();
        EXPECT_EQ(message(), c.message);
        const Ticket t = *stored(id);
        EXPECT_EQ(t.priorite, PrioriteTicket::urgent);
        EXPECT_TRUE(std::any_of(t.messages.begin(), t.messages.end(),
                                [](const TicketMessage& m) { return m.id == "ailleurs"; }));
        c.verifier(t);
        EXPECT_EQ(page->ticket()->priorite, PrioriteTicket::urgent) << "the page shows the ticket as stored";
        pile->pop();
        crmWait();
    }

    // Unassigning a ticket loaded before another machine gave it an agent and
    // a subject: the subject stays, the agent goes.
    store("u");
    // The agent is already there when the page opens, so the page has one to take away. The change
    // made behind the open page is the subject.
    meanwhile("u", [](Ticket& t) {
        t.agentId = "ag1";
        t.agentNom = "Awa Diallo";
    });
    auto* page = openDetail("u");
    meanwhile("u", [](Ticket& t) { t.sujet = "Sujet d'ailleurs"; });
    page->applyAgent(std::nullopt);
    crmWait();
    EXPECT_EQ(message(), "Ticket désassigné");
    EXPECT_FALSE(stored("u")->agentId);
    EXPECT_EQ(stored("u")->sujet, "Sujet d'ailleurs");
}

// Every answer of the first press lost: the server applied it, the page says
// it failed; the press again meets the first one (its key) and tells the
// user it worked, with the change stored once.
TEST_F(TicketScreensLan, APressAgainAfterLostAnswersAppliesOnce) {
    struct Cas {
        const char* nom;
        std::function<void(TicketDetailScreen*)> presser;
        // Takes an optional because the deletion case expects no ticket at all.
        std::function<void(const std::optional<Ticket>&)> verifier;
        QString message;
    };
    // Counts the messages with exactly this text: 2 would mean that the second press was applied
    // again. It dereferences the ticket, so it does not suit the deletion case.
    const auto entrees = [](const std::optional<Ticket>& t, const std::string& contenu) {
        return std::count_if(t->messages.begin(), t->messages.end(),
                             [&](const TicketMessage& m) { return m.contenu == contenu; });
    };
    const std::vector<Cas> cas{
        {"reply",
         [](TicketDetailScreen* p) {
             p->findChild<QPlainTextEdit*>("ticketMessageField")->setPlainText("Pièce commandée");
             p->addMessage();
         },
         [&](const std::optional<Ticket>& t) { EXPECT_EQ(entrees(t, "Pièce commandée"), 1); }, "Message ajouté"},
        {"assign", [&](TicketDetailScreen* p) { p->applyAgent(poste->users.users().front()); },
         [&](const std::optional<Ticket>& t) {
             EXPECT_EQ(entrees(t, "Ticket assigné à Awa Diallo"), 1);
             // The gateway's requests add up over the whole test, so one mail in all also relies
             // on the reply case before it sending none.
             const auto envois = gateway.requests();
             EXPECT_EQ(std::count_if(envois.begin(), envois.end(),
                                     [](const auto& r) { return r.path == "/send_email"; }),
                       1)
                 << "the agent told once";
         },
         "Ticket assigné à Awa Diallo"},
        {"priority", [](TicketDetailScreen* p) { p->applyPriority(PrioriteTicket::critique); },
         [&](const std::optional<Ticket>& t) {
             EXPECT_EQ(t->priorite, PrioriteTicket::critique);
             EXPECT_EQ(entrees(t, "Priorité changée de \"Normal\" à \"Critique\""), 1);
         },
         "Priorité modifiée"},
        {"status", [](TicketDetailScreen* p) { p->applyStatus(StatutTicket::resolu); },
         [&](const std::optional<Ticket>& t) {
             EXPECT_EQ(t->statut, StatutTicket::resolu);
             // The change leaves an entry in the messages. A status compared alone would look
             // right even after two applications; the count of entries tells them apart.
             EXPECT_EQ(entrees(t, "Statut changé de \"Nouveau\" à \"Résolu\""), 1);
         },
         "Statut modifié"},
        {"edit", [&](TicketDetailScreen* p) { editSubject(p, "Lecteur HS"); },
         [](const std::optional<Ticket>& t) { EXPECT_EQ(t->sujet, "Lecteur HS"); }, "Ticket mis à jour avec succès"},
        {"deletion", [](TicketDetailScreen* p) { p->confirmDelete(); },
         [](const std::optional<Ticket>& t) { EXPECT_FALSE(t); }, "Ticket supprimé"},
    };
    int n = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const std::string id = std::to_string(++n);
        auto* page = storeAndOpen(id);
        // Pressing the edit again through presser would open a second form, so this case repeats
        // the save in the form that is still open.
        const bool formulaire = std::string(c.nom) == "edit";
        // Set after the page has loaded and limited to the operations, so that the loss falls on
        // the press itself.
        proxy->loseAnswers({1, 2, 3}, "_operation");
        c.presser(page);
        crmWait();
        // Without a lost answer the second press would prove nothing, so the loss itself is
        // checked first.
        EXPECT_GE(proxy->lostSoFar(), 1);
        EXPECT_NE(message(), c.message);
        // An empty list lets the answers through again, and must come before the second press.
        proxy->loseAnswers({});
        // The edit's dialog stays open after its failure: pressed again there.
        if (formulaire) page->findChild<TicketFormDialog*>()->save();
        else c.presser(page);
        crmWait();
        EXPECT_EQ(message(), c.message);
        c.verifier(stored(id));
        // After the deletion the page may already have left the stack; popping without this check
        // would then take away the page beneath. The pointer is compared and not dereferenced.
        if (pile->top() == page) pile->pop();
        crmWait();
    }
}

// The form's creation whose answers were all lost, saved again: one ticket,
// under the identifier of the first press, numbered once.
TEST_F(TicketScreensLan, ACreationSavedAgainAfterLostAnswersStoresOneTicket) {
    bool saved = false;
    // No ticket given means a creation. The callback is how the test learns that the form
    // considers itself saved.
    auto* d = new TicketFormDialog(std::nullopt, [&] { saved = true; }, svc(), pile->top());
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->show();
    d->findChild<LumoTextField*>("sujetController")->setText("Caisse bloquée");
    d->findChild<LumoTextField*>("descriptionController")->setText("Plus rien ne sort");
    proxy->loseAnswers({1, 2, 3}, "_operation");
    d->save();
    crmWait();
    // The form must not report success here. It also has to stay open, since the same dialog is
    // saved again below with its fields untouched.
    EXPECT_FALSE(saved);
    // Read from the server's store: the ticket is there although the client was told nothing. That
    // makes the second save a true repeat and not a first success.
    ASSERT_EQ(service->getTickets().size(), 1u) << "the server stored the first press";
    proxy->loseAnswers({});
    d->save();
    crmWait();
    EXPECT_TRUE(saved);
    EXPECT_EQ(message(), "Ticket créé avec succès");
    const auto tous = service->getTickets();
    ASSERT_EQ(tous.size(), 1u);
    EXPECT_EQ(tous[0].sujet, "Caisse bloquée");
    // The creation's own entry, written once.
    EXPECT_EQ(tous[0].messages.size(), 1u);
    // The counter shows a repeat that the ticket list could hide: a second draw would leave it at
    // 2 even if the same ticket were simply written over.
    EXPECT_EQ(service->getSequenceFacturation("TICK"), 1) << "one number drawn";
}

// A status move from a status the stored ticket left meanwhile is refused
// with the status it stands at; the ticket is as the other machine left it.
TEST_F(TicketScreensLan, AStaleStatusMoveIsRefusedWithItsReason) {
    auto* page = storeAndOpen("1");
    // The page still shows nouveau, from which the move to enAttente is accepted, as the first
    // test shows. The refusal can therefore come only from the status now stored.
    meanwhile("1", [](Ticket& t) { t.statut = StatutTicket::ferme; });
    page->applyStatus(StatutTicket::enAttente);
    crmWait();
    EXPECT_EQ(message(), "Erreur: Ce ticket est passé au statut « Fermé » entre-temps : le passage à « En attente » "
                         "n'est plus possible");
    EXPECT_EQ(stored("1")->statut, StatutTicket::ferme);
    // The one message is that of store, since meanwhile changed the status without adding any: the
    // refused move left no entry either.
    EXPECT_EQ(stored("1")->messages.size(), 1u);
}

}  // namespace
}  // namespace tavrin::crm::ticket_screens_lan_testing
