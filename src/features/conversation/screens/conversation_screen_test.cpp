#include "features/conversation/screens/conversation_screen.h"

#include <algorithm>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include "closed_mid_work_table.h"
#include "core/services/app_terminology_service.h"
#include "core/widgets/page_stack.h"
#include "core/theme/app_theme.h"
#include "features/notifications/widgets/notification_bell.h"
#include "features/notifications/widgets/notification_center.h"
#include "features/notifications/widgets/notification_palette.h"
#include "core/widgets/message_bar.h"
#include "database_service_fixture.h"
#include "features/conversation/services/chat_service.h"
#include "features/notifications/services/notification_service.h"
#include "features/notifications/services/notification_test_machines.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/clock.h"

namespace tavrin::conversation {
namespace {

using testing::notif_lan::SiteConnection;

void convScreenWait() {
    for (int i = 0; i < 4; ++i) {
        ventes::LatestLoad::waitForTests();
        QCoreApplication::processEvents();
    }
}

void convScreenType(QWidget* w, const QString& text) {
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
    }
}

void convScreenKey(QWidget* w, Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods, key == Qt::Key_Return ? QStringLiteral("\r") : QString());
    QApplication::sendEvent(w, &press);
}

users::User convScreenUser(const std::string& id, const std::string& first, const std::string& last,
                           bool active = true) {
    return users::User{.id = id, .username = first + "." + last, .firstName = first, .lastName = last, .isActive = active,
                       .createdAt = DateTime::local(2025, 1, 1)};
}

// The page over the machine's own database, signed in as Awa Diop, with a
// second chat service for Bala on the same file.
class ConvScreenTest : public testing::DatabaseServiceTest {
protected:
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        Clock::setInstance(clock);
        Dispatcher::setMain(std::make_shared<QtMainDispatcher>());
        users = std::make_unique<users::UserService>(users::UserService::Options{.database = service.get()});
        for (const auto& u : {awa, bala, convScreenUser("uc", "codou", "sarr"), convScreenUser("ud", "Dame", "Fall", false)})
            service->addUser(u);
        users->initialize();
        users->setCurrentUser(awa);
        notif = std::make_unique<notifications::NotificationService>(
            notifications::NotificationService::Options{.connection = &offline.connection, .database = service.get()});
        chat = std::make_unique<ChatService>(ChatService::Options{
            .connection = &offline.connection,
            .database = service.get(),
            .notifications = notif.get(),
            .currentUserId = [this]() -> std::optional<std::string> {
                if (!users->currentUser()) return std::nullopt;
                return users->currentUser()->id;
            }});
        balaChat = std::make_unique<ChatService>(ChatService::Options{
            .connection = &offline.connection,
            .database = service.get(),
            .notifications = notif.get(),
            .currentUserId = [] { return std::optional<std::string>("ub"); }});
    }
    void TearDown() override {
        screen.reset();
        convScreenWait();
        balaChat.reset();
        chat.reset();
        users.reset();
        Dispatcher::setMain(nullptr);
        Clock::setInstance(nullptr);
        DatabaseServiceTest::TearDown();
    }
    ConversationScreen& open() {
        screen = std::make_unique<ConversationScreen>(
            ConversationScreenServices{.chat = chat.get(), .users = users.get()});
        screen->resize(1280, 800);
        screen->show();
        convScreenWait();
        return *screen;
    }
    InternalConversation withBala() { return balaChat->getOrCreateConversation("Bala Ndiaye", "Awa Diop", "ub", "ua"); }
    void tick() {
        clock->advance(ConversationScreen::kRefreshInterval);
        convScreenWait();
    }
    template <class W>
    W* find(const char* name) {
        return screen->findChild<W*>(name);
    }
    int messageStackPage() { return find<QListView>("messageList")->parentWidget()->property("currentIndex").toInt(); }
    QStackedWidget* messageStack() { return qobject_cast<QStackedWidget*>(find<QListView>("messageList")->parentWidget()); }

    users::User awa = convScreenUser("ua", "Awa", "Diop");
    users::User bala = convScreenUser("ub", "Bala", "Ndiaye");
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(DateTime::local(2025, 5, 6, 10, 0));
    SiteConnection offline;
    std::unique_ptr<users::UserService> users;
    std::unique_ptr<notifications::NotificationService> notif;
    std::unique_ptr<ChatService> chat;
    std::unique_ptr<ChatService> balaChat;
    std::unique_ptr<ConversationScreen> screen;
};

// The page deleted as it loads, as a conversation's messages load, as a
// message is sent and as the refresh ticks: the message is stored once.
TEST_F(ConvScreenTest, ThePageClosedAsItsWorkStarts) {
    const auto conv = withBala();
    balaChat->sendMessage(conv.id, "ua", "ub", "Bala Ndiaye", "salut");
    PageStack pile(new QWidget);
    pile.resize(1280, 800);
    pile.show();
    const auto make = [this] {
        return static_cast<QWidget*>(new ConversationScreen(ConversationScreenServices{.chat = chat.get(), .users = users.get()}));
    };
    const auto choisir = [](QWidget* w) {
        auto* s = static_cast<ConversationScreen*>(w);
        ASSERT_FALSE(s->displayedConversations().empty());
        s->selectConversation(s->displayedConversations()[0]);
    };
    tavrin::testing::closedMidWorkRunTable(
        pile,
        {{"conversations load", make},
         {"a conversation's messages load", make, choisir, true},
         {"a message sent", make,
          [&](QWidget* w) {
              choisir(w);
              convScreenWait();
              auto* s = static_cast<ConversationScreen*>(w);
              convScreenType(s->input(), "Bonjour");
              convScreenKey(s->input(), Qt::Key_Return);
          },
          true},
         {"conversations with refresh ticks", make,
          [this](QWidget*) {
              for (int i = 0; i < 3; ++i) {
                  clock->advance(ConversationScreen::kRefreshInterval);
                  QCoreApplication::processEvents();
              }
          },
          true}},
        [] { convScreenWait(); });
    const auto stored = service->getChatMessagesByConversation(conv.id);
    EXPECT_EQ(std::count_if(stored.begin(), stored.end(), [](const auto& m) { return m.text == "Bonjour"; }), 1);
}

TEST_F(ConvScreenTest, EnterSendsShiftEnterBreaksTheLineAndBlanksStayUnsent) {
    const auto conv = withBala();
    open();
    ASSERT_EQ(screen->displayedConversations().size(), 1u);
    screen->selectConversation(screen->displayedConversations()[0]);
    convScreenWait();
    QPlainTextEdit* input = screen->input();

    convScreenType(input, "   ");
    convScreenKey(input, Qt::Key_Return);
    convScreenWait();
    EXPECT_TRUE(service->getChatMessagesByConversation(conv.id).empty());
    EXPECT_EQ(input->toPlainText(), "   ");

    input->clear();
    convScreenType(input, QString::fromUtf8("Ça va"));
    convScreenKey(input, Qt::Key_Return, Qt::ShiftModifier);
    convScreenType(input, QString::fromUtf8("à demain"));
    EXPECT_EQ(input->toPlainText(), QString::fromUtf8("Ça va\nà demain"));
    convScreenKey(input, Qt::Key_Return);
    convScreenWait();
    EXPECT_TRUE(input->toPlainText().isEmpty());
    const auto stored = service->getChatMessagesByConversation(conv.id);
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].text, "Ça va\nà demain");
    EXPECT_EQ(stored[0].senderName, "Awa Diop");
    ASSERT_EQ(screen->displayedMessages().size(), 1u);
    EXPECT_EQ(screen->displayedMessages()[0].id, stored[0].id);  // the temporary one replaced
    EXPECT_EQ(messageStack()->currentIndex(), 2);
}

TEST_F(ConvScreenTest, ABadgeStaysUntilTheConversationIsSelectedAgain) {
    const auto conv = withBala();
    open();
    screen->selectConversation(screen->displayedConversations()[0]);
    convScreenWait();
    balaChat->loadConversations();
    balaChat->sendMessage(conv.id, "ua", "ub", "Bala Ndiaye", "un");
    balaChat->sendMessage(conv.id, "ua", "ub", "Bala Ndiaye", "deux");
    tick();
    ASSERT_EQ(screen->displayedConversations().size(), 1u);
    EXPECT_EQ(screen->displayedConversations()[0].getUnreadCount("ua"), 2);
    EXPECT_EQ(screen->displayedMessages().size(), 2u);  // the silent reload shows them
    tick();
    EXPECT_EQ(screen->displayedConversations()[0].getUnreadCount("ua"), 2);

    const QRect entry = screen->conversationList()->visualRect(screen->conversationList()->model()->index(0, 0));
    QTest::mouseClick(screen->conversationList()->viewport(), Qt::LeftButton, {}, entry.center());
    convScreenWait();
    EXPECT_EQ(screen->displayedConversations()[0].getUnreadCount("ua"), 0);
    EXPECT_EQ(service->getConversations()[0].getUnreadCount("ua"), 0);
}

// The refresh ticking while a selected conversation's messages load does not
// take the load's place: the conversation is still marked read.
TEST_F(ConvScreenTest, AConversationSelectedAsTheRefreshTicksIsMarkedRead) {
    const auto conv = withBala();
    balaChat->loadConversations();
    balaChat->sendMessage(conv.id, "ua", "ub", "Bala Ndiaye", "un");
    open();
    ASSERT_EQ(screen->displayedConversations().size(), 1u);
    ASSERT_EQ(screen->displayedConversations()[0].getUnreadCount("ua"), 1);
    screen->selectConversation(screen->displayedConversations()[0]);
    clock->advance(ConversationScreen::kRefreshInterval);  // in the same turn: before the load is back
    convScreenWait();
    tick();
    EXPECT_EQ(service->getConversations()[0].getUnreadCount("ua"), 0);
    EXPECT_EQ(screen->displayedConversations()[0].getUnreadCount("ua"), 0);
    EXPECT_EQ(screen->displayedMessages().size(), 1u);
}

TEST_F(ConvScreenTest, FailedReadsKeepSilentlyAndAFailedSendIsWithdrawnWithItsTextKept) {
    const auto conv = withBala();
    balaChat->loadConversations();
    balaChat->sendMessage(conv.id, "ua", "ub", "Bala Ndiaye", "salut");
    open();
    screen->selectConversation(screen->displayedConversations()[0]);
    convScreenWait();
    ASSERT_EQ(screen->displayedMessages().size(), 1u);

    // The database goes away: every read fails, and so does a send.
    becomeClient();
    chat->conversationsStream().publish({});  // an empty list event is ignored
    tick();
    EXPECT_EQ(screen->displayedConversations().size(), 1u);
    EXPECT_EQ(screen->displayedMessages().size(), 1u);

    convScreenType(screen->input(), "perdu");
    convScreenKey(screen->input(), Qt::Key_Return);
    convScreenWait();
    EXPECT_EQ(screen->displayedMessages().size(), 1u);
    auto* bar = MessageBar::of(screen.get());
    EXPECT_TRUE(bar->isShowing());
    EXPECT_EQ(bar->text(), "Erreur lors de l'envoi");
    EXPECT_EQ(screen->input()->toPlainText(), "perdu") << "back in the input for another try";

    QTest::mouseClick(find<QToolButton>("refreshButton"), Qt::LeftButton);
    convScreenWait();
    EXPECT_TRUE(screen->displayedMessages().empty());
    EXPECT_EQ(messageStack()->currentIndex(), 1);
    EXPECT_EQ(find<QLabel>("noMessageText")->text(), "Aucun message. Dites bonjour !");
}

TEST_F(ConvScreenTest, ThePickerOffersActiveOthersAndOpensTheirConversation) {
    open();
    EXPECT_EQ(find<QLabel>("emptyConversationsText")->text(), "Aucune conversation");
    const auto offered = screen->pickableUsers();
    std::vector<std::string> ids;
    for (const auto& u : offered) ids.push_back(u.id);
    EXPECT_EQ(std::find(ids.begin(), ids.end(), "ua"), ids.end());  // not me
    EXPECT_EQ(std::find(ids.begin(), ids.end(), "ud"), ids.end());  // not inactive
    EXPECT_NE(std::find(ids.begin(), ids.end(), "uc"), ids.end());

    QTest::mouseClick(find<QToolButton>("newConversationButton"), Qt::LeftButton);
    UserPickerDialog* picker = screen->picker();
    ASSERT_NE(picker, nullptr);
    auto* search = picker->findChild<QLineEdit*>("userSearch");
    QTest::keyClicks(search, "CODOU");
    ASSERT_EQ(picker->shownUsers().size(), 1u);
    EXPECT_EQ(picker->shownUsers()[0].id, "uc");
    search->setText("personne");
    EXPECT_TRUE(picker->findChild<QLabel*>("noUserFound")->isVisibleTo(picker));
    search->setText("sarr");
    picker->choose(0);
    convScreenWait();
    ASSERT_TRUE(screen->selectedConversation());
    EXPECT_EQ(screen->selectedConversation()->otherParticipantId("ua"), "uc");
    EXPECT_EQ(find<QLabel>("chatHeaderName")->text(), "codou sarr");
    EXPECT_EQ(service->getConversations().size(), 1u);
}

// Pictures of the chat page, the bell and the centre for a look by eye,
// written only when TAVRIN_SCREENSHOT_DIR names a folder.
TEST_F(ConvScreenTest, Screenshots) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    qApp->setStyleSheet(AppTheme::styleSheet());
    const auto conv = withBala();
    balaChat->loadConversations();
    clock->set(DateTime::local(2025, 5, 5, 18, 40));
    balaChat->sendMessage(conv.id, "ua", "ub", "Bala Ndiaye", "Bonsoir Awa, la livraison de demain est confirmée ?");
    clock->set(DateTime::local(2025, 5, 6, 9, 5));
    chat->loadConversations();
    chat->sendMessage(conv.id, "ub", "ua", "Awa Diop", "Oui, le camion part à 8 h. Je t'envoie le bon de livraison dans la matinée.");
    clock->set(DateTime::local(2025, 5, 6, 9, 12));
    balaChat->sendMessage(conv.id, "ua", "ub", "Bala Ndiaye", "Parfait, merci !");
    chat->getOrCreateConversation("Awa Diop", "codou sarr", "ua", "uc");
    open();
    for (const auto& c : screen->displayedConversations())
        if (c.id == conv.id) screen->selectConversation(c);
    convScreenWait();
    QTest::qWait(300);
    screen->grab().save(dir + "/conversation.png");

    notif->createNotification({.userId = "ua", .type = notifications::NotificationType::ticketAssigned,
                               .title = QString::fromUtf8("Nouveau ticket assigné").toStdString(),
                               .message = "Ticket TK-0042: imprimante du comptoir en panne"});
    clock->advance(std::chrono::minutes(5));
    notif->createNotification({.userId = "ua", .type = notifications::NotificationType::leadAssigned,
                               .title = QString::fromUtf8("Lead assigné").toStdString(),
                               .message = "Lead: Equipement de la boutique de Thies, 12 caisses et leur maintenance sur deux ans"});
    QWidget window;
    window.resize(1280, 800);
    window.setStyleSheet("background: #F4F6FA;");
    auto* box = notifications::notificationBellBox("ua", notifications::NotificationPalette::erpBell, &window, notif.get());
    box->move(1180, 18);
    window.show();
    convScreenWait();
    auto* bell = box->findChild<notifications::NotificationBell*>();
    box->grab().scaled(108, 108).save(dir + "/bell.png");
    bell->openCenter();
    convScreenWait();
    QTest::qWait(100);
    bell->centerDialog()->grab().save(dir + "/centre.png");
    bell->centerDialog()->reject();
    convScreenWait();
}

TEST(ConvFormattingTest, DatesTimesAndAvatars) {
    const DateTime now = DateTime::local(2025, 3, 5, 15, 0);
    EXPECT_EQ(conversationFormatTime(DateTime::local(2025, 3, 5, 9, 5)), "09:05");
    EXPECT_EQ(conversationFormatDate(DateTime::local(2025, 3, 5, 1, 0), now), "Aujourd'hui");
    EXPECT_EQ(conversationFormatDate(DateTime::local(2025, 3, 4, 23, 0), now), "Hier");
    EXPECT_EQ(conversationFormatDate(DateTime::local(2024, 3, 5, 15, 0), now), "05/03/2024");
    // Same day and month, other year: not the same day, so a separator.
    EXPECT_FALSE(conversationIsSameDay(DateTime::local(2024, 3, 5), DateTime::local(2025, 3, 5)));

    struct Case {
        const char* name;
        const char* initials;
    };
    for (const Case c : {Case{"awa diop", "AD"}, Case{"  awa  ", "A"}, Case{"", "?"}, Case{"   ", "?"},
                         Case{"Awa Bineta Diop", "AD"}})
        EXPECT_EQ(Avatar::initials(QString::fromUtf8(c.name)), c.initials) << c.name;
    EXPECT_EQ(Avatar::colorFor(""), 0xFF006699u);
    EXPECT_EQ(Avatar::colorFor("Awa"), Avatar::colorFor("Aminata"));
    EXPECT_NE(Avatar::colorFor("Awa"), Avatar::colorFor("Bala"));
}

}  // namespace
}  // namespace tavrin::conversation
