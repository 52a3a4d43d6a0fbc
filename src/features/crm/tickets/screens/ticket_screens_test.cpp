#include <gtest/gtest.h>

#include <QVariantAnimation>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "off_gui_thread.h"
#include "core/database/isar_models/crm/ticket_isar.h"
#include "core/theme/lumo_text_field.h"
#include "features/crm/screens/crm_screens_test_support.h"
#include "features/crm/tickets/screens/ticket_detail_screen.h"
#include "features/crm/tickets/screens/tickets_screen.h"
#include "features/crm/tickets/services/ticket_service.h"
#include "features/crm/tickets/widgets/ticket_form_dialog.h"
#include "features/messagerie/services/messaging_service.h"
#include "features/notifications/services/notification_service.h"
#include "gateway_stand_in.h"
#include "platform/sqlite.h"

namespace tavrin::crm::ticket_screens_testing {
namespace {

using namespace std::chrono_literals;
using namespace tavrin::testing::crm_screens;

// Owns the notification service and the ticket service of a test. The ticket service keeps raw
// pointers to the store, the notices, the gateway client and the users, so these must outlive it.
class TicketScreens : public CrmScreenTest {
protected:
    // The base set-up comes first because service and users, used right below, are its members.
    // The notices must exist before the ticket service, which receives their address.
    void SetUp() override {
        CrmScreenTest::SetUp();
        // Stored too: the assignment notice reads its agent from the database.
        const std::vector<users::User> agents{
            users::User{.id = "ag1", .username = "awa", .email = "awa@tavrin.test", .firstName = "Awa", .lastName = "Diallo"},
            users::User{.id = "ag2", .username = "ancien", .firstName = "Ancien", .lastName = "Agent", .isActive = false}};
        // ag1 is an active account and ag2 an inactive one: the form offers the first as a choice,
        // while a ticket may still carry the second.
        for (const auto& a : agents) service->addUser(a);
        users->applyData({.users = agents});
        users->setCurrentUser(users::User{.id = "a", .firstName = "Ada", .lastName = "Admin", .isAdmin = true});
        notices = std::make_unique<notifications::NotificationService>(
            notifications::NotificationService::Options{.database = service.get()});
        // The current user is a callback, not a value, so a test that calls
        // users->setCurrentUser() later changes who acts without building the service again.
        tickets = std::make_unique<TicketService>(TicketService::Options{.database = service.get(),
                                                                        .notifications = notices.get(),
                                                                        .messaging = &gatewayClient,
                                                                        .users = users.get(),
                                                                        .currentUser = [this] { return users->signedInUser(); }});
    }
    // Order matters: pending work ends first, then the pages go, since they hold raw pointers to
    // the ticket service. The second wait lets what their destruction posted run out. Then the
    // ticket service goes before the notices it points to, and the base last.
    void TearDown() override {
        crmWait();
        pile.reset();
        crmWait();
        tickets.reset();
        notices.reset();
        CrmScreenTest::TearDown();
    }
    TicketScreensServices svc() { return {.tickets = tickets.get(), .users = users.get()}; }
    // Writes a ticket to the store only; the ticket service does not know it until loadTickets().
    // A larger jour means a newer ticket, as the creation date is 10 - jour days back: 9 gives
    // yesterday, 1 gives nine days ago. The number is the prefix plus the id, so id 1 becomes
    // TICK-2026-001.
    Ticket stored(const std::string& id, StatutTicket s = StatutTicket::nouveau,
                  PrioriteTicket p = PrioriteTicket::normal, int jour = 1) {
        Ticket t{.id = id,
                 .numero = "TICK-2026-00" + id,
                 .sujet = "Sujet " + id,
                 .description = "Description " + id,
                 .typeId = "incident",
                 .priorite = p,
                 .statut = s,
                 .dateCreation = DateTime::now() - std::chrono::hours(24 * (10 - jour)),
                 .dateModification = DateTime::now()};
        // Each stored ticket starts with this one history entry, which is why the tests count
        // messages from 1.
        t.messages.push_back({.id = "m" + id, .date = t.dateCreation, .auteurId = "system", .auteurNom = "Système",
                              .contenu = "Ticket créé", .estPublic = false, .type = TypeMessage::changementStatut});
        service->addTicket(t);
        return t;
    }
    // Loads before building the page, because the page looks its ticket up among those the service
    // has loaded. The load also picks up what the test has stored since the last one.
    TicketDetailScreen* openDetail(const std::string& id) {
        tickets->loadTickets();
        auto* page = new TicketDetailScreen(id, svc(), &refresh);
        pile->push(page);
        return page;
    }
    // Counts the buttons whose object name starts with choice_, so other buttons of the dialog,
    // such as one to cancel, stay out of the number.
    int choiceCount(QWidget* dialog) {
        int n = 0;
        for (auto* b : dialog->findChildren<QPushButton*>())
            if (b->objectName().startsWith("choice_")) ++n;
        return n;
    }

    std::unique_ptr<notifications::NotificationService> notices;
    tavrin::testing::GatewayStandIn gateway;
    // Must stay declared after gateway: members are initialised in declaration order, and this
    // initialiser already calls gateway.url().
    MessagingService gatewayClient{MessagingService::Options{gateway.url(), "Pharmacie du Port", 10s}};
    std::unique_ptr<TicketService> tickets;
};

TEST_F(TicketScreens, DetailShowsActionsOnlyForAnOpenTicketAndTheRights) {
    // Signed in as the administrator from the set-up, and the ticket is nouveau, so the edit
    // button, the menu and the input bar all have to show.
    stored("1");
    auto* open = openDetail("1");
    EXPECT_FALSE(open->findChild<QToolButton*>("ticketEdit")->isHidden());
    EXPECT_FALSE(open->findChild<QToolButton*>("ticketMenu")->isHidden());
    EXPECT_FALSE(open->findChild<QWidget*>("ticketInputBar")->isHidden());
    EXPECT_EQ(open->findChild<QLabel*>("ticketDetailTitle")->text(), "Ticket TICK-2026-001");
    EXPECT_EQ(open->findChild<QLabel*>("ticketHistoryCardTitle")->text(), "Historique (1)");
    // These three statuses close a ticket to changes, even for an administrator.
    for (StatutTicket s : {StatutTicket::resolu, StatutTicket::ferme, StatutTicket::annule}) {
        stored("9", s);
        auto* final = openDetail("9");
        EXPECT_TRUE(final->findChild<QToolButton*>("ticketEdit")->isHidden());
        EXPECT_TRUE(final->findChild<QToolButton*>("ticketMenu")->isHidden());
        EXPECT_TRUE(final->findChild<QWidget*>("ticketInputBar")->isHidden());
        // Removes the row so that the next round can store another ticket under the same id with
        // the next status.
        service->deleteTicket("9");
    }
    // Not loaded by the service: not found, even though it is stored.
    service->addTicket(Ticket{.id = "3", .numero = "TICK-2026-0003", .sujet = "S"});
    // Built by hand rather than with openDetail(), which would load the tickets first and so find
    // this one.
    auto* absent = new TicketDetailScreen("3", svc(), &refresh);
    pile->push(absent);
    EXPECT_EQ(absent->findChild<QLabel*>("ticketNotFound")->text(), "Ticket introuvable");
    EXPECT_FALSE(absent->ticket());

    // Without "cloturer" the status dialog offers five; without "repondre" no input bar.
    users->setCurrentUser(users::User{
        .id = "u", .directPermissions = users::PermissionMap{{"crm_tickets", {"changer_statut", "modifier"}}}});
    // The page is opened anew after the change of user, so its input bar is judged by the rights
    // of the new account, which holds only changer_statut and modifier.
    auto* limited = openDetail("1");
    EXPECT_TRUE(limited->findChild<QWidget*>("ticketInputBar")->isHidden());
    int entries = 0;
    // Set up before changeStatus() so that the handler is waiting when the dialog appears. It
    // counts the choices and rejects the dialog, leaving the ticket as it was.
    auto ran = crmOnNextModal("statusDialog", [&](QWidget* d) {
        entries = choiceCount(d);
        static_cast<QDialog*>(d)->reject();
    });
    limited->changeStatus();
    // Checked on its own so that a dialog that never opened shows up as such, and not just as a
    // count of 0.
    EXPECT_TRUE(*ran);
    EXPECT_EQ(entries, 5);
}

TEST_F(TicketScreens, DetailChangesGoThroughTheServiceAndReload) {
    stored("1");
    auto* page = openDetail("1");
    auto* field = page->findChild<QPlainTextEdit*>("ticketMessageField");
    // Only spaces: the message is dropped, and the history keeps its single entry.
    field->setPlainText("   ");
    page->addMessage();
    crmWait();
    EXPECT_EQ(page->ticket()->messages.size(), 1u) << "blanks send nothing";

    // With the box unticked the message is stored as an internal note. The spaces around the text
    // are there to show that it is trimmed before it is stored.
    page->findChild<QCheckBox*>("ticketVisible")->setChecked(false);
    field->setPlainText("  Rappeler le client  ");
    page->addMessage();
    crmWait();
    // An assertion, not an expectation: the next lines read back() as the new message, and with
    // one entry they would look at the creation entry instead.
    ASSERT_EQ(page->ticket()->messages.size(), 2u);
    EXPECT_EQ(page->ticket()->messages.back().contenu, "Rappeler le client");
    EXPECT_EQ(page->ticket()->messages.back().type, TypeMessage::noteInterne);
    // The author's name is the first and last name of the signed-in user, joined by a space.
    EXPECT_EQ(page->ticket()->messages.back().auteurNom, "Ada Admin");
    EXPECT_TRUE(field->toPlainText().isEmpty());
    EXPECT_EQ(message(), "Message ajouté");
    // Reads the store itself, so the message is known to be saved and not just held by the page.
    EXPECT_EQ(service->getTickets().front().messages.size(), 2u);

    // The same status or priority: nothing at all.
    MessageBar::of(pile.get())->dismiss();
    // The ticket was stored as nouveau with normal priority, so both calls ask for what is already
    // there. The message bar was dismissed just before, so if it shows now, one of them announced
    // something.
    page->applyStatus(StatutTicket::nouveau);
    page->applyPriority(PrioriteTicket::normal);
    crmWait();
    EXPECT_EQ(page->ticket()->messages.size(), 2u);
    EXPECT_FALSE(MessageBar::of(pile.get())->isShowing());

    // The first user is ag1. Assigning an agent also moves a ticket that is still nouveau to
    // enCours.
    page->applyAgent(users->users().front());
    crmWait();
    EXPECT_EQ(message(), "Ticket assigné à Awa Diallo");
    EXPECT_EQ(page->ticket()->statut, StatutTicket::enCours);
    // Counted after the assignment, which may add entries of its own; the comparison below then
    // concerns the removal of the agent alone.
    const auto avant = page->ticket()->messages.size();
    page->applyAgent(std::nullopt);
    crmWait();
    EXPECT_EQ(message(), "Ticket désassigné");
    EXPECT_FALSE(page->ticket()->agentId);
    // The agent's name has to leave the store along with the id, or lists that print the stored
    // name would go on showing the former agent.
    EXPECT_FALSE(service->getTickets().front().agentNom);
    EXPECT_EQ(page->ticket()->messages.size(), avant) << "no message for Non assigné";

    // The page is not opened again: the controls must disappear on the page that made the change.
    page->applyStatus(StatutTicket::resolu);
    crmWait();
    EXPECT_EQ(message(), "Statut modifié");
    EXPECT_TRUE(page->findChild<QWidget*>("ticketInputBar")->isHidden()) << "resolved: no more input";
    EXPECT_TRUE(page->findChild<QToolButton*>("ticketMenu")->isHidden());
}

TEST_F(TicketScreens, FormValidatesParsesTagsAndKeepsWhatItCannotShow) {
    // The text splits at the commas into four pieces: urgent, a blank, facturation and an empty
    // end. Pieces that are empty once trimmed are dropped, which leaves two tags.
    EXPECT_EQ(parseTicketTags("urgent, , facturation,"), (std::vector<std::string>{"urgent", "facturation"}));
    EXPECT_TRUE(parseTicketTags(" , ").empty());

    bool saved = false;
    auto* d = new TicketFormDialog(std::nullopt, [&] { saved = true; }, svc(), pile->top());
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->show();
    // The subject holds only spaces and the description real text, so exactly one of the two
    // errors has to show.
    d->findChild<LumoTextField*>("sujetController")->setText("   ");
    d->findChild<LumoTextField*>("descriptionController")->setText("Une description");
    d->save();
    crmWait();
    EXPECT_FALSE(d->findChild<QLabel*>("sujetError")->isHidden());
    EXPECT_EQ(d->findChild<QLabel*>("sujetError")->text(), "Le sujet est obligatoire");
    EXPECT_TRUE(d->findChild<QLabel*>("descriptionError")->isHidden());
    // A refused form writes nothing and does not call the saved callback.
    EXPECT_TRUE(service->getTickets().empty());
    EXPECT_FALSE(saved);
    d->close();

    // An unknown kind shows and saves question; an inactive agent stays.
    Ticket t = stored("1");
    // This type id is not one the form knows by name. The form falls back to question, and saving
    // then writes that plain id in place of the old one.
    t.typeId = "default_question";
    t.agentId = "ag2";
    t.agentNom = "Ancien Agent";
    service->updateTicket(t);
    // The change above went straight to the store, so the service must load again before
    // getTicketById() can return the altered ticket.
    tickets->loadTickets();
    auto* e = new TicketFormDialog(*tickets->getTicketById("1"), [&] { saved = true; }, svc(), pile->top());
    e->setAttribute(Qt::WA_DeleteOnClose);
    e->show();
    EXPECT_EQ(e->findChild<QComboBox*>("ticketType")->currentText(), ticketText(typeTicketLabel(TypeTicket::question)));
    // The inactive agent is not in the list of choices, so nothing is selected. Saving in that
    // state must keep the stored agent, not clear it; the check on agentId below holds this.
    EXPECT_EQ(e->findChild<QComboBox*>("ticketAgent")->currentIndex(), -1);
    e->findChild<LumoTextField*>("tagsController")->setText("urgent, , facturation,");
    e->save();
    crmWait();
    EXPECT_TRUE(saved);
    const auto apres = service->getTickets().front();
    EXPECT_EQ(apres.typeId, "question");
    EXPECT_EQ(apres.agentId, "ag2");
    EXPECT_EQ(apres.tags, (std::vector<std::string>{"urgent", "facturation"}));
    // Still only the creation entry: saving an edit adds nothing to the history.
    EXPECT_EQ(apres.messages.size(), 1u);
    EXPECT_EQ(message(), "Ticket mis à jour avec succès");

    // Another agent chosen in an edit: no message, no mail, status kept.
    saved = false;
    auto* f = new TicketFormDialog(*tickets->getTicketById("1"), [&] { saved = true; }, svc(), pile->top());
    f->setAttribute(Qt::WA_DeleteOnClose);
    f->show();
    auto* agent = f->findChild<QComboBox*>("ticketAgent");
    // Chosen by the user id kept as item data, so the test does not depend on the position of the
    // entry.
    agent->setCurrentIndex(agent->findData("ag1"));
    f->save();
    crmWait();
    EXPECT_TRUE(saved);
    EXPECT_EQ(service->getTickets().front().agentId, "ag1");
    EXPECT_EQ(service->getTickets().front().messages.size(), 1u);
    // Assigning through the detail page moves a nouveau ticket to enCours; choosing an agent in
    // the edit form does not.
    EXPECT_EQ(service->getTickets().front().statut, StatutTicket::nouveau);
    // An empty request list at the gateway means that no mail was sent.
    EXPECT_TRUE(gateway.requests().empty());
}

TEST_F(TicketScreens, FormCreatesWithAnAgentAndNeverCreatesTwiceOnRetry) {
    tickets->loadTickets();
    // Used for both dialogs below, so the first save and the failing one start from the same
    // input. The spaces around the subject must be gone once it is stored.
    const auto fill = [&](TicketFormDialog* d) {
        d->findChild<LumoTextField*>("sujetController")->setText("  Connexion  ");
        d->findChild<LumoTextField*>("descriptionController")->setText("Impossible");
        auto* agent = d->findChild<QComboBox*>("ticketAgent");
        agent->setCurrentIndex(agent->findData("ag1"));
    };
    // A counter and not a flag, so that a callback made twice, or made by the failed save, would
    // show in the number.
    int saved = 0;
    auto* d = new TicketFormDialog(std::nullopt, [&] { ++saved; }, svc(), pile->top());
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->show();
    EXPECT_EQ(d->findChild<QComboBox*>("ticketAgent")->count(), 2) << "Non assigné and the one active account";
    fill(d);
    d->save();
    crmWait();
    EXPECT_EQ(saved, 1);
    auto t = service->getTickets().front();
    EXPECT_EQ(t.sujet, "Connexion");
    // A ticket created with an agent is enCours at once, and its history holds two entries: the
    // creation, then the assignment.
    EXPECT_EQ(t.statut, StatutTicket::enCours);
    ASSERT_EQ(t.messages.size(), 2u);
    EXPECT_EQ(t.messages[1].contenu, "Ticket assigné à Awa Diallo");
    ASSERT_FALSE(notices->notifications().empty());
    EXPECT_EQ(notices->notifications().front().title, "Ticket réassigné") << "the new ticket already names its agent";
    EXPECT_EQ(message(), "Ticket créé avec succès");

    // Storing the assignment fails once: the ticket stays, a second save assigns it.
    const std::string table = quoteIdentifier(TicketIsar::schema().name());
    // The trigger stops updates and lets inserts through. Creating the ticket therefore succeeds,
    // and the assignment that follows, an update of the same row, fails.
    db().withWriteConnection([&](SqliteConnection& c) {
        c.exec("CREATE TRIGGER ticket_no_update BEFORE UPDATE ON " + table +
               " BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
    });
    auto* r = new TicketFormDialog(std::nullopt, [&] { ++saved; }, svc(), pile->top());
    r->setAttribute(Qt::WA_DeleteOnClose);
    r->show();
    fill(r);
    r->save();
    crmWait();
    // The count stays at 1 because the callback waits for the whole save. The dialog remains open
    // with its input so that the user can try again.
    EXPECT_EQ(saved, 1);
    EXPECT_TRUE(r->isVisible());
    EXPECT_TRUE(message().startsWith("Erreur: ")) << message().toStdString();
    // The dialog remembers the ticket it managed to insert; the retry works on that one and
    // inserts nothing.
    ASSERT_TRUE(r->createdTicket());
    EXPECT_EQ(service->getTickets().size(), 2u);
    db().withWriteConnection([&](SqliteConnection& c) { c.exec("DROP TRIGGER ticket_no_update"); });
    r->save();
    crmWait();
    EXPECT_EQ(saved, 2);
    ASSERT_EQ(service->getTickets().size(), 2u) << "no second ticket";
    // Both tickets end up alike, with status enCours and two entries each: the retry has neither
    // skipped the assignment nor repeated the creation entry.
    for (const auto& s : service->getTickets()) {
        EXPECT_EQ(s.statut, StatutTicket::enCours);
        EXPECT_EQ(s.messages.size(), 2u);
    }
}

TEST_F(TicketScreens, ListSearchesFiltersSortsAndReloadsAfterTheDetail) {
    auto* screen = new TicketsScreen(svc(), &refresh);
    pile->push(screen);
    // The constructor already starts a load; the empty page shows only once that load has ended.
    crmWait();
    EXPECT_EQ(screen->findChild<QLabel*>("ticketsEmptyTitle")->text(), "Aucun ticket");
    EXPECT_EQ(screen->findChild<QLabel*>("ticketsEmptyHint")->text(), "Créez votre premier ticket");
    // A search is enough to change the wording: the list is then empty because of the filter, not
    // because no ticket exists.
    screen->setSearch("zzz");
    EXPECT_EQ(screen->findChild<QLabel*>("ticketsEmptyTitle")->text(), "Aucun ticket trouvé");
    EXPECT_EQ(screen->findChild<QLabel*>("ticketsEmptyHint")->text(), "Essayez de modifier vos filtres");
    EXPECT_TRUE(screen->findChild<QPushButton*>("ticketsFab")->isVisible());
    EXPECT_EQ(screen->findChild<QPushButton*>("ticketsFab")->text(), "Nouveau ticket");

    // The tickets differ in priority, status and age so that each sort and filter below has a
    // single right answer. Ticket 1 is the newest but has the lowest priority used here.
    stored("1", StatutTicket::nouveau, PrioriteTicket::faible, 9);
    stored("2", StatutTicket::resolu, PrioriteTicket::critique, 1);
    stored("3", StatutTicket::enCours, PrioriteTicket::normal, 3);
    stored("4", StatutTicket::enCours, PrioriteTicket::normal, 5);
    Ticket abc = stored("5", StatutTicket::resolu, PrioriteTicket::normal, 2);
    abc.description = "Voir ABC";
    abc.sujet = "Sans";
    service->updateTicket(abc);
    // Shares its description with ticket 5 but is nouveau: searching abc with the resolu filter
    // must return 5 alone, so text and status have to match together.
    Ticket ouvert = stored("6", StatutTicket::nouveau, PrioriteTicket::normal, 1);
    ouvert.description = "Voir ABC";
    ouvert.sujet = "Autre";
    service->updateTicket(ouvert);
    screen->setSearch("");
    screen->loadTickets();
    crmWait();
    const auto ids = [&] {
        std::vector<std::string> out;
        for (const auto& t : screen->shownTickets()) out.push_back(t.id);
        return out;
    };
    // Ticket 2 leads as critique although it is among the oldest. The four normal ones follow by
    // jour 5, 3, 2, 1, hence 4, 3, 5, 6. Ticket 1 closes as faible.
    EXPECT_EQ(ids(), (std::vector<std::string>{"2", "4", "3", "5", "6", "1"})) << "highest level first, then newest";
    EXPECT_EQ(screen->findChild<QLabel*>("statTotal")->text(), "6");
    EXPECT_EQ(screen->findChild<QLabel*>("statResolus")->text(), "2");

    struct Cas {
        QString search;
        std::optional<StatutTicket> statut;
        std::vector<std::string> expected;
    };
    // Letter case does not matter, part of the number or of the subject is enough, and a lone
    // space hides nothing.
    for (const auto& c : std::vector<Cas>{{"tick", std::nullopt, {"2", "4", "3", "5", "6", "1"}},
                                          {"TiCk-2026-003", std::nullopt, {"3"}},
                                          {" ", std::nullopt, {"2", "4", "3", "5", "6", "1"}},
                                          {"sujet 4", std::nullopt, {"4"}},
                                          {"abc", StatutTicket::resolu, {"5"}},
                                          {"", StatutTicket::enCours, {"4", "3"}}}) {
        // Both filters are set in every round, so no case inherits one from the case before.
        // Either call filters again at once, without waiting.
        screen->setStatusFilter(c.statut);
        screen->setSearch(c.search);
        EXPECT_EQ(ids(), c.expected) << c.search.toStdString();
    }

    // Back from the detail page the list reloads with the same filters.
    screen->setStatusFilter(StatutTicket::enCours);
    screen->setSearch("");
    screen->openTicketDetail("3");
    crmWait();
    // Three pages: the one on the stack from the start, the list, and the detail.
    ASSERT_EQ(pile->depth(), 3);
    // Stored behind the screens' back while the detail is on top, so it can appear in the list
    // only if coming back loads again. Being critique, it has to come first.
    stored("7", StatutTicket::enCours, PrioriteTicket::critique, 8);
    pile->pop();
    crmWait();
    crmWait();
    EXPECT_EQ(ids(), (std::vector<std::string>{"7", "4", "3"}));

    // Without "creer": no button.
    users->setCurrentUser(users::User{.id = "u", .directPermissions = users::PermissionMap{{"crm_tickets", {"modifier"}}}});
    // A new screen is needed, because the right to create is read once, in the constructor.
    auto* lecteur = new TicketsScreen(svc(), &refresh);
    pile->push(lecteur);
    crmWait();
    EXPECT_FALSE(lecteur->mayCreate());
    EXPECT_FALSE(lecteur->findChild<QPushButton*>("ticketsFab")->isVisible());
}

// Pictures for the eye, written when TAVRIN_SCREENSHOT_DIR is set.
// The cards come in one after the other, fading and rising; a chosen chip
// takes its colour over 200 ms.
TEST_F(TicketScreens, CardsAndChipsComeInAnimated) {
    for (const char* id : {"1", "2", "3"}) stored(id, StatutTicket::nouveau, PrioriteTicket::normal, 1);
    auto* screen = new TicketsScreen(svc(), &refresh);
    pile->push(screen);
    crmWait();
    ASSERT_EQ(screen->shownTickets().size(), 3u);
    QVariantAnimation* entry = nullptr;
    QVariantAnimation* chips = nullptr;
    // Two animations are direct children of the screen. The chips' one is known by its 200 ms; the
    // cards' one can never last that long, as it starts at 300. Looking only at direct children
    // keeps out those of inner widgets.
    for (auto* a : screen->findChildren<QVariantAnimation*>(Qt::FindDirectChildrenOnly))
        (a->duration() == 200 ? chips : entry) = a;
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->duration(), 300 + 50 * 2) << "the last card ends 50 ms per position later";
    // Started again by hand, since cardEntry() answers 1 whenever the animation is not running.
    // The test then sets the time itself and does not wait.
    entry->start();
    entry->setCurrentTime(0);
    EXPECT_DOUBLE_EQ(screen->cardEntry(0), 0);
    // Card 0 takes 300 ms and is done. Card 2 takes 400 ms, so it is three quarters through its
    // time and not yet at 1.
    entry->setCurrentTime(300);
    EXPECT_DOUBLE_EQ(screen->cardEntry(0), 1);
    EXPECT_LT(screen->cardEntry(2), 1);
    EXPECT_GT(screen->cardEntry(2), 0);
    entry->setCurrentTime(400);
    EXPECT_DOUBLE_EQ(screen->cardEntry(2), 1);

    ASSERT_NE(chips, nullptr);
    screen->findChild<QPushButton*>("chip_resolu")->click();
    EXPECT_DOUBLE_EQ(screen->chipsChange(), 0) << "starts from the previous selection";
    EXPECT_EQ(chips->state(), QAbstractAnimation::Running);
    // Jumps to the end of the 200 ms; the change of value restyles the chips, and the chosen one
    // gets its white text.
    chips->setCurrentTime(200);
    EXPECT_DOUBLE_EQ(screen->chipsChange(), 1);
    EXPECT_TRUE(screen->findChild<QPushButton*>("chip_resolu")->styleSheet().contains("color: #ffffff"));
    crmWait();  // the filter's reload ends before the next test
}

TEST_F(TicketScreens, Screenshots) {
    // The checks here run with or without the folder set; only the writing of the images depends
    // on it.
    stored("1", StatutTicket::nouveau, PrioriteTicket::critique, 2);
    stored("2", StatutTicket::enCours, PrioriteTicket::urgent, 8);
    stored("3", StatutTicket::resolu, PrioriteTicket::normal, 9);
    auto* screen = new TicketsScreen(svc(), &refresh);
    pile->push(screen);
    crmWait();
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (!dir.isEmpty()) pile->grab().save(dir + "/crm_tickets.png");
    // The service mails the customer through the gateway: screens call it from a worker.
    tavrin::testing::offGuiThread([&] {
        tickets->assignerTicket("1", "ag1", "Awa Diallo", "a", "Ada Admin");
        tickets->ajouterMessage("1", "a", "Ada Admin", "Nous regardons le problème.", true);
    });
    // Opened after the assignment and the message, and it loads again, so the page shows both.
    auto* detail = openDetail("1");
    crmWait();
    QTest::qWait(500);
    if (!dir.isEmpty()) pile->grab().save(dir + "/crm_ticket_detail.png");
    EXPECT_TRUE(detail->ticket());
    // The test does not set WA_DeleteOnClose on this dialog and deletes it itself after closing
    // it.
    auto* d = new TicketFormDialog(std::nullopt, [] {}, svc(), pile->top());
    d->show();
    crmWait();
    if (!dir.isEmpty()) d->grab().save(dir + "/crm_ticket_form.png");
    d->close();
    delete d;
}

}  // namespace
}  // namespace tavrin::crm::ticket_screens_testing
