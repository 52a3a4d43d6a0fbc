// The chat page of a client machine, over the real data repository and the
// site's real LAN server on loopback, through a proxy that loses the answers
// it is told to, with the GUI-thread guard on: every write is the server's
// operation, run off the window's thread; a message sent again after its
// answer was lost is stored once and shown once.
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "core/widgets/message_bar.h"
#include "database_service_fixture.h"
#include "features/conversation/screens/conversation_screen.h"
#include "features/conversation/services/chat_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "lan_lossy_proxy.h"
#include "lan_site_machines.h"
#include "off_gui_thread.h"
#include "platform/clock.h"
#include "platform/dispatcher.h"
#include "platform/password_hash.h"

namespace tavrin::conversation {
namespace {

using testing::LanClientMachineInTempDir;
using testing::LanLossyProxy;

// Two views of the same chat are compared throughout: `service` is the store the server works on,
// read directly to see what was applied, while `screen` shows what the client machine learned
// through proxy and server. A write can therefore be present in one and absent from the other,
// which is the state a lost answer leaves.
class ConvScreenLanTest : public testing::DatabaseServiceTest {
protected:
    // Runs once for the suite, before any server starts: the registry is process-wide, so the
    // operations stay registered for every test.
    static void SetUpTestSuite() { registerChatLanOperations(LanOperationRegistry::instance()); }
    // The order matters: both accounts are stored before the machine connects, since it signs in
    // as awa with the password hashed here. A failed ASSERT leaves SetUp early and skips the test
    // body, but TearDown still runs, where resetting a pointer that was never filled does nothing.
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        Clock::setInstance(clock);
        Dispatcher::setMain(std::make_shared<QtMainDispatcher>());
        service->addUser(users::User{.id = "u_awa", .username = "awa", .passwordHash = hashPassword("secret-1"),
                                     .firstName = "Awa", .lastName = "Koné", .isAdmin = true});
        service->addUser(users::User{.id = "u_bala", .username = "bala", .passwordHash = hashPassword("secret-2"),
                                     .firstName = "Bala", .lastName = "Ndiaye"});
        // Port 0 lets the system pick a free port, so the real number is known only after start;
        // the proxy asks for it then.
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        ASSERT_TRUE(server->start(false));
        // The machine is given the proxy's address, not the server's, so its requests pass where
        // answers can be dropped.
        proxy = std::make_unique<LanLossyProxy>(server->port());
        poste = std::make_unique<LanClientMachineInTempDir<>>(
            proxy->url(), std::pair<std::string, std::string>{"awa", "secret-1"}, testing::lanClientShortTimeouts());
        ASSERT_TRUE(poste->connected);
        users = std::make_unique<users::UserService>(users::UserService::Options{.database = &poste->db});
        testing::offGuiThread([&] { users->initialize(); });
        // The till's copy of the account names her otherwise: the server's account is what counts.
        users->setCurrentUser(users::User{.id = "u_awa", .username = "awa", .firstName = "Awa", .lastName = "(poste)",
                                          .isAdmin = true});
        chat = std::make_unique<ChatService>(ChatService::Options{
            .connection = &poste->connection,
            .database = &poste->db,
            .currentUserId = [] { return std::optional<std::string>("u_awa"); },
            .timeout = std::chrono::milliseconds(3000)});
    }
    // The page goes first because it holds plain pointers to `chat` and `users`. The wait then
    // lets work it had started finish while those services, the connection and the main dispatcher
    // still exist; after that each object goes before the one it relies on.
    void TearDown() override {
        screen.reset();
        wait();
        chat.reset();
        users.reset();
        poste.reset();
        proxy.reset();
        server.reset();
        Dispatcher::setMain(nullptr);
        Clock::setInstance(nullptr);
        DatabaseServiceTest::TearDown();
    }
    // One round is not enough: a result handled on the window's thread may start another load, as
    // when a write is followed by a reload. Each round finishes the workers, then delivers what
    // they posted; a chain longer than four steps would need more rounds.
    static void wait() {
        for (int i = 0; i < 4; ++i) {
            ventes::LatestLoad::waitForTests();
            QCoreApplication::processEvents();
        }
    }
    void open() {
        screen = std::make_unique<ConversationScreen>(ConversationScreenServices{.chat = chat.get(), .users = users.get()});
        screen->resize(1280, 800);
        screen->show();
        wait();
    }
    // Goes through the key press a user would make, as the page's own send method is private. The
    // text replaces whatever the input held, so a second call after a failure plays the user
    // correcting the message.
    void send(const QString& text) {
        screen->input()->setPlainText(text);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QApplication::sendEvent(screen->input(), &enter);
        wait();
    }
    // Time moves only here, by exactly one refresh interval, so a test decides when the page polls
    // the server.
    void tick() {
        clock->advance(ConversationScreen::kRefreshInterval);
        wait();
    }
    // Reads the first conversation only, which suffices as each test creates a single one; with
    // none it gives an empty list.
    std::vector<InternalMessage> stored() {
        const auto all = service->getConversations();
        return all.empty() ? std::vector<InternalMessage>{} : service->getChatMessagesByConversation(all[0].id);
    }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(DateTime::local(2025, 5, 6, 10, 0));
    std::unique_ptr<EmbeddedCouchServer> server;
    std::unique_ptr<LanLossyProxy> proxy;
    std::unique_ptr<LanClientMachineInTempDir<>> poste;
    std::unique_ptr<users::UserService> users;
    std::unique_ptr<ChatService> chat;
    std::unique_ptr<ConversationScreen> screen;
};

TEST_F(ConvScreenLanTest, AMessageSentAgainAfterALostAnswerIsStoredOnceAndShownOnce) {
    open();
    // A new conversation, opened through the picker.
    screen->openNewConversation();
    ASSERT_NE(screen->picker(), nullptr);
    const auto offered = screen->picker()->shownUsers();
    // Found by id, so the test does not depend on the picker's order. The ASSERT below guards the
    // subtraction: without a match it would give a row past the end.
    const auto bala = std::find_if(offered.begin(), offered.end(), [](const users::User& u) { return u.id == "u_bala"; });
    ASSERT_NE(bala, offered.end());
    screen->picker()->choose(int(bala - offered.begin()));
    wait();
    ASSERT_TRUE(screen->selectedConversation());
    ASSERT_EQ(service->getConversations().size(), 1u);
    const InternalConversation conv = service->getConversations()[0];
    EXPECT_EQ(screen->selectedConversation()->id, conv.id);
    // "Awa (poste)" here would mean the name came from the till's copy of the account.
    EXPECT_EQ(conv.participantNames.at("u_awa"), "Awa Koné");
    EXPECT_EQ(conv.participantNames.at("u_bala"), "Bala Ndiaye");

    proxy->loseAnswers({1, 2, 3}, "_operation");
    send("Bonjour Bala");
    // Only a minimum is checked, since how often one press tries the server is not this test's
    // concern.
    EXPECT_GE(proxy->lostSoFar(), 1);
    EXPECT_EQ(MessageBar::of(screen.get())->text(), "Erreur lors de l'envoi");
    ASSERT_EQ(stored().size(), 1u) << "the server applied it";
    EXPECT_TRUE(screen->displayedMessages().empty());
    EXPECT_EQ(screen->input()->toPlainText(), "Bonjour Bala") << "the text stays for another try";

    // Corrected, then sent again: the message first sent, shown once, and
    // the correction back in the input with the reason it was not sent.
    proxy->loseAnswers({});
    // The page kept the conversation and message id of the failed send, so this press repeats that
    // id with another text. The server already holds the id and keeps "Bonjour Bala".
    send("Bonjour Bala !");
    ASSERT_EQ(stored().size(), 1u);
    const InternalMessage m = stored()[0];
    EXPECT_EQ(m.text, "Bonjour Bala") << "applied once, as first sent";
    EXPECT_EQ(MessageBar::of(screen.get())->text(),
              QString("Erreur: ") + QString::fromUtf8(LanOperationAppliedOtherwise::kReason));
    EXPECT_EQ(screen->input()->toPlainText(), "Bonjour Bala !");
    screen->input()->clear();
    EXPECT_EQ(m.senderId, "u_awa");
    EXPECT_EQ(m.senderName, "Awa Koné");
    // The repeated send must not raise the count either: 2 here would mean the operation ran
    // twice.
    EXPECT_EQ(service->getConversations()[0].getUnreadCount("u_bala"), 1) << "counted once";
    ASSERT_EQ(screen->displayedMessages().size(), 1u);
    EXPECT_EQ(screen->displayedMessages()[0].id, m.id);
    // A refresh brings the same message from the server again; it must not be added beside the one
    // already shown.
    tick();
    EXPECT_EQ(screen->displayedMessages().size(), 1u);

    // The next message is a new action.
    send("Tu as reçu le bon ?");
    EXPECT_EQ(stored().size(), 2u);
    EXPECT_EQ(screen->displayedMessages().size(), 2u);
    EXPECT_EQ(service->getConversations()[0].getUnreadCount("u_bala"), 2);
}

// Bala's messages counted on the server after the page's load: opening the
// conversation clears Awa's count on the stored conversation, which keeps
// Bala's last message.
TEST_F(ConvScreenLanTest, OpeningAConversationMarksItReadOnTheServer) {
    // Stored before the page opens, so its first load finds it, with no unread count yet.
    InternalConversation conv{.id = "conv_1",
                              .participantIds = {"u_bala", "u_awa"},
                              .participantNames = {{"u_bala", "Bala Ndiaye"}, {"u_awa", "Awa Koné"}},
                              .createdAt = DateTime::local(2025, 5, 1),
                              .updatedAt = DateTime::local(2025, 5, 1)};
    service->addConversation(conv);
    open();
    ASSERT_EQ(screen->displayedConversations().size(), 1u);
    // Plays Bala's machine by writing straight to the server's store, so the page learns of it
    // only by a refresh. The message and the conversation's count are separate writes. The id is
    // built from the text, so each call needs a different one.
    const auto bump = [&](const std::string& text) {
        auto c = service->getConversations()[0];
        CountsByUser counts = c.unreadCounts;
        counts["u_awa"] = counts["u_awa"] + 1;
        service->addChatMessage({.id = "msg_" + text, .conversationId = c.id, .senderId = "u_bala",
                                 .senderName = "Bala Ndiaye", .text = text, .sentAt = DateTime::now()});
        service->updateConversation(c.copyWith(std::move(counts), {.lastMessageText = text}));
    };
    bump("un");
    tick();
    ASSERT_EQ(screen->displayedConversations()[0].getUnreadCount("u_awa"), 1);
    // No tick follows, so the page still holds a count of 1 and "un" while the server has 2 and
    // "deux".
    bump("deux");
    screen->selectConversation(screen->displayedConversations()[0]);
    wait();
    EXPECT_EQ(screen->displayedMessages().size(), 2u);
    const auto after = service->getConversations()[0];
    EXPECT_EQ(after.getUnreadCount("u_awa"), 0);
    // The page's outdated copy written back whole would have restored "un"; only the count may
    // change.
    EXPECT_EQ(after.lastMessageText, "deux");
}

}  // namespace
}  // namespace tavrin::conversation
