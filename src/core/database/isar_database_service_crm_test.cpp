/*
 * Exercises the database service's CRM, messaging and chat operations in two modes: on the server
 * machine, where writes land in the local database and leave sync events, and after
 * becomeClient(), where the test repository records what is forwarded. A table of cases, one per
 * kind of record, carries the rules common to the whole family, and two tests loop over it, one
 * per mode. The other tests cover what differs: import, conversion of a prospect into a client,
 * client-machine reads, and filtered, ordered reads. All of them work on the fixture's service,
 * repo, db() and events().
 */
#include "core/database/isar_database_service_native.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "core/database/isar_models/clients/client_isar.h"
#include "core/database/isar_models/crm/prospect_isar.h"
#include "core/database/isar_models/sync/sync_change_log_isar.h"
#include "database_service_fixture.h"

namespace tavrin {
namespace {

using testing::DatabaseServiceTest;
using CrmOperations = DatabaseServiceTest;

// The dates are fixed so that a test can compare them exactly after a conversion. Contact details
// and address stay unset; a test that needs them fills them in itself.
crm::Prospect crmSampleProspect(const std::string& id, const std::string& nom = "Diallo") {
    crm::Prospect p;
    p.id = id;
    p.nom = nom;
    p.prenom = "Awa";
    p.entreprise = "Sahel SARL";
    p.dateCreation = DateTime::local(2026, 1, 5, 9, 0);
    p.derniereActivite = DateTime::local(2026, 2, 1, 9, 0);
    return p;
}

// Reduces each event to "collection:documentId:operation", for example "prospects:p1:insert", so
// one comparison checks number, order and kind. The rest of the event is not compared.
std::vector<std::string> crmEventKeys(const std::vector<SyncEvent>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.collection + ":" + e.documentId + ":" + e.operation);
    return out;
}

// One kind of this family as the common cases see it: its write of a record
// (update when it has one, else add), its delete, and where each lands on a
// client machine (empty: refused there).
struct CrmCase {
    // Expected as the collection of the sync events, and shown as the trace label when a case
    // fails.
    std::string collection;
    // Collection name expected in the SyncChangeLogIsar row that a deletion adds.
    std::string deletionLog;  // "" : none
    std::function<Json(IsarDatabaseService&, const std::string& id)> write;  // returns the record's JSON
    std::function<void(IsarDatabaseService&, const std::string& id)> remove;
    // Operation name the repository must receive, which can differ from the service's method:
    // updateMessage arrives as saveMessage.
    std::string clientWrite;
    std::string clientRemove;
};

// Family is deduced apart from IsarDatabaseService because a pointer to an inherited method has
// the type of the base class that declares it. R is deduced from make as well, which works only if
// make is already a std::function; a bare lambda would not match.
template <class R, class Family>
std::function<Json(IsarDatabaseService&, const std::string&)> crmWriter(std::function<R(const std::string&)> make,
                                                                      void (Family::*op)(const R&)) {
    // Both are captured by value because the returned function outlives this call.
    return [make, op](IsarDatabaseService& s, const std::string& id) {
        // The same record serves the write and the returned JSON, so the client-machine test
        // compares against exactly what was passed in.
        R r = make(id);
        (s.*op)(r);
        return r.toJson();
    };
}

// Builds the table both family tests loop over. The makers are declared as std::function, not
// auto, so that crmWriter can deduce the record type. Chat messages go through addChatMessage, as
// the family has no update for them; every other row uses its update method.
std::vector<CrmCase> crmCases() {
    using S = IsarDatabaseService;
    std::function<crm::Activite(const std::string&)> activite = [](const std::string& id) {
        crm::Activite a;
        a.id = id;
        a.titre = "Rappel";
        a.dateDebut = DateTime::local(2026, 3, 1, 10, 0);
        a.dateFin = DateTime::local(2026, 3, 1, 11, 0);
        return a;
    };
    std::function<crm::Lead(const std::string&)> lead = [](const std::string& id) {
        crm::Lead l;
        l.id = id;
        l.titre = "Contrat";
        return l;
    };
    std::function<crm::Ticket(const std::string&)> ticket = [](const std::string& id) {
        crm::Ticket t;
        t.id = id;
        t.sujet = "Panne";
        return t;
    };
    std::function<messagerie::Campagne(const std::string&)> campagne = [](const std::string& id) {
        messagerie::Campagne c;
        c.id = id;
        c.nom = "Soldes";
        return c;
    };
    std::function<clients::Message(const std::string&)> message = [](const std::string& id) {
        clients::Message m;
        m.id = id;
        m.clientId = "cli-1";
        m.contenu = "Bonjour";
        return m;
    };
    std::function<notifications::AppNotification(const std::string&)> notification = [](const std::string& id) {
        notifications::AppNotification n;
        n.id = id;
        n.title = "Stock";
        return n;
    };
    std::function<conversation::InternalConversation(const std::string&)> conv = [](const std::string& id) {
        conversation::InternalConversation c;
        c.id = id;
        c.participantIds = {"u1", "u2"};
        return c;
    };
    std::function<conversation::InternalMessage(const std::string&)> chat = [](const std::string& id) {
        conversation::InternalMessage m;
        m.id = id;
        // No case stores a conversation with this id: the write is expected to succeed without its
        // parent.
        m.conversationId = "conv-1";
        m.text = "salut";
        return m;
    };
    std::function<crm::Prospect(const std::string&)> prospect = [](const std::string& id) {
        return crmSampleProspect(id);
    };
    // Values follow the field order of CrmCase. Several neighbours are plain strings, so two
    // swapped ones would still compile and show up only as failing expectations.
    return {
        {"prospects", "", crmWriter(prospect, &S::updateProspect),
         [](S& s, const std::string& id) { s.deleteProspect(id); }, "updateProspect", "deleteProspect"},
        {"activites", "activites", crmWriter(activite, &S::updateActivite),
         [](S& s, const std::string& id) { s.deleteActivite(id); }, "updateActivite", "deleteActivite"},
        {"leads", "leads", crmWriter(lead, &S::updateLead), [](S& s, const std::string& id) { s.deleteLead(id); },
         "updateLead", "deleteLead"},
        {"tickets", "tickets", crmWriter(ticket, &S::updateTicket),
         [](S& s, const std::string& id) { s.deleteTicket(id); }, "updateTicket", "deleteTicket"},
        {"campagnes", "", crmWriter(campagne, &S::updateCampagne),
         [](S& s, const std::string& id) { s.deleteCampagne(id); }, "updateCampagne", "deleteCampagne"},
        {"messages", "messages", crmWriter(message, &S::updateMessage),
         [](S& s, const std::string& id) { s.deleteMessage(id); }, "saveMessage", "deleteMessage"},
        {"notifications", "notifications", crmWriter(notification, &S::updateNotification),
         [](S& s, const std::string& id) { s.deleteNotification(id); }, "updateNotification", "deleteNotification"},
        {"conversations", "", crmWriter(conv, &S::updateConversation),
         [](S& s, const std::string& id) { s.deleteConversation(id); }, "", ""},
        {"chat_messages", "", crmWriter(chat, &S::addChatMessage),
         [](S& s, const std::string& id) { s.deleteChatMessage(id); }, "", ""},
    };
}

TEST_F(CrmOperations, FamilyCasesOnTheServer) {
    for (const auto& c : crmCases()) {
        SCOPED_TRACE(c.collection);
        // The cases share one database, so each looks only at what it added. The first case leaves
        // two events; the second therefore starts with before at 2 and compares from index 2 on.
        const auto before = events().size();
        const auto logsBefore = db().collection<SyncChangeLogIsar>().count();
        c.write(*service, "a1");  // not stored yet: an insert
        c.remove(*service, "absent");  // nothing stored: nothing recorded
        c.remove(*service, "a1");
        auto all = events();
        std::vector<SyncEvent> mine(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        // The exact list also proves that removing "absent" left no event, and that an update of
        // an unknown id is recorded as an insert.
        EXPECT_EQ(crmEventKeys(mine),
                  (std::vector<std::string>{c.collection + ":a1:insert", c.collection + ":a1:delete"}));
        auto logs = db().collection<SyncChangeLogIsar>().findAll();
        if (c.deletionLog.empty()) {
            EXPECT_EQ(static_cast<std::int64_t>(logs.size()), logsBefore);
        } else {
            // An assertion rather than an expectation, since logs.back() below is undefined on an
            // empty list.
            ASSERT_EQ(static_cast<std::int64_t>(logs.size()), logsBefore + 1);
            EXPECT_EQ(logs.back().collection, c.deletionLog);
            EXPECT_EQ(logs.back().businessId, "a1");
        }
    }
}

// An update stores the record when its id is unknown and otherwise overwrites the row in place.
// Comparing the database key tells this apart from a delete followed by a new insert, which would
// leave one row too.
TEST_F(CrmOperations, UpdateOfAStoredRecordKeepsItsKeyAndRecordsAnUpdate) {
    service->updateProspect(crmSampleProspect("p1"));
    const auto key = db().collection<ProspectIsar>().findAll().at(0).id;
    service->updateProspect(crmSampleProspect("p1", "Renommé"));
    auto rows = db().collection<ProspectIsar>().findAll();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].id, key);
    EXPECT_EQ(rows[0].nom, "Renommé");
    EXPECT_EQ(crmEventKeys(events()), (std::vector<std::string>{"prospects:p1:insert", "prospects:p1:update"}));
}

TEST_F(CrmOperations, FamilyCasesOnAClientMachineForwardOrRefuse) {
    becomeClient();
    for (const auto& c : crmCases()) {
        SCOPED_TRACE(c.collection);
        // The repository is shared by all cases; without this, calls[0] would still be the
        // previous case's write.
        repo.calls.clear();
        if (c.clientWrite.empty()) {
            // Caught by hand instead of with EXPECT_THROW so that the message can be checked too.
            try {
                c.write(*service, "a1");
                ADD_FAILURE() << "a chat write was accepted on a client machine";
            } catch (const DatabaseStateError& e) {
                EXPECT_STREQ(e.what(), IsarDatabaseService::kClientModeUnavailable);
            }
            EXPECT_THROW(c.remove(*service, "a1"), DatabaseStateError);
            // The refusal must come before anything is forwarded.
            EXPECT_TRUE(repo.calls.empty());
            continue;
        }
        const Json sent = c.write(*service, "a1");
        c.remove(*service, "a1");
        ASSERT_EQ(repo.calls.size(), 2u);
        EXPECT_EQ(repo.calls[0].operation, c.clientWrite);
        // A write sends the whole record as its single argument, a deletion just the id.
        EXPECT_EQ(repo.calls[0].arguments, Json::array({sent}));
        EXPECT_EQ(repo.calls[1].operation, c.clientRemove);
        EXPECT_EQ(repo.calls[1].arguments, Json::array({"a1"}));
    }
}

TEST_F(CrmOperations, ClientMachineReadsComeFromTheServerAndTheChatIsEmpty) {
    repo.prospects = {crmSampleProspect("p1"), crmSampleProspect("p2", "Ba")};
    clients::Message m1, m2, m3;
    m1.id = "m1", m1.clientId = "c1";
    m2.id = "m2", m2.clientId = "c2";
    m3.id = "m3", m3.clientId = "c1";
    repo.messages = {m1, m2, m3};
    becomeClient();

    EXPECT_EQ(service->getProspects().size(), 2u);
    ASSERT_TRUE(service->getProspectById("p2"));
    EXPECT_EQ(service->getProspectById("p2")->nom, "Ba");
    EXPECT_FALSE(service->getProspectById("p3"));
    std::vector<std::string> ids;
    // m2 belongs to c2 and drops out; the other two keep their place in the repository's list.
    for (const auto& m : service->getMessagesByClient("c1")) ids.push_back(m.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"m1", "m3"}));  // the server's order

    repo.calls.clear();
    EXPECT_TRUE(service->getConversations().empty());
    EXPECT_TRUE(service->getConversationsForUser("u1").empty());
    EXPECT_TRUE(service->getChatMessagesByConversation("conv-1").empty());
    EXPECT_TRUE(repo.calls.empty());
    // On a client machine the watch hands back an inactive subscription instead of throwing.
    EXPECT_FALSE(service->watchProspects([] {}).active());

    service->addProspects({crmSampleProspect("p9")});
    ASSERT_NE(repo.last(), nullptr);
    // The list goes out as a single import operation, not as one addProspect per record.
    EXPECT_EQ(repo.last()->operation, "addProspects");
}

TEST_F(CrmOperations, ProspectImportIsOneWriteWithoutEvents) {
    service->addProspect(crmSampleProspect("p1", "Ancien"));
    const auto eventsBefore = events().size();
    service->addProspects({crmSampleProspect("p1", "Nouveau"), crmSampleProspect("p2"), crmSampleProspect("p3")});
    auto rows = db().collection<ProspectIsar>().findAll();
    // One stored prospect plus three imported ones makes three rows, not four: the imported p1
    // replaces the stored one.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(service->getProspectById("p1")->nom, "Nouveau");
    EXPECT_EQ(events().size(), eventsBefore);
}

// Follows each detail of the prospect to its place in the client: first and family name joined,
// address and town joined under "Adresse postale", company as a custom field. The database holds
// no client beforehand, hence the code CLI_0001.
TEST_F(CrmOperations, ConversionMakesAClientOfTheSameIdAndRemovesTheProspect) {
    auto p = crmSampleProspect("p1");
    p.email = "awa@sahel.sn";
    p.telephone = "690123456";
    p.adresse = "12 rue du Port";
    p.ville = "Dakar";
    service->addProspect(p);
    service->convertProspectToClient(p);

    auto client = service->getClientModelById("p1");
    ASSERT_TRUE(client);
    EXPECT_EQ(client->code, "CLI_0001");
    EXPECT_EQ(client->nom, "Awa Diallo") << "the whole name is kept";
    EXPECT_EQ(client->emailEffectif(), "awa@sahel.sn");
    EXPECT_EQ(client->telephoneEffectif(), "690123456");
    const auto* adresses = client->champsPersonnalises.find("adresses");
    // Checks both that the entry exists and that it is a map before it is read as one.
    ASSERT_TRUE(adresses && adresses->asMap());
    EXPECT_EQ(*adresses->asMap()->find("Adresse postale")->asString(), "12 rue du Port, Dakar");
    EXPECT_EQ(*client->champsPersonnalises.find("Entreprise")->asString(), "Sahel SARL");
    // WhatsApp starts accepted, SMS and mail refused, even though this prospect has an e-mail
    // address.
    EXPECT_TRUE(client->accepteWhatsApp);
    EXPECT_FALSE(client->accepteSMS);
    EXPECT_FALSE(client->accepteMail);
    EXPECT_TRUE(client->actif);
    EXPECT_EQ(client->solde, 0);
    // The client keeps the prospect's creation date rather than taking the moment of conversion.
    EXPECT_EQ(client->createdAt, p.dateCreation);
    EXPECT_FALSE(service->getProspectById("p1"));
    auto keys = crmEventKeys(events());
    // addProspect left an event of its own, so just the last two are compared: the client is
    // inserted before the prospect is deleted.
    EXPECT_EQ(std::vector<std::string>(keys.end() - 2, keys.end()),
              (std::vector<std::string>{"clients:p1:insert", "prospects:p1:delete"}));
    // Like a plain prospect deletion, a conversion adds nothing to the deletion log.
    EXPECT_EQ(db().collection<SyncChangeLogIsar>().count(), 0);
}

// The prospect is not stored first, so the client is built from the object passed in. A first name
// of blanks counts as none and leaves no leading space in the name; without company or address, no
// custom field is created.
TEST_F(CrmOperations, ConversionWithoutFirstNameKeepsTheFamilyNameAndLeavesEmptyDetailsOut) {
    auto p = crmSampleProspect("p1");
    p.prenom = "  ";
    p.entreprise = "";
    service->convertProspectToClient(p);
    auto client = service->getClientModelById("p1");
    ASSERT_TRUE(client);
    EXPECT_EQ(client->nom, "Diallo");
    EXPECT_TRUE(client->champsPersonnalises.empty());
}

// Drawing the code and storing the client must be one transaction. If the next number were read
// outside it, two threads could both draw CLI_0001 and the set would hold fewer than four codes.
// Which prospect gets which code is left open.
TEST_F(CrmOperations, ConcurrentConversionsDrawDistinctCodes) {
    constexpr int kThreads = 4;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] { service->convertProspectToClient(crmSampleProspect("p" + std::to_string(i))); });
    // Joining comes before the read so that all conversions are finished, and because destroying a
    // thread that is still joinable ends the program.
    for (auto& t : threads) t.join();
    std::set<std::string> codes;
    for (const auto& row : db().collection<ClientIsar>().findAll()) codes.insert(row.code);
    EXPECT_EQ(codes, (std::set<std::string>{"CLI_0001", "CLI_0002", "CLI_0003", "CLI_0004"}));
}

// The client machine sends a single named operation with the prospect inside, and does not draw a
// code or send separate writes for the client and the removal.
TEST_F(CrmOperations, ConversionOnAClientMachineIsOneOperationOfTheServer) {
    becomeClient();
    service->convertProspectToClient(crmSampleProspect("p1"));
    EXPECT_EQ(repo.operations(), (std::vector<std::string>{"runOperation"}));
    EXPECT_EQ(repo.calls[0].arguments[0], "convertProspectToClient");
    EXPECT_EQ(repo.calls[0].arguments[1]["prospect"]["id"], "p1");
}

// Records are stored in an order that differs from the expected one, so an unsorted read would
// fail.
TEST_F(CrmOperations, PerClientPerUserAndPerConversationReads) {
    auto message = [](std::string id, std::string client, int day) {
        clients::Message m;
        m.id = std::move(id);
        m.clientId = std::move(client);
        m.dateEnvoi = DateTime::local(2026, 4, day, 8, 0);
        return m;
    };
    service->addMessage(message("m1", "c1", 1));
    service->addMessage(message("m2", "c1", 3));
    service->addMessage(message("m3", "c2", 2));
    std::vector<std::string> ids;
    for (const auto& m : service->getMessagesByClient("c1")) ids.push_back(m.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"m2", "m1"}));  // newest first

    auto chat = [](std::string id, std::string conv, int minute) {
        conversation::InternalMessage m;
        m.id = std::move(id);
        m.conversationId = std::move(conv);
        m.sentAt = DateTime::local(2026, 4, 1, 8, minute);
        return m;
    };
    // x2, sent at 8:30, is stored before x1, sent at 8:10, yet must come back after it; x3 belongs
    // to another conversation.
    service->addChatMessage(chat("x2", "k1", 30));
    service->addChatMessage(chat("x1", "k1", 10));
    service->addChatMessage(chat("x3", "k2", 20));
    ids.clear();
    for (const auto& m : service->getChatMessagesByConversation("k1")) ids.push_back(m.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"x1", "x2"}));  // oldest first

    auto conv = [](std::string id, std::vector<std::string> who, int day) {
        conversation::InternalConversation c;
        c.id = std::move(id);
        c.participantIds = std::move(who);
        // Both dates are equal, so the expected order holds whichever of the two the read sorts
        // by.
        c.createdAt = c.updatedAt = DateTime::local(2026, 4, day, 8, 0);
        return c;
    };
    service->addConversation(conv("k1", {"u1", "u2"}, 1));
    service->addConversation(conv("k2", {"u2", "u3"}, 2));
    ids.clear();
    for (const auto& c : service->getConversationsForUser("u2")) ids.push_back(c.id);
    // u2 takes part in both conversations; k2, dated a day later, comes first.
    EXPECT_EQ(ids, (std::vector<std::string>{"k2", "k1"}));
    // A user without conversations gets an empty list, not an error.
    EXPECT_TRUE(service->getConversationsForUser("u9").empty());
}

}  // namespace
}  // namespace tavrin
