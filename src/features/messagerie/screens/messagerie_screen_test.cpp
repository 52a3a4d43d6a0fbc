#include "features/messagerie/screens/messagerie_screen.h"
#include "features/messagerie/services/campagne_service.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>

#include <fstream>

#include "core/repository/posted_value_notifier.h"
#include "core/services/journal_operation_service.h"
#include "core/widgets/message_bar.h"
#include "closed_mid_work_table.h"
#include "core/widgets/page_stack.h"
#include "database_service_fixture.h"
#include "features/messagerie/services/messaging_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "gateway_stand_in.h"
#include "platform/sqlite.h"

namespace tavrin::testing {
namespace {

using messagerie::Campagne;
using messagerie::CanalDiffusion;
using messagerie::MessagerieScreen;
using messagerie::StatutCampagne;

// The town under "adresses" is what {{ville}} in the campaign message is filled from. The client
// joins grp-1 unless told otherwise.
clients::Client ecranClient(std::string id, std::string nom, std::string tel, std::string groupe = "grp-1") {
    clients::Client c;
    c.id = std::move(id);
    c.nom = std::move(nom);
    c.groupeId = std::move(groupe);
    // An empty number leaves "telephones" unset, which makes a client without a phone.
    if (!tel.empty()) c.champsPersonnalises.set("telephones", clients::MapChamps{{"mobile", tel}});
    c.champsPersonnalises.set("adresses", clients::MapChamps{{"a", clients::MapChamps{{"ville", "Dolisie"}}}});
    c.createdAt = c.updatedAt = DateTime::utc(2026, 1, 1, 0, 0, 0);
    return c;
}

// jour is the day of January 2026 used for both dates, so it decides the place in the newest-first
// list. Pass no group for a campaign that names its recipients through clientIds.
Campagne ecranCampagne(std::string id, std::string nom, StatutCampagne statut, int jour,
                       std::optional<std::string> groupe = "grp-1") {
    return Campagne{.id = std::move(id),
                    .nom = std::move(nom),
                    .objet = "Promo",
                    .message = "Bonjour {{nom}} de {{ville}}",
                    .statut = statut,
                    .groupeId = std::move(groupe),
                    .createdAt = DateTime::utc(2026, 1, jour, 0, 0, 0),
                    .updatedAt = DateTime::utc(2026, 1, jour, 0, 0, 0)};
}

// Gives the tests one group of three clients, an administrator and the recorded traces of the form
// and the dialogs. Tests change user, answer, formResult or messaging to set up their case.
class MessagerieScreenTest : public DatabaseServiceTest {
protected:
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        messaging = std::make_unique<MessagingService>(MessagingService::Options{
            .baseUrl = gateway.url(), .timeout = std::chrono::seconds(5), .database = service.get()});
        service->addGroupe(clients::Groupe{.id = "grp-1", .nom = "Fidèles"});
        // A group of three: one declines WhatsApp, one has no phone.
        auto beta = ecranClient("c2", "Beta", "062");
        beta.accepteWhatsApp = false;
        // The list copies beta, so its WhatsApp refusal has to be set before this line.
        for (const auto& c : {ecranClient("c1", "Alpha", "061"), beta, ecranClient("c3", "Gamma", "")})
            service->addClientModel(c);
        user.isAdmin = true;
    }
    void TearDown() override {
        // The screen holds plain pointers to the database and to messaging, so it goes before the
        // base class ends the service.
        screen.reset();
        DatabaseServiceTest::TearDown();
    }
    // Opens a fresh page and waits for its load; a second call replaces the first page. The user
    // is read once at opening, so changed rights show only after another open().
    MessagerieScreen& open() {
        screen = std::make_unique<MessagerieScreen>(messagerie::MessagerieScreenServices{
            .database = service.get(),
            .messaging = messaging.get(),
            .journal = &journal,
            .currentUser = [this] { return std::optional<users::User>(user); },
            .refreshCounter = &refresh,
            .nowMongo = [] { return DateTime::utc(2026, 6, 1, 12, 0, 0); },
            .openForm = [this](QWidget*, messagerie::CampagneFormDialog::Input in) {
                // Keeps what the screen handed to the form, then answers with whatever formResult
                // holds at that moment.
                formInput = in;
                return formResult;
            },
            .confirm = [this](QDialog& d) {
                // Records the dialog before answering it. Names and texts pile up over successive
                // dialogs, so a test that looks for a text in a later one clears dialogTexts
                // first.
                dialogs.push_back(d.objectName());
                for (auto* l : d.findChildren<QLabel*>()) dialogTexts.push_back(l->text());
                return answer;
            }});
        screen->resize(1280, 800);
        screen->show();
        ventes::LatestLoad::waitForTests();
        return *screen;
    }
    // Waits for the send and the reload behind it.
    void settle() {
        // The end of a send starts a reload, so one wait may not be enough; five rounds are the
        // limit.
        for (int i = 0; i < 5 && (screen->sending() || screen->loading()); ++i) ventes::LatestLoad::waitForTests();
        // The cards a reload replaced go now, so that a look-up by name finds
        // the new ones.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    QString bar() { return MessageBar::of(screen.get())->text(); }
    // Looks inside the card of that campaign, since the same button name occurs on several cards.
    // Gives null if the card is not shown or has no such button, as when the right is missing.
    // Only the id of c matters, so an outdated copy will do.
    QPushButton* button(const Campagne& c, const char* name) {
        auto* card = screen->findChild<QWidget*>(QString::fromStdString("campagneCard_" + c.id));
        return card ? card->findChild<QPushButton*>(name) : nullptr;
    }

    GatewayStandIn gateway;
    std::unique_ptr<MessagingService> messaging;
    JournalOperationService journal{dir.file("journal.json")};
    PostedValueNotifier<int> refresh{0};
    users::User user{.id = "u-1", .username = "awa", .firstName = "Awa", .lastName = "Ngoma"};
    std::optional<Campagne> formResult;
    std::optional<messagerie::CampagneFormDialog::Input> formInput;
    bool answer = true;
    std::vector<QString> dialogs;
    std::vector<QString> dialogTexts;
    std::unique_ptr<MessagerieScreen> screen;
};

// The page deleted as it loads and as refresh ticks reload it.
TEST_F(MessagerieScreenTest, ThePageClosedAsItsLoadStarts) {
    service->addCampagne(ecranCampagne("camp_0", "Soldes", StatutCampagne::brouillon, 1, std::nullopt));
    PageStack pile(new QWidget);
    pile.resize(1280, 800);
    pile.show();
    // Builds a new page for each run of the table. The form and confirmation callbacks stay unset
    // because nothing here opens a dialog.
    const auto make = [this] {
        return static_cast<QWidget*>(new MessagerieScreen(messagerie::MessagerieScreenServices{
            .database = service.get(),
            .messaging = messaging.get(),
            .journal = &journal,
            .currentUser = [this] { return std::optional<users::User>(user); },
            .refreshCounter = &refresh}));
    };
    tavrin::testing::closedMidWorkRunTable(pile,
                                           {{"campaigns load", make},
                                            {"campaigns with refresh ticks", make,
                                             [this](QWidget*) {
                                                 // Raises the counter three times, with a new value
                                                 // each time, to ask for reloads while the page is
                                                 // being closed.
                                                 for (int i = 1; i <= 3; ++i) refresh.set(refresh.value() + 1);
                                             },
                                             true}},
                                           [] { ventes::LatestLoad::waitForTests(); });
}

// Follows a send from the card's button through the dialog to the gateway, the stored counts and
// the redrawn card, then tries a resend that is declined.
TEST_F(MessagerieScreenTest, ACampaignSentAsAUserRunsIt) {
    const Campagne c = ecranCampagne("camp_1", "Soldes", StatutCampagne::brouillon, 1);
    service->addCampagne(c);
    open();
    ASSERT_TRUE(button(c, "sendButton"));
    EXPECT_EQ(button(c, "sendButton")->text(), "Envoyer");
    button(c, "sendButton")->click();
    settle();
    ASSERT_EQ(dialogs, std::vector<QString>{"sendConfirmDialog"});
    const auto has = [&](const QString& t) { return std::find(dialogTexts.begin(), dialogTexts.end(), t) != dialogTexts.end(); };
    EXPECT_TRUE(has("Campagne: Soldes"));
    EXPECT_TRUE(has("Canal: WhatsApp"));
    // The dialog counts the whole group, 3 clients, but one request goes out: Beta declines
    // WhatsApp and Gamma has no phone. Those two are left out of both totals, hence "1 succès, 0
    // erreurs" below.
    EXPECT_TRUE(has("Destinataires: 3 client(s)"));
    EXPECT_TRUE(has("Voulez-vous envoyer cette campagne maintenant ?"));
    const auto requests = gateway.requests();
    ASSERT_EQ(requests.size(), 1u);
    // Shows the text as sent: the subject in *[ ]* on its own line, a blank line, then the message
    // with {{nom}} and {{ville}} replaced by this client's values.
    EXPECT_EQ(requests[0].rawBody, R"({"tel":"061","sms":"*[Promo]*\n\nBonjour Alpha de Dolisie"})");
    EXPECT_EQ(bar(), "Campagne envoyée: 1 succès, 0 erreurs");
    EXPECT_EQ(service->getMessages().size(), 1u);
    const auto stored = service->getCampagnes()[0];
    EXPECT_EQ(stored.statut, StatutCampagne::envoyee);
    EXPECT_EQ(stored.envoyesCount, 1);
    EXPECT_EQ(stored.erreursCount, 0);
    // The reload replaced the card, so the button is looked up again; its text now depends on the
    // stored status.
    ASSERT_TRUE(button(stored, "sendButton"));
    EXPECT_EQ(button(stored, "sendButton")->text(), "Renvoyer");
    EXPECT_EQ(screen->findChild<QWidget*>("campagneCard_camp_1")->findChild<QLabel*>("sentChip")->text(), "1 envoyé(s)");

    // A resend asks with its warning; an answer "no" sends nothing.
    answer = false;
    // Drops the first dialog's texts, so the warning found below can only come from the resend.
    dialogTexts.clear();
    // The dialog is answered within the call and a "no" starts no worker, so the checks need no
    // wait.
    screen->sendCampagne(stored);
    EXPECT_TRUE(std::any_of(dialogTexts.begin(), dialogTexts.end(),
                            [](const QString& t) { return t.contains("Cette campagne a déjà été envoyée."); }));
    EXPECT_EQ(gateway.requests().size(), 1u);
}

// Stops a send to five clients while the second request is in flight.
TEST_F(MessagerieScreenTest, AStopAfterTwoOfFiveStoresTwoAndTheProgressShows) {
    for (int i = 4; i <= 6; ++i) service->addClientModel(ecranClient("c" + std::to_string(i), "K", "06" + std::to_string(i)));
    Campagne c = ecranCampagne("camp_2", "Cinq", StatutCampagne::brouillon, 1, std::nullopt);
    // On this channel Beta counts as a recipient although he declines WhatsApp, so five listed ids
    // give five sends.
    c.canal = CanalDiffusion::notification;
    c.clientIds = {"c1", "c2", "c4", "c5", "c6"};
    service->addCampagne(c);
    open();
    // Slows each answer enough for the click on the stop button to fall between two recipients.
    gateway.setDelay(std::chrono::milliseconds(300));
    screen->sendCampagne(c);
    EXPECT_TRUE(screen->sending());
    // The second request has reached the gateway: stop while it is in flight.
    while (gateway.requests().size() < 2) QApplication::processEvents(QEventLoop::AllEvents, 10);
    // Another pass of the event loop, so that progress posted by the worker is on the page before
    // the button is checked.
    QApplication::processEvents();
    EXPECT_TRUE(screen->findChild<QPushButton*>("cancelSendButton")->isVisible());
    screen->findChild<QPushButton*>("cancelSendButton")->click();
    settle();
    // The request in flight is completed and counted, and the third is not begun: 5 recipients
    // less 2 sent leaves the 3 "non traités" of the message.
    EXPECT_EQ(gateway.requests().size(), 2u);
    EXPECT_EQ(bar(), "Envoi interrompu: 2 succès, 0 erreurs, 3 non traités");
    EXPECT_EQ(service->getCampagnes()[0].envoyesCount, 2);
    EXPECT_FALSE(screen->findChild<QPushButton*>("cancelSendButton")->isVisible());
}

// Leaving the page mid-send lets the send reach every recipient and store
// its whole counts: a later resend is a resend, not a second half.
TEST_F(MessagerieScreenTest, LeavingThePageMidSendStillSendsToEveryRecipientOnce) {
    for (int i = 4; i <= 6; ++i) service->addClientModel(ecranClient("c" + std::to_string(i), "K", "06" + std::to_string(i)));
    Campagne c = ecranCampagne("camp_3", "Cinq", StatutCampagne::brouillon, 1, std::nullopt);
    c.canal = CanalDiffusion::notification;
    c.clientIds = {"c1", "c2", "c4", "c5", "c6"};
    service->addCampagne(c);
    open();
    gateway.setDelay(std::chrono::milliseconds(100));
    screen->sendCampagne(c);
    while (gateway.requests().size() < 2) QApplication::processEvents(QEventLoop::AllEvents, 10);
    // Destroys the page with at least three recipients still to come. The worker must go on
    // without it, using only the services, which outlive the page.
    screen.reset();
    // settle() cannot be used here, since it asks the screen, which no longer exists.
    ventes::LatestLoad::waitForTests();
    EXPECT_EQ(gateway.requests().size(), 5u);
    const auto stored = service->getCampagnes()[0];
    EXPECT_EQ(stored.statut, StatutCampagne::envoyee);
    EXPECT_EQ(stored.envoyesCount, 5);
}

// Without a gateway nothing goes out: the Part's words and status stay, but
// told as a failure; a client listed twice is one recipient.
TEST_F(MessagerieScreenTest, ASendThatReachedNobodyShowsAsAFailure) {
    // Replaced before open(), because the screen keeps the pointer it is given at construction.
    messaging = std::make_unique<MessagingService>(
        MessagingService::Options{.baseUrl = "", .timeout = std::chrono::seconds(5), .database = service.get()});
    Campagne c = ecranCampagne("camp_4", "Deux", StatutCampagne::brouillon, 1, std::nullopt);
    c.canal = CanalDiffusion::notification;
    // c1 appears twice, so three entries make two recipients: the dialog says 2 and the result
    // counts 2 errors, not 3.
    c.clientIds = {"c1", "c2", "c1"};
    service->addCampagne(c);
    open();
    dialogTexts.clear();
    screen->sendCampagne(c);
    settle();
    EXPECT_NE(std::find(dialogTexts.begin(), dialogTexts.end(), QString("Destinataires: 2 client(s)")), dialogTexts.end());
    EXPECT_EQ(bar(), "Campagne envoyée: 0 succès, 2 erreurs");
    // The sentence still says "envoyée" and the stored status agrees, so the kind of message and
    // the colour of the chip are what tell the user that it failed.
    EXPECT_EQ(MessageBar::of(screen.get())->kind(), MessageKind::failure);
    const auto stored = service->getCampagnes()[0];
    EXPECT_EQ(stored.statut, StatutCampagne::envoyee);
    EXPECT_EQ(stored.erreursCount, 2);
    auto* chip = screen->findChild<QWidget*>("campagneCard_camp_4")->findChild<QWidget*>("statusChip");
    ASSERT_TRUE(chip);
    // Accepts either spelling of the same red: c6 is 198 and 28 is 40 in decimal.
    EXPECT_TRUE(chip->styleSheet().contains("198,40,40") || chip->styleSheet().contains("#c62828", Qt::CaseInsensitive))
        << chip->styleSheet().toStdString();

    // Two separate objects with the same id, to check the removal of duplicates on the function
    // itself, without a screen.
    const std::vector<clients::Client> twice{ecranClient("c1", "Alpha", "061"), ecranClient("c1", "Alpha", "061")};
    EXPECT_EQ(messagerie::destinatairesCampagne(Campagne{}, twice).size(), 1u);
}

TEST_F(MessagerieScreenTest, NoRecipientAndAFailedStoreAreToldAndChangeNothing) {
    // No stored group has this id, so the campaign has no recipient and its group name falls back
    // to "Inconnu".
    const Campagne vide = ecranCampagne("camp_v", "Vide", StatutCampagne::brouillon, 1, "grp-parti");
    const Campagne c = ecranCampagne("camp_3", "Soldes", StatutCampagne::brouillon, 2);
    service->addCampagne(vide);
    service->addCampagne(c);
    open();
    EXPECT_EQ(screen->groupeNom(vide), "Inconnu");
    // Compares the last seven characters, the length of "Inconnu", and leaves the start of the
    // chip's text open.
    EXPECT_EQ(screen->findChild<QWidget*>("campagneCard_camp_v")->findChild<QLabel*>("recipientsChip")->text().right(7),
              "Inconnu");
    // The refusal comes before the confirmation and before a worker starts, so the message is
    // there when the call returns and no dialog was recorded.
    screen->sendCampagne(vide);
    EXPECT_EQ(bar(), "Aucun destinataire pour cette campagne");
    EXPECT_TRUE(dialogs.empty());

    {
        // A second connection to the same file installs a trigger that aborts updates of
        // campaigns, while reading them still works. The send can thus start but not store its
        // result. The block closes this connection before the send begins.
        SqliteConnection raw((dir.path() / "tavrin_erp.sqlite").string(), SqliteConnection::Mode::readWrite);
        raw.exec("CREATE TRIGGER ecran_refus BEFORE UPDATE ON CampagneIsar BEGIN SELECT RAISE(ABORT, 'disque plein'); END;");
    }
    screen->sendCampagne(c);
    settle();
    EXPECT_TRUE(bar().startsWith("Erreur lors de l'envoi: ")) << bar().toStdString();
    EXPECT_TRUE(bar().contains("disque plein"));
    EXPECT_EQ(service->getCampagnes()[0].statut, StatutCampagne::brouillon);
    // The failure must also end the busy state, or the page would stay on its progress indicator.
    EXPECT_FALSE(screen->loading());
}

TEST_F(MessagerieScreenTest, TabsSearchCreationDeletionAndRights) {
    service->addCampagne(ecranCampagne("camp_a", "Rentrée", StatutCampagne::brouillon, 3));
    service->addCampagne(ecranCampagne("camp_b", "Noël", StatutCampagne::envoyee, 5));
    service->addCampagne(ecranCampagne("camp_c", "Annulée", StatutCampagne::annulee, 4));
    open();
    EXPECT_EQ(screen->findChild<QLabel*>("countText")->text(), "3 campagne(s) - 3 clients");
    const auto ids = [&] {
        std::vector<std::string> out;
        for (const auto& c : screen->filteredCampagnes()) out.push_back(c.id);
        return out;
    };
    // The days are 5, 4 and 3, the reverse of neither the insertion order nor the ids, so only a
    // sort by date gives this list.
    EXPECT_EQ(ids(), (std::vector<std::string>{"camp_b", "camp_c", "camp_a"})) << "newest first";
    // The cancelled campaign belongs to no status tab; it is seen only under tab 0, which shows
    // the full list.
    for (int tab : {1, 2, 3}) {
        screen->setTab(tab);
        for (const auto& c : screen->filteredCampagnes()) EXPECT_NE(c.statut, StatutCampagne::annulee);
    }
    screen->setTab(0);
    // Upper case with an accent: the comparison has to fold Ë to ë as well as the plain letters.
    screen->setSearchText("NOËL");
    EXPECT_EQ(ids(), std::vector<std::string>{"camp_b"});
    EXPECT_EQ(screen->findChild<QLabel*>("tabBadge0")->text(), "3") << "counts ignore the search";
    EXPECT_EQ(screen->findChild<QLabel*>("tabBadge2")->text(), "0");
    screen->setSearchText("zzz");
    EXPECT_EQ(screen->findChild<QLabel*>("emptyTitle")->text(), "Aucune campagne trouvée");
    screen->setSearchText("");

    formResult = ecranCampagne("camp_new", "Nouvelle", StatutCampagne::brouillon, 9);
    screen->findChild<QPushButton*>("fab")->click();
    ventes::LatestLoad::waitForTests();
    // A recorded input proves that the button opened the form. The clients in it are the three the
    // page had loaded.
    ASSERT_TRUE(formInput);
    EXPECT_EQ(formInput->clients.size(), 3u);
    EXPECT_TRUE(formInput->peutImporter);
    EXPECT_EQ(bar(), "Campagne créée avec succès");
    EXPECT_EQ(service->getCampagnes().size(), 4u);

    const Campagne a = ecranCampagne("camp_a", "Rentrée", StatutCampagne::brouillon, 3);
    button(a, "deleteButton")->click();
    ventes::LatestLoad::waitForTests();
    EXPECT_EQ(dialogs.back(), "deleteConfirmDialog");
    EXPECT_TRUE(std::find(dialogTexts.begin(), dialogTexts.end(),
                          QString("Voulez-vous vraiment supprimer la campagne \"Rentrée\" ?")) != dialogTexts.end());
    EXPECT_EQ(bar(), "Campagne supprimée");
    EXPECT_EQ(service->getCampagnes().size(), 3u);
    std::ifstream in(dir.file("journal.json"));
    const Json j = Json::parse(in);
    // The creation above left no entry; the deletion is the one operation in the journal.
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0].value("recordId", ""), "camp_a");

    // A user without rights sees no action and no new-campaign button.
    user.isAdmin = false;
    // Grants editing alone, so the edit button remains as proof that cards are drawn while the
    // others are gone.
    user.directPermissions.set("messagerie", {"modifier_campagne"});
    open();
    EXPECT_FALSE(screen->findChild<QPushButton*>("fab")->isVisible());
    EXPECT_FALSE(screen->findChild<QPushButton*>("sendButton"));
    EXPECT_FALSE(screen->findChild<QPushButton*>("deleteButton"));
    EXPECT_TRUE(screen->findChild<QPushButton*>("editButton"));
    // Calls the method directly, past the missing button: hiding it is not the only barrier, and
    // the send itself refuses before reaching the gateway.
    screen->sendCampagne(ecranCampagne("camp_b", "Noël", StatutCampagne::envoyee, 5));
    settle();
    EXPECT_EQ(bar(), "Erreur lors de l'envoi: Vous n'avez pas la permission d'effectuer cette action");
    EXPECT_TRUE(gateway.requests().empty());
}

TEST_F(MessagerieScreenTest, WithoutASignedInUserNothingLoadsAndThePageSaysWhy) {
    service->addCampagne(ecranCampagne("camp_a", "Rentrée", StatutCampagne::brouillon, 3));
    // A page of its own, since open() always supplies a user. Being local, it is gone before
    // TearDown ends the services.
    MessagerieScreen page({.database = service.get(),
                           .messaging = messaging.get(),
                           .journal = &journal,
                           .currentUser = [] { return std::optional<users::User>(); },
                           .refreshCounter = &refresh});
    page.resize(1280, 800);
    page.show();
    QApplication::processEvents();
    ventes::LatestLoad::waitForTests();
    EXPECT_EQ(MessageBar::of(&page)->text(), "Utilisateur non connecté");
    EXPECT_TRUE(page.campagnes().empty());
    EXPECT_FALSE(page.findChild<QPushButton*>("fab")->isVisible());
    // The message and the empty page must not raise the minimum size above 1280 by 800, which
    // would have enlarged the window.
    EXPECT_EQ(page.size(), QSize(1280, 800)) << "the page fits the smallest window";
}

// Pictures for a look by eye, written only when TAVRIN_SHOTS_DIR names a folder.
TEST_F(MessagerieScreenTest, Screenshots) {
    const QString folder = qEnvironmentVariable("TAVRIN_SHOTS_DIR");
    if (folder.isEmpty()) GTEST_SKIP();
    // The three campaigns differ in status, channel and choice of recipients, so one picture shows
    // several forms of the card.
    auto sent = ecranCampagne("camp_b", "Noël", StatutCampagne::envoyee, 5);
    sent.envoyesCount = 120;
    sent.erreursCount = 3;
    sent.canal = CanalDiffusion::sms;
    service->addCampagne(sent);
    service->addCampagne(ecranCampagne("camp_a", "Rentrée scolaire", StatutCampagne::brouillon, 3));
    auto manual = ecranCampagne("camp_m", "Clients VIP", StatutCampagne::programmee, 4, std::nullopt);
    manual.clientIds = {"c1", "c2"};
    manual.canal = CanalDiffusion::email;
    service->addCampagne(manual);
    open();
    QApplication::processEvents();
    screen->grab().save(QDir(folder).filePath("messagerie_screen.png"));
    // Holds the first answer back so that the second picture catches the progress display.
    gateway.setDelay(std::chrono::milliseconds(400));
    screen->sendCampagne(ecranCampagne("camp_a", "Rentrée scolaire", StatutCampagne::brouillon, 3));
    while (gateway.requests().empty()) QApplication::processEvents(QEventLoop::AllEvents, 10);
    QApplication::processEvents();
    screen->grab().save(QDir(folder).filePath("messagerie_progress.png"));
    // Ends the send early and waits for it, so no work is left running when the fixture is taken
    // down.
    screen->cancelSend();
    settle();
}

}  // namespace
}  // namespace tavrin::testing
