#include "features/conversation/services/chat_service.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "database_service_fixture.h"
#include "features/notifications/services/notification_service.h"
#include "features/notifications/services/notification_test_machines.h"
#include "lan_stand_in_server.h"
#include "platform/clock.h"

namespace tavrin::conversation {
namespace {

using notifications::NotificationService;
using testing::notif_lan::ManualMainLoop;
using testing::notif_lan::SiteConnection;
using testing::notif_lan::SiteServer;

// One machine's chat and notifications, signed in as `user`.
struct ChatTestMachine {
    ChatTestMachine(DadudService& connection, IsarDatabaseService& db, std::string user)
        : me(std::move(user)),
          notif({.connection = &connection, .database = &db}),
          chat({.connection = &connection,
                .database = &db,
                .notifications = &notif,
                .currentUserId = [this]() -> std::optional<std::string> {
                    if (me.empty()) return std::nullopt;
                    return me;
                }}) {}
    std::string me;
    NotificationService notif;
    ChatService chat;
};

struct ChatTestEvents {
    explicit ChatTestEvents(ChatService& s)
        : watch(s.conversationsStream().listen([this](const auto& l) { lists.push_back(l); })) {}
    std::vector<std::vector<InternalConversation>> lists;
    Subscription watch;
};

// --- two machines on the site's real LAN server ------------------------------------------

class ChatTwoMachinesTest : public ::testing::Test {
protected:
    SiteServer site;
    SiteConnection connA{site};
    SiteConnection connB{site};
    ChatTestMachine a{connA.connection, site.db, "ua"};
    ChatTestMachine b{connB.connection, site.db, "ub"};
};

TEST_F(ChatTwoMachinesTest, APairOpeningFromBothSidesAtOnceGetsOneConversation) {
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

    b.chat.markConversationAsRead(conv.id, "ub");
    const auto stored = site.db.getConversations().at(0);
    EXPECT_EQ(stored.getUnreadCount("ub"), 0);
    EXPECT_EQ(stored.lastMessageText, "le dernier");
    EXPECT_EQ(b.chat.conversations().at(0).lastMessageText, "le dernier");

    // A's own later send counts on top of the cleared entry, from A's stale copy.
    b.chat.sendMessage(conv.id, "ua", "ub", "Bala", "bien reçu");
    a.chat.sendMessage(conv.id, "ub", "ua", "Awa", "encore");
    const auto after = site.db.getConversations().at(0);
    EXPECT_EQ(after.getUnreadCount("ub"), 1);
    EXPECT_EQ(after.getUnreadCount("ua"), 1);
    EXPECT_EQ(site.db.getChatMessagesByConversation(conv.id).size(), 6u);
}

TEST_F(ChatTwoMachinesTest, TwoMessagesOfOneMillisecondAreBothStoredAndNotified) {
    const auto conv = a.chat.getOrCreateConversation("Awa", "Bala", "ua", "ub");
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
    EXPECT_EQ(ids.size(), 3u);
    EXPECT_TRUE(m1.id.starts_with("msg_"));
    EXPECT_TRUE(ChatService::messagesFile(conv.id) == "chat_msgs_" + conv.id + ".json");

    b.notif.loadNotifications();
    const auto forB = b.notif.getNotificationsForUser("ub");
    ASSERT_EQ(forB.size(), 2u);
    EXPECT_EQ(forB.front().type, notifications::NotificationType::newMessage);
    EXPECT_EQ(forB.front().title, "Message de Awa");
    EXPECT_EQ(forB.front().targetId, conv.id);
    EXPECT_EQ(forB.front().metadata->at("senderId"), "ua");
}

// --- what the real server never answers ---------------------------------------------------

class ChatStandInTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.mergeRecords("chat_conversations", "conversations");
        server.mergeRecords("chat_msgs_", "messages");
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
        const InternalConversation notMine{.id = "conv_2_xy",
                                           .participantIds = {"ux", "uy"},
                                           .createdAt = DateTime::local(2025, 1, 1),
                                           .updatedAt = DateTime::local(2025, 1, 1)};
        server.setDocument("chat_conversations.json",
                           Json{{"conversations", Json::array({c.toJson(), notMine.toJson()})}});
        chat().loadConversations();
        loop.dispatcher->drain();
        server.clearRequests();
        events->lists.clear();
        return c;
    }
    std::vector<testing::LanStandInServer::Request> putsTo(const std::string& file) const {
        std::vector<testing::LanStandInServer::Request> out;
        for (const auto& r : server.requests("PUT"))
            if (r.path.ends_with("col:" + file)) out.push_back(r);
        return out;
    }

    ManualMainLoop loop;
    testing::LanStandInServer server;
    SiteConnection conn{server.url()};
    IsarDatabaseService db{{}};
    std::unique_ptr<ChatTestMachine> machine;
    std::unique_ptr<ChatTestEvents> events;
};

TEST_F(ChatStandInTest, LoadsKeepOnlyMyConversationsAndStartAMissingDocument) {
    seedConversation();
    ASSERT_EQ(chat().conversations().size(), 1u);
    EXPECT_EQ(chat().conversations()[0].id, "conv_1_ab");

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
    server.failGet(ChatService::messagesFile(c.id), 500, "{}");
    EXPECT_TRUE(chat().loadMessages(c.id).empty());
}

TEST_F(ChatStandInTest, ASendPutsTheMessageAloneAndOnlyItsConversation) {
    const auto c = seedConversation();
    const auto m = chat().sendMessage(c.id, "ub", "ua", "Awa", "bonjour");
    const auto messagePuts = putsTo(ChatService::messagesFile(c.id));
    ASSERT_EQ(messagePuts.size(), 1u);
    EXPECT_EQ(Json::parse(messagePuts[0].body), (Json{{"messages", Json::array({m.toJson()})}}));
    const auto convPuts = putsTo("chat_conversations.json");
    ASSERT_EQ(convPuts.size(), 1u);
    const Json body = Json::parse(convPuts[0].body);
    ASSERT_EQ(body["conversations"].size(), 1u);
    const auto written = InternalConversation::fromJson(body["conversations"][0]);
    EXPECT_EQ(written.getUnreadCount("ub"), 1);
    EXPECT_FALSE((written.unreadCounts.count("ua") == 1));  // the sender gets no entry
    EXPECT_EQ(written.lastSenderId, "ua");
    EXPECT_TRUE(body.contains("_rev"));
    loop.dispatcher->drain();
    EXPECT_EQ(events->lists.size(), 1u);
}

TEST_F(ChatStandInTest, ConflictingConversationWriteIsReapplied) {
    const auto c = seedConversation();
    server.conflictNextPuts("chat_conversations.json", 1);
    chat().sendMessage(c.id, "ub", "ua", "Awa", "bonjour");
    EXPECT_EQ(putsTo("chat_conversations.json").size(), 2u);
    const auto stored = InternalConversation::fromJson(server.document("chat_conversations.json").value()["conversations"][0]);
    EXPECT_EQ(stored.getUnreadCount("ub"), 1);
}

TEST_F(ChatStandInTest, FailedSendsRaise) {
    const auto c = seedConversation();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* message;  // nullptr: any
    };
    SiteConnection closed;
    const Case cases[] = {
        {"a write answered 500", [&] { server.failPuts(500); }, "Erreur serveur: 500"},
        {"a closed port",
         [&] {
             server.failPuts(0);
             testing::LanStandInServer gone;
             ASSERT_TRUE(closed.connection.connect(gone.url(), "poste", ""));
         },
         nullptr},
        {"not connected, no database", [&] { closed.connection.disconnect(); }, DataRepositoryCore::kNotConnected},
    };
    for (const Case& kase : cases) {
        SCOPED_TRACE(kase.name);
        kase.arrange();
        DadudService& connection = std::string(kase.name) == "a write answered 500" ? conn.connection : closed.connection;
        ChatTestMachine m{connection, db, "ua"};
        try {
            m.chat.sendMessage(c.id, "ub", "ua", "Awa", "bonjour");
            ADD_FAILURE() << "l'envoi aurait dû échouer";
        } catch (const std::exception& e) {
            if (kase.message) {
                EXPECT_STREQ(e.what(), kase.message);
            }
        }
        m.notif.loadNotifications();
        EXPECT_EQ(m.notif.getUnreadCountForUser("ub"), 0);  // no notification for a lost message
    }
}

// The message is stored before the conversation's update: that update failing
// (a read longer than the time-out) does not make the send a failure, which
// would have the user send the message twice; the update is made later, once.
TEST_F(ChatStandInTest, AFailedConversationUpdateLeavesTheMessageSentAndIsRetried) {
    const auto c = seedConversation();
    ChatService slow{{.connection = &conn.connection,
                      .database = &db,
                      .notifications = &machine->notif,
                      .currentUserId = [] { return std::optional<std::string>("ua"); },
                      .timeout = std::chrono::milliseconds(200)}};
    slow.loadConversations();
    server.delayGet("chat_conversations.json", std::chrono::milliseconds(600));
    const InternalMessage m = slow.sendMessage(c.id, "ub", "ua", "Awa", "bonjour");
    server.delayGet("chat_conversations.json", std::chrono::milliseconds(0));
    const auto stored = slow.loadMessages(c.id);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].id, m.id);
    const auto conversation = [&] {
        return InternalConversation::fromJson(server.document("chat_conversations.json").value()["conversations"][0]);
    };
    EXPECT_EQ(conversation().getUnreadCount("ub"), 0) << "not written yet";

    slow.loadConversations();  // the next refresh makes the update
    EXPECT_EQ(conversation().getUnreadCount("ub"), 1);
    EXPECT_EQ(conversation().lastMessageText, "bonjour");
    slow.loadConversations();
    EXPECT_EQ(conversation().getUnreadCount("ub"), 1) << "made once";
    EXPECT_EQ(slow.loadMessages(c.id).size(), 1u);
}

TEST_F(ChatStandInTest, SignedInUserOnlyAndNothingSentOtherwise) {
    const auto c = seedConversation();
    EXPECT_THROW(chat().sendMessage(c.id, "ub", "ub", "Bala", "usurpé"), ChatError);
    EXPECT_THROW(chat().getOrCreateConversation("Bala", "Awa", "ub", "ua"), ChatError);
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(ChatStandInTest, SendingIntoAConversationNotHeldChangesNoCounter) {
    seedConversation();
    chat().sendMessage("conv_absente", "ub", "ua", "Awa", "bonjour");
    EXPECT_EQ(putsTo(ChatService::messagesFile("conv_absente")).size(), 1u);
    EXPECT_TRUE(putsTo("chat_conversations.json").empty());
    machine->notif.loadNotifications();
    EXPECT_EQ(machine->notif.getUnreadCountForUser("ub"), 1);
}

TEST(ChatNoticeTextTest, CutsAfterEightyCharacters) {
    const std::string eighty(80, 'a');
    EXPECT_EQ(ChatService::noticeText(eighty), eighty);
    EXPECT_EQ(ChatService::noticeText(eighty + "b"), eighty + "…");
    std::string accents;
    for (int i = 0; i < 81; ++i) accents += "é";
    EXPECT_EQ(ChatService::noticeText(accents), accents.substr(0, 160) + "…");
    EXPECT_EQ(ChatService::messagesFile("conv:1/é"), "chat_msgs_conv_1___.json");
}

// --- the machine's own collections --------------------------------------------------------

class ChatLocalTest : public testing::DatabaseServiceTest {
protected:
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        machine = std::make_unique<ChatTestMachine>(offline.connection, *service, "ua");
        events = std::make_unique<ChatTestEvents>(machine->chat);
    }
    ChatService& chat() { return machine->chat; }
    ManualMainLoop loop;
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
    chat().markConversationAsRead(first.id, "ua");
    loop.dispatcher->drain();
    EXPECT_TRUE(events->lists.empty());

    machine->me = "ub";
    chat().markConversationAsRead(first.id, "ub");
    list = chat().conversations();
    EXPECT_EQ(list[1].id, first.id);  // not moved
    ASSERT_TRUE((list[1].unreadCounts.count("ub") == 1));
    EXPECT_EQ(list[1].getUnreadCount("ub"), 0);
    const auto stored = service->getConversationsForUser("ub");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].getUnreadCount("ub"), 0);
    EXPECT_EQ(stored[0].lastMessageText, "m2");
    EXPECT_EQ(machine->notif.getUnreadCountForUser("ub"), 3);
}

}  // namespace
}  // namespace tavrin::conversation
