#include "features/conversation/services/chat_service.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <thread>

#include "core/services/lan_operations.h"
#include "database_service_fixture.h"
#include "features/notifications/services/notification_service.h"
#include "features/notifications/services/notification_test_machines.h"
#include "lan_stand_in_server.h"
#include "features/users/models/user.h"
#include "platform/clock.h"

namespace tavrin::conversation {
namespace {

using notifications::NotificationService;
using testing::notif_lan::ManualMainLoop;
using testing::notif_lan::SiteConnection;
using testing::notif_lan::SiteServer;

// One machine's chat and notifications, signed in as `user`.
struct ChatTestMachine {
    // The members are built in declaration order, so notif exists before chat receives its
    // address. The lambda keeps this, so a machine must stay where it was built and not be copied
    // or moved.
    ChatTestMachine(DadudService& connection, IsarDatabaseService& db, std::string user)
        : me(std::move(user)),
          notif({.connection = &connection, .database = &db}),
          chat({.connection = &connection,
                .database = &db,
                .notifications = &notif,
                .currentUserId = [this]() -> std::optional<std::string> {
                    // An empty id stands for nobody signed in. The lambda reads me at each call,
                    // so a test changes the user by assigning me, without rebuilding the chat.
                    if (me.empty()) return std::nullopt;
                    return me;
                }}) {}
    std::string me;
    NotificationService notif;
    ChatService chat;
};

// lists is declared before watch, so it exists before the first event can arrive and is destroyed
// only after the subscription has ended.
struct ChatTestEvents {
    explicit ChatTestEvents(ChatService& s)
        : watch(s.conversationsStream().listen([this](const auto& l) { lists.push_back(l); })) {}
    std::vector<std::vector<InternalConversation>> lists;
    Subscription watch;
};

// --- two machines on the site's real LAN server ------------------------------------------

class ChatTwoMachinesTest : public ::testing::Test {
protected:
    // The registry is process-wide and the server finds chat writes in it by name, so one
    // registration before the first test serves the whole suite.
    static void SetUpTestSuite() { registerChatLanOperations(LanOperationRegistry::instance()); }
    // The last name matters: a message sent under the name "Awa" must be announced as "Awa Diop",
    // which proves the name came from this record. uc0 to uc2 play one role, one for each round of
    // the pair test.
    void SetUp() override {
        // The names the server records, whatever a machine sends.
        for (const auto& [id, name] : std::map<std::string, std::string>{
                 {"ua", "Awa"}, {"ub", "Bala"}, {"uc0", "Cheikh"}, {"uc1", "Cheikh"}, {"uc2", "Cheikh"}})
            site.db.addUser(users::User{.id = id, .username = id, .firstName = name, .lastName = "Diop"});
    }
    // site comes first because both connections are built from it, and it is then destroyed after
    // them. Both machines are also handed site.db, yet their chats go through the server as long
    // as they are connected; the tests read site.db directly to see what was stored.
    SiteServer site;
    SiteConnection connA{site};
    SiteConnection connB{site};
    ChatTestMachine a{connA.connection, site.db, "ua"};
    ChatTestMachine b{connB.connection, site.db, "ub"};
};

TEST_F(ChatTwoMachinesTest, APairOpeningFromBothSidesAtOnceGetsOneConversation) {
    // Each round uses a new partner, so the pair has no conversation yet and both threads compete
    // to make it. Either may win; only the equal ids matter.
    for (int round = 0; round < 3; ++round) {
        const std::string other = "uc" + std::to_string(round);
        ChatTestMachine c{connB.connection, site.db, other};
        InternalConversation fromA, fromC;
        std::thread ta([&] { fromA = a.chat.getOrCreateConversation("Awa", "Cheikh", "ua", other); });
        std::thread tc([&] { fromC = c.chat.getOrCreateConversation("Cheikh", "Awa", other, "ua"); });
        ta.join();
        tc.join();
        EXPECT_EQ(fromA.id, fromC.id);
    }
    // Three pairs must leave exactly three conversations; a duplicate in a single round would
    // already make four. The pair opened below is a fourth, so this count has to come first.
    EXPECT_EQ(site.db.getConversations().size(), 3u);
    // Asked again, from either side, it is the same one.
    const auto again = b.chat.getOrCreateConversation("Bala", "Awa", "ub", "ua");
    EXPECT_EQ(a.chat.getOrCreateConversation("Awa", "Bala", "ua", "ub").id, again.id);
}

TEST_F(ChatTwoMachinesTest, AStaleMarkReadKeepsTheOtherMachinesNewMessage) {
    const auto conv = a.chat.getOrCreateConversation("Awa", "Bala", "ua", "ub");
    for (int i = 0; i < 3; ++i) a.chat.sendMessage(conv.id, "ub", "ua", "Awa", "message " + std::to_string(i));
    b.chat.loadConversations();
    ASSERT_EQ(b.chat.conversations().at(0).getUnreadCount("ub"), 3);
    // Written after B's load: B's copy is stale.
    a.chat.sendMessage(conv.id, "ub", "ua", "Awa", "le dernier");

    // B still holds 3 unread and "message 2" as the last text, while the store holds 4 and "le
    // dernier". Writing B's copy back would lose that text, so the operation must change only the
    // count on the stored conversation.
    b.chat.markConversationAsRead(conv.id, "ub");
    const auto stored = site.db.getConversations().at(0);
    EXPECT_EQ(stored.getUnreadCount("ub"), 0);
    EXPECT_EQ(stored.lastMessageText, "le dernier");
    // B did not load again: marking as read also refreshed its list from the stored conversation.
    EXPECT_EQ(b.chat.conversations().at(0).lastMessageText, "le dernier");

    // A's own later send counts on top of the cleared entry, from A's stale copy.
    b.chat.sendMessage(conv.id, "ua", "ub", "Bala", "bien reçu");
    a.chat.sendMessage(conv.id, "ub", "ua", "Awa", "encore");
    const auto after = site.db.getConversations().at(0);
    // The count for ub was 4, was cleared to 0, and "encore" makes it 1. Adding to A's older copy
    // would have given 5.
    EXPECT_EQ(after.getUnreadCount("ub"), 1);
    // A sent "encore" after receiving "bien reçu" and ua still has 1 unread: sending does not mark
    // the sender's side as read.
    EXPECT_EQ(after.getUnreadCount("ua"), 1);
    EXPECT_EQ(site.db.getChatMessagesByConversation(conv.id).size(), 6u);
}

// The stored conversation decides: who may write in it and who is counted.
TEST_F(ChatTwoMachinesTest, ASendOutsideAStoredConversationOfTheSenderIsRefused) {
    const auto conv = a.chat.getOrCreateConversation("Awa", "Bala", "ua", "ub");
    ChatTestMachine intrus{connB.connection, site.db, "uc0"};
    struct Case {
        const char* name;
        std::function<void()> send;
        const char* message;
    };
    const Case cases[] = {
        {"not a participant", [&] { intrus.chat.sendMessage(conv.id, "ub", "uc0", "Cheikh", "coucou"); },
         "Vous ne participez pas à cette conversation"},
        {"not stored", [&] { a.chat.sendMessage("conv_absente", "ub", "ua", "Awa", "bonjour"); },
         "Conversation introuvable"},
    };
    for (const Case& kase : cases) {
        SCOPED_TRACE(kase.name);
        // The exception is caught by hand because its text is checked too. An exception that is
        // not a ChatError escapes this catch and fails the test.
        try {
            kase.send();
            ADD_FAILURE() << "refus attendu";
        } catch (const ChatError& e) {
            EXPECT_STREQ(e.what(), kase.message);
        }
    }
    // A refusal must leave no partial write: no message, and no unread entry at all, not even one
    // at 0.
    EXPECT_TRUE(site.db.getChatMessagesByConversation(conv.id).empty());
    EXPECT_TRUE(site.db.getConversations().at(0).unreadCounts.empty());

    // The recipient is the stored conversation's other participant, whatever the caller says.
    a.chat.sendMessage(conv.id, "uc0", "ua", "Awa", "bonjour");
    EXPECT_EQ(site.db.getConversations().at(0).getUnreadCount("ub"), 1);
    EXPECT_EQ(site.db.getConversations().at(0).getUnreadCount("uc0"), 0);
}

TEST_F(ChatTwoMachinesTest, TwoMessagesOfOneMillisecondAreBothStoredAndNotified) {
    const auto conv = a.chat.getOrCreateConversation("Awa", "Bala", "ua", "ub");
    // With the clock frozen, every send sees the same instant, so ids made from the time alone
    // would collide. The clock is shared by the whole process, hence the reset once the sends are
    // done.
    Clock::setInstance(std::make_shared<ManualClock>(DateTime::utc(2025, 3, 4, 8, 0)));
    std::thread ta([&] { a.chat.sendMessage(conv.id, "ub", "ua", "Awa", "un"); });
    std::thread tb([&] { b.chat.sendMessage(conv.id, "ua", "ub", "Bala", "deux"); });
    ta.join();
    tb.join();
    const auto m1 = a.chat.sendMessage(conv.id, "ub", "ua", "Awa", "trois");
    Clock::setInstance(nullptr);
    const auto messages = b.chat.loadMessages(conv.id);
    ASSERT_EQ(messages.size(), 3u);
    std::set<std::string> ids;
    for (const auto& m : messages) ids.insert(m.id);
    // A set drops duplicates, so three entries mean three distinct ids.
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_TRUE(m1.id.starts_with("msg_"));
    EXPECT_TRUE(ChatService::messagesFile(conv.id) == "chat_msgs_" + conv.id + ".json");

    b.notif.loadNotifications();
    const auto forB = b.notif.getNotificationsForUser("ub");
    // "un" and "trois" went to ub, while "deux" went to ua, so ub gets two of the three
    // notifications.
    ASSERT_EQ(forB.size(), 2u);
    EXPECT_EQ(forB.front().type, notifications::NotificationType::newMessage);
    EXPECT_EQ(forB.front().title, "Message de Awa Diop");
    EXPECT_EQ(forB.front().targetId, conv.id);
    EXPECT_EQ(forB.front().metadata->at("senderId"), "ua");
}

// --- what the real server never answers ---------------------------------------------------

class ChatStandInTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.mergeRecords("chat_conversations", "conversations");
        server.mergeRecords("chat_msgs_", "messages");
        // The recorder subscribes to this chat's stream, so the machine has to be made first.
        machine = std::make_unique<ChatTestMachine>(conn.connection, db, "ua");
        events = std::make_unique<ChatTestEvents>(machine->chat);
    }
    ChatService& chat() { return machine->chat; }
    // A conversation of ua and ub on the stand-in, loaded.
    InternalConversation seedConversation() {
        const InternalConversation c{.id = "conv_1_ab",
                                     .participantIds = {"ua", "ub"},
                                     .participantNames = {{"ua", "Awa"}, {"ub", "Bala"}},
                                     .createdAt = DateTime::local(2025, 1, 1),
                                     .updatedAt = DateTime::local(2025, 1, 1)};
        // The signed-in ua takes no part in this one, so a load that does not filter would show
        // two conversations.
        const InternalConversation notMine{.id = "conv_2_xy",
                                           .participantIds = {"ux", "uy"},
                                           .createdAt = DateTime::local(2025, 1, 1),
                                           .updatedAt = DateTime::local(2025, 1, 1)};
        server.setDocument("chat_conversations.json",
                           Json{{"conversations", Json::array({c.toJson(), notMine.toJson()})}});
        // The load queues its stream event for the main loop. Draining before the clear keeps that
        // event out of the lists, and clearing the requests lets each test count only its own.
        chat().loadConversations();
        loop.dispatcher->drain();
        server.clearRequests();
        events->lists.clear();
        return c;
    }
    std::vector<testing::LanStandInServer::Request> putsTo(const std::string& file) const {
        std::vector<testing::LanStandInServer::Request> out;
        // Only the end of the path is compared, so whatever precedes the collection name does not
        // matter.
        for (const auto& r : server.requests("PUT"))
            if (r.path.ends_with("col:" + file)) out.push_back(r);
        return out;
    }

    ManualMainLoop loop;
    testing::LanStandInServer server;
    SiteConnection conn{server.url()};
    // This database is never opened, so a machine without a connection has no store left to fall
    // back on.
    IsarDatabaseService db{{}};
    std::unique_ptr<ChatTestMachine> machine;
    std::unique_ptr<ChatTestEvents> events;
};

TEST_F(ChatStandInTest, LoadsKeepOnlyMyConversationsAndStartAMissingDocument) {
    seedConversation();
    ASSERT_EQ(chat().conversations().size(), 1u);
    EXPECT_EQ(chat().conversations()[0].id, "conv_1_ab");

    // A 404 means the document does not exist yet, not that the read failed: the list becomes
    // empty, that is published once, and an empty document is written.
    server.failGet("chat_conversations.json", 404, R"({"error":"not_found"})");
    chat().loadConversations();
    loop.dispatcher->drain();
    EXPECT_TRUE(chat().conversations().empty());
    ASSERT_EQ(putsTo("chat_conversations.json").size(), 1u);
    EXPECT_EQ(Json::parse(putsTo("chat_conversations.json")[0].body), (Json{{"conversations", Json::array()}}));
    ASSERT_EQ(events->lists.size(), 1u);
    EXPECT_TRUE(events->lists[0].empty());

    // Nobody signed in: nothing at all.
    machine->me.clear();
    server.clearRequests();
    chat().loadConversations();
    loop.dispatcher->drain();
    EXPECT_TRUE(server.requests().empty());
    // Still the single event from the load above: without a user, the load neither asks the server
    // nor publishes.
    EXPECT_EQ(events->lists.size(), 1u);
}

TEST_F(ChatStandInTest, AMessageReadThatFailsGivesNoMessages) {
    const auto c = seedConversation();
    server.setDocument(ChatService::messagesFile(c.id),
                       Json{{"messages", Json::array({InternalMessage{.id = "msg_1", .conversationId = c.id,
                                                                       .senderId = "ub", .text = "x",
                                                                       .sentAt = DateTime::local(2025, 1, 2)}
                                                          .toJson()})}});
    EXPECT_EQ(chat().loadMessages(c.id).size(), 1u);
    // The message is still stored and was read just before, so the empty result comes from the
    // failed request alone.
    server.failGet(ChatService::messagesFile(c.id), 500, "{}");
    EXPECT_TRUE(chat().loadMessages(c.id).empty());
}

TEST_F(ChatStandInTest, FailedSendsRaise) {
    const auto c = seedConversation();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* message;  // nullptr: any
    };
    // Both cases share this connection and depend on their order: the first connects it, the
    // second disconnects it.
    SiteConnection closed;
    const Case cases[] = {
        {"a closed port",
         [&] {
             // The server lives only inside this lambda, so its port is closed by the time of the
             // send while the connection still counts as held.
             testing::LanStandInServer gone;
             ASSERT_TRUE(closed.connection.connect(gone.url(), "poste", ""));
         },
         nullptr},
        {"not connected, no database", [&] { closed.connection.disconnect(); }, DataRepositoryCore::kNotConnected},
    };
    for (const Case& kase : cases) {
        SCOPED_TRACE(kase.name);
        kase.arrange();
        ChatTestMachine m{closed.connection, db, "ua"};
        try {
            m.chat.sendMessage(c.id, "ub", "ua", "Awa", "bonjour");
            ADD_FAILURE() << "l'envoi aurait dû échouer";
        } catch (const std::exception& e) {
            if (kase.message) {
                EXPECT_STREQ(e.what(), kase.message);
            }
        }
    }
}

TEST_F(ChatStandInTest, SignedInUserOnlyAndNothingSentOtherwise) {
    const auto c = seedConversation();
    EXPECT_THROW(chat().sendMessage(c.id, "ub", "ub", "Bala", "usurpé"), ChatError);
    EXPECT_THROW(chat().getOrCreateConversation("Bala", "Awa", "ub", "ua"), ChatError);
    // Both calls name ub while ua is signed in. They are refused before any request leaves the
    // machine.
    EXPECT_TRUE(server.requests().empty());
}

TEST(ChatNoticeTextTest, CutsAfterEightyCharacters) {
    const std::string eighty(80, 'a');
    EXPECT_EQ(ChatService::noticeText(eighty), eighty);
    EXPECT_EQ(ChatService::noticeText(eighty + "b"), eighty + "…");
    // Each "é" takes two bytes in UTF-8, so 80 characters are 160 bytes. A cut counted in bytes
    // would keep only 40 of them.
    std::string accents;
    for (int i = 0; i < 81; ++i) accents += "é";
    EXPECT_EQ(ChatService::noticeText(accents), accents.substr(0, 160) + "…");
    // The replacement works byte by byte: ":" gives one underscore, "/" gives one and "é" gives
    // two, hence the three after the 1.
    EXPECT_EQ(ChatService::messagesFile("conv:1/é"), "chat_msgs_conv_1___.json");
}

// --- the machine's own collections --------------------------------------------------------

class ChatLocalTest : public testing::DatabaseServiceTest {
protected:
    void SetUp() override {
        // The base class provides the open database in service, so it must run before the machine
        // is built on it.
        DatabaseServiceTest::SetUp();
        machine = std::make_unique<ChatTestMachine>(offline.connection, *service, "ua");
        events = std::make_unique<ChatTestEvents>(machine->chat);
    }
    ChatService& chat() { return machine->chat; }
    ManualMainLoop loop;
    // Never connected, which together with the open database makes the chat use the local
    // collections.
    SiteConnection offline;
    std::unique_ptr<ChatTestMachine> machine;
    std::unique_ptr<ChatTestEvents> events;
};

TEST_F(ChatLocalTest, CountsAndReadsOnTheOpenDatabase) {
    service->addConversation({.id = "conv_autres",
                              .participantIds = {"ux", "uy"},
                              .createdAt = DateTime::local(2025, 1, 1),
                              .updatedAt = DateTime::local(2025, 1, 1)});
    const auto first = chat().getOrCreateConversation("Awa", "Bala", "ua", "ub");
    const auto second = chat().getOrCreateConversation("Awa", "Codou", "ua", "uc");
    // All three messages go to ub before the one in the second conversation, so the second must be
    // listed first and ub must have 3 unread.
    for (int i = 0; i < 3; ++i) chat().sendMessage(first.id, "ub", "ua", "Awa", "m" + std::to_string(i));
    chat().sendMessage(second.id, "uc", "ua", "Awa", "plus tard");
    chat().loadConversations();
    auto list = chat().conversations();
    ASSERT_EQ(list.size(), 2u);  // not the others' conversation
    EXPECT_EQ(list[0].id, second.id);
    EXPECT_EQ(list[1].getUnreadCount("ub"), 3);
    EXPECT_EQ(chat().loadMessages(first.id).size(), 3u);
    EXPECT_EQ(chat().loadMessages(first.id).front().text, "m0");

    // A reader with nothing unread writes and emits nothing.
    loop.dispatcher->drain();
    events->lists.clear();
    // ua only sent messages here, so its count is already 0. Earlier events were drained and
    // cleared, so any list recorded now would come from this call.
    chat().markConversationAsRead(first.id, "ua");
    loop.dispatcher->drain();
    EXPECT_TRUE(events->lists.empty());

    // Only the user changes; the chat keeps the list loaded for ua, which is why the first
    // conversation is still looked up at index 1.
    machine->me = "ub";
    chat().markConversationAsRead(first.id, "ub");
    list = chat().conversations();
    EXPECT_EQ(list[1].id, first.id);  // not moved
    // The entry stays in the map with the value 0 instead of being removed. getUnreadCount alone
    // could not show this, since it also gives 0 for an id without an entry.
    ASSERT_TRUE((list[1].unreadCounts.count("ub") == 1));
    EXPECT_EQ(list[1].getUnreadCount("ub"), 0);
    const auto stored = service->getConversationsForUser("ub");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].getUnreadCount("ub"), 0);
    EXPECT_EQ(stored[0].lastMessageText, "m2");
    // Reading the conversation leaves the notifications alone: the three raised by m0 to m2 are
    // still unread for ub.
    EXPECT_EQ(machine->notif.getUnreadCountForUser("ub"), 3);
}

}  // namespace
}  // namespace tavrin::conversation
