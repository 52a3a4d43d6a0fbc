/*
 * Drives the lead list and the lead form through their widgets and modal dialogs, then checks what
 * is shown, what the service stored and which notices went out. The list tests push a LeadScreen
 * on the fixture's page stack; the form tests open a LeadFormDialog whose save callback either
 * keeps the lead in a vector or goes through LeadScreen::storeNew. Loads and writes finish later,
 * so crmWait() stands between an action and the checks that need its result. A modal dialog blocks
 * the call that opens it, so its handler is registered with crmOnNextModal beforehand, and the
 * flag it returns tells whether the handler ran.
 */
#include "features/crm/leads/screens/lead_screen.h"

#include <gtest/gtest.h>

#include <set>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTest>

#include "core/theme/lumo_text_field.h"
#include "features/crm/leads/screens/lead_detail_screen.h"
#include "features/crm/leads/screens/lead_screens_test_support.h"
#include "features/crm/leads/widgets/lead_form_dialog.h"
#include "features/crm/widgets/add_prospect_form.h"

namespace tavrin::crm::lead_screen_testing {
namespace {

using namespace tavrin::testing::crm_screens;
using namespace tavrin::testing::lead_screens;

class LeadListPage : public LeadScreensTest {
protected:
    // Opens the list as the user current at that moment. Leads added beforehand come with the
    // first load; the first test adds some later and has to move the refresh counter and wait
    // again.
    LeadScreen* open() {
        auto* s = new LeadScreen(screenServices());
        pile->push(s);
        crmWait();
        return s;
    }
    QString text(QWidget* s, const char* name) { return s->findChild<QLabel*>(name)->text(); }
    // Keeps the order of filteredLeads(), so that comparing the result checks the filter and the
    // sort together.
    std::vector<std::string> titles(LeadScreen* s) {
        std::vector<std::string> out;
        for (const auto& l : s->filteredLeads()) out.push_back(l.titre);
        return out;
    }
};

TEST_F(LeadListPage, FiguresCountEveryLeadWhateverTheSearch) {
    LeadScreen* s = open();
    // The page must not force its window beyond 1280 by 800.
    EXPECT_LE(s->minimumSizeHint().width(), 1280);
    EXPECT_LE(s->minimumSizeHint().height(), 800);
    EXPECT_EQ(text(s, "statTotal"), "0");
    EXPECT_EQ(text(s, "statEnCours"), "0");
    EXPECT_EQ(text(s, "statValeur"), "0K");
    // With no lead there is nothing to divide by, and the rate must still read as zero.
    EXPECT_EQ(text(s, "statTaux"), "0%");
    EXPECT_TRUE(s->findChild<QLabel*>("leadEmpty")->isVisible());

    // One lead won, one lost and one still open, so that each figure has something to count and
    // something to leave out.
    auto a = lead("l1", "Dépôt", 1500, LeadStatus::gagne);
    a.prospectNom = "Awa Diallo";
    service->addLead(a);
    service->addLead(lead("l2", "Site web", 1000, LeadStatus::perdu));
    service->addLead(lead("l3", "Caisses", 0, LeadStatus::negociation));
    refresh.set(1);
    crmWait();
    EXPECT_EQ(text(s, "statTotal"), "3");
    // Only the lead in negotiation is in progress; the won and the lost one are not.
    EXPECT_EQ(text(s, "statEnCours"), "1");
    // The lost lead's amount counts too: 1500 + 1000 + 0 = 2500, shown as 3K. Without it, 1500
    // would give 2K.
    EXPECT_EQ(text(s, "statValeur"), "3K") << "2 500 rounds half up";
    // One won out of all three leads. Measured against the closed ones alone, it would be 1 of 2,
    // or 50%.
    EXPECT_EQ(text(s, "statTaux"), "33%");
    EXPECT_TRUE(s->findChild<QListView*>("leadList")->isVisible());

    // Typed in the field: the prospect's name matches, case aside; the figures stay.
    QTest::keyClicks(qobject_cast<QLineEdit*>(s->findChild<LumoTextField*>("leadSearch")->editor()), "DIALLO");
    EXPECT_EQ(titles(s), std::vector<std::string>{"Dépôt"});
    EXPECT_EQ(text(s, "statTotal"), "3");

    // The search is still on and hides l2, yet its change must reach the figures: 2 won of 3 is
    // 66.67.
    service->updateLead(lead("l2", "Site web", 1000, LeadStatus::gagne));
    refresh.set(2);
    crmWait();
    EXPECT_EQ(text(s, "statTaux"), "66%") << "truncated, not rounded";
}

TEST_F(LeadListPage, FiltersTheirChipAndThePrioritySort) {
    // l2 and l3 share a status, l3 and l4 a priority, so only the two filters together leave l3
    // alone.
    service->addLead(lead("l1", "Basse", 10, LeadStatus::nouveau, LeadPriority::basse));
    service->addLead(lead("l2", "Urgente", 20, LeadStatus::qualifie, LeadPriority::urgente));
    service->addLead(lead("l3", "Haute qualifiée", 30, LeadStatus::qualifie, LeadPriority::haute));
    service->addLead(lead("l4", "Haute nouvelle", 40, LeadStatus::nouveau, LeadPriority::haute));
    LeadScreen* s = open();
    auto chip = s->findChild<QPushButton*>("leadFilterChip");
    EXPECT_FALSE(chip->isVisible());

    // Through the filter dialog, one choice per opening.
    auto pick = [&](const char* name) {
        // The handler runs later, inside showFilterDialog(), hence the copy of `name`.
        auto ran = crmOnNextModal("leadFilterDialog", [name](QWidget* w) {
            QTest::mouseClick(w->findChild<QPushButton*>(name), Qt::LeftButton);
        });
        s->showFilterDialog();
        EXPECT_TRUE(*ran) << name;
    };
    pick("filterStatus_qualifie");
    pick("filterPriority_haute");
    EXPECT_EQ(titles(s), std::vector<std::string>{"Haute qualifiée"});
    ASSERT_TRUE(chip->isVisible());
    // With both filters on, the status comes first in the chip; the priority leads only once the
    // status is cleared.
    EXPECT_TRUE(chip->text().startsWith(QStringLiteral("Qualifié"))) << chip->text().toStdString();
    pick("filterStatus_qualifie");  // the selected chip again clears that filter alone
    EXPECT_EQ(s->filter().priorite, LeadPriority::haute);
    EXPECT_TRUE(chip->text().startsWith(QStringLiteral("Haute")));
    // Sets the second filter again, so that the single click on the chip has two to clear.
    pick("filterStatus_nouveau");
    QTest::mouseClick(chip, Qt::LeftButton);
    EXPECT_FALSE(s->filter().status);
    EXPECT_FALSE(s->filter().priorite);
    EXPECT_FALSE(chip->isVisible());

    auto sorted = crmOnNextModal("leadSortDialog", [](QWidget* w) {
        QTest::mouseClick(w->findChild<QRadioButton*>("sortPriorite"), Qt::LeftButton);
    });
    s->showSortDialog();
    ASSERT_TRUE(*sorted);
    const auto t = titles(s);
    ASSERT_EQ(t.size(), 4u);
    // l3 and l4 have the same priority, so their order between themselves is left open and only
    // the two ends are checked.
    EXPECT_EQ(t.front(), "Urgente");
    EXPECT_EQ(t.back(), "Basse");
}

TEST_F(LeadListPage, WithoutRightsNoButtonAndTheDeletionDoesNothing) {
    service->addLead(lead("l1", "Dépôt"));
    // "modifier" is the one right given on leads: neither creating nor deleting comes with it. The
    // user is set before open() so that the screen starts with these rights.
    users->setCurrentUser(users::User{.id = "u_vue", .directPermissions = users::PermissionMap{{"crm_leads", {"modifier"}}}});
    LeadScreen* s = open();
    EXPECT_FALSE(s->findChild<QPushButton*>("leadFab")->isVisible());
    EXPECT_FALSE(s->mayDelete());
    LeadDetailScreen* d = s->openLeadDetail(s->filteredLeads().at(0));
    EXPECT_EQ(pile->top(), d);
    // Called directly, without the detail page or its confirmation, so it is the list's own
    // handling that has to stop the deletion. It does so silently: the lead stays and no message
    // appears.
    s->storeDeleted("l1");
    crmWait();
    EXPECT_EQ(service->getLeads().size(), 1u);
    EXPECT_TRUE(message().isEmpty());
}

// The detail page's changes are stored by the list; an assignment there
// brings the agent both notices.
TEST_F(LeadListPage, TheDetailsChangesAreStoredHere) {
    service->addLead(lead("l1", "Dépôt"));
    LeadScreen* s = open();
    QListView* list = s->findChild<QListView*>("leadList");
    // The click goes to the viewport, which receives a list view's mouse events, at the centre of
    // the first card.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
    auto* d = qobject_cast<LeadDetailScreen*>(pile->top());
    ASSERT_TRUE(d);
    // The priority and the agent are changed with no wait between them. Both must be in the stored
    // lead, so the second write may not put back the old priority.
    d->changePriority(LeadPriority::urgente);
    const users::User agent{.id = "u_paul", .firstName = "Paul", .lastName = "Mbemba"};
    d->assignAgent(agent);
    crmWait();
    const auto stored = service->getLeads();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].priorite, LeadPriority::urgente);
    EXPECT_EQ(stored[0].agentId, "u_paul");
    // The priority change leaves a history entry; the assignment adds none.
    ASSERT_EQ(stored[0].history.size(), 1u);
    EXPECT_EQ(stored[0].history[0].action, "priority_changed");
    std::set<std::string> messages;
    for (const auto& n : noticesOf("u_paul")) messages.insert(n.message);
    EXPECT_EQ(messages, (std::set<std::string>{"Vous avez été assigné au lead: Dépôt"}))
        << "the page's assignment tells the agent once";

    auto confirmed = crmOnNextModal("deleteLeadConfirm", [](QWidget* w) {
        QTest::mouseClick(w->findChild<QPushButton*>("confirmOk"), Qt::LeftButton);
    });
    // Returns once the confirmation is answered; the wait after it lets the deletion finish before
    // the page stack, the service and the message are checked.
    d->confirmDelete();
    crmWait();
    EXPECT_TRUE(*confirmed);
    EXPECT_EQ(pile->top(), s) << "the page closes";
    EXPECT_TRUE(service->getLeads().empty());
    EXPECT_EQ(message(), "Lead supprimé avec succès");
}

class LeadFormPage : public LeadScreensTest {
protected:
    // Without a callback of its own, a test gets one that keeps the lead in `saved` and reports
    // success through `done`, on which the dialog is accepted.
    std::unique_ptr<LeadFormDialog> form(std::function<void(const Lead&, LeadFormDialog::Done)> save = {}) {
        if (!save)
            save = [this](const Lead& l, LeadFormDialog::Done done) {
                saved.push_back(l);
                done(true);
            };
        // The dialog has a Qt parent as well as this owner. The pointer must be released before
        // the page stack is destroyed, or the dialog would be deleted twice; the tests hold it in
        // a local variable.
        auto f = std::make_unique<LeadFormDialog>(save, screenServices().form, pile.get());
        crmWait();
        return f;
    }
    LumoTextField* field(QWidget* f, const char* name) { return f->findChild<LumoTextField*>(name); }
    // The defaults pass the form's checks, so a test only names the value it wants to vary.
    void fill(QWidget* f, const QString& montant = "1500", const QString& proba = "50") {
        field(f, "titreController")->setText("Refonte");
        field(f, "montantController")->setText(montant);
        field(f, "probabiliteController")->setText(proba);
    }
    // The agent picker offers every account, the seeded administrator too.
    static users::User paul(const LeadFormDialog& f) {
        for (const auto& u : f.agents())
            if (u.id == "u_paul") return u;
        // ADD_FAILURE doesn't end the test, so an empty user is still returned.
        ADD_FAILURE() << "no such agent";
        return {};
    }
    std::vector<Lead> saved;
};

TEST_F(LeadFormPage, ProbabilityAmountTitleAndDescriptionRules) {
    struct Case {
        const char* proba;
        const char* message;
    };
    // Both ends of the range, the first value above it and an empty field. An empty message means
    // that the form must accept and close.
    for (const Case& c : std::vector<Case>{{"0", ""}, {"100", ""}, {"101", "Saisissez une valeur entre 0 et 100"}, {"", "Obligatoire"}}) {
        auto f = form();
        fill(f.get(), "1500", c.proba);
        f->saveLead();
        crmWait();
        EXPECT_EQ(field(f.get(), "probabiliteController")->errorText(), QString::fromUtf8(c.message)) << c.proba;
        EXPECT_EQ(f->result() == QDialog::Accepted, std::string(c.message).empty()) << c.proba;
    }
    // Two of the four cases were saved: the refused ones never reached the callback. The second is
    // the upper bound, 100.
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1].probabilite, 100);

    auto f = form();
    auto* montant = qobject_cast<QLineEdit*>(field(f.get(), "montantController")->editor());
    QTest::keyClicks(montant, "12a,3.5");
    // No wait is needed before reading the error: a refused field is marked during the call
    // itself.
    f->saveLead();
    EXPECT_FALSE(field(f.get(), "montantController")->errorText().isEmpty()) << "refused at the field, never read as 0";
    // A space between thousands is accepted and the amount is read as 1235, so the title is now
    // what holds the save back.
    montant->setText(QString::fromUtf8("1 235"));
    f->saveLead();
    EXPECT_EQ(field(f.get(), "titreController")->errorText(), "Le titre est obligatoire");
    // Only an empty title is refused; spaces alone pass. The probability isn't filled in on this
    // form, so the save also relies on the field starting with a valid value.
    field(f.get(), "titreController")->setText("   ");
    field(f.get(), "descriptionController")->setText("");
    f->saveLead();
    crmWait();
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[2].titre, "   ") << "kept as typed";
    // An empty description is saved as no value, not as an empty string.
    EXPECT_FALSE(saved[2].description);
    EXPECT_DOUBLE_EQ(saved[2].montantEstime, 1235);
    EXPECT_FALSE(saved[2].agentId);
    EXPECT_TRUE(saved[2].history.empty());
    EXPECT_EQ(saved[2].updatedAt, saved[2].dateCreation);

    auto vide = form();
    fill(vide.get(), "");
    vide->saveLead();
    EXPECT_EQ(field(vide.get(), "montantController")->errorText(), "Le montant est obligatoire");
}

TEST_F(LeadFormPage, ContactsClientsThenProspectsByFamilyName) {
    service->addContact(clients::Contact{.id = "cli_1", .code = "CLI_0001", .nom = "Ndiaye", .prenom = "Moussa"});
    service->addProspect(Prospect{.id = "pros_1", .nom = "Diallo", .prenom = "Awa", .entreprise = "Sahel SARL",
                                  .email = "awa@sahel.sn", .telephone = "690", .source = "Web",
                                  .dateCreation = DateTime::now(), .derniereActivite = DateTime::now()});
    auto f = form();
    ASSERT_EQ(f->contacts().size(), 2u);
    // By name alone Diallo would come before Ndiaye, so this order shows that clients go first. A
    // client is listed by first and family name, a prospect by family name only.
    EXPECT_EQ(f->contacts()[0].nom, "Moussa Ndiaye");
    EXPECT_TRUE(f->contacts()[0].client);
    EXPECT_EQ(f->contacts()[1].nom, "Diallo");

    auto picked = crmOnNextModal("contactPicker", [](QWidget* w) {
        auto* list = w->findChild<QListWidget*>("pickerList");
        // The picker has one row ahead of the contacts, so contact 1 is on row 2 and the client,
        // contact 0, on row 1.
        EXPECT_EQ(list->item(2)->text(), "Diallo\nProspect");
        emit list->itemClicked(list->item(1));
    });
    f->selectProspect();
    ASSERT_TRUE(*picked);
    fill(f.get());
    f->saveLead();
    crmWait();
    ASSERT_EQ(saved.size(), 1u);
    // A client's id goes into prospectId as well; the lead has no separate field for it here.
    EXPECT_EQ(saved[0].prospectId, "cli_1");
    EXPECT_EQ(saved[0].prospectNom, "Moussa Ndiaye");
}

TEST_F(LeadFormPage, ANewProspectIsAssociatedOnlyWhenStored) {
    auto f = form();
    // Giving up the prospect form must leave the lead without a contact.
    auto cancelled = crmOnNextModal("addProspectForm", [](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
    f->createNewProspect();
    crmWait();
    EXPECT_TRUE(*cancelled);
    EXPECT_FALSE(f->chosenContactId());

    // Its last activity lies five hours ahead, later than that of the prospect about to be
    // created. A form that looked up the new prospect by latest activity would pick this one.
    service->addProspect(Prospect{.id = "pros_0", .nom = "Ancien", .prenom = "Déjà", .entreprise = "X",
                                  .email = "a@x.sn", .telephone = "1", .source = "Web",
                                  .dateCreation = DateTime::now(), .derniereActivite = DateTime::now() + std::chrono::hours(5)});
    auto made = crmOnNextModal("addProspectForm", [](QWidget* w) {
        for (auto [n, v] : std::vector<std::pair<const char*, const char*>>{
                 {"prenomField", "Awa"}, {"nomField", "Diallo"}, {"entrepriseField", "Sahel"}, {"emailField", "awa@sahel.sn"},
                 {"telephoneField", "690"}})
            w->findChild<LumoTextField*>(n)->setText(v);
        QTest::mouseClick(w->findChild<QPushButton*>("prospectFormCreate"), Qt::LeftButton);
    });
    f->createNewProspect();
    crmWait();
    EXPECT_TRUE(*made);
    EXPECT_EQ(f->chosenContactName(), "Awa Diallo");
    ASSERT_TRUE(f->chosenContactId());
    EXPECT_TRUE(f->chosenContactId()->starts_with("pros_"));
    EXPECT_NE(*f->chosenContactId(), "pros_0") << "the one stored, not the last of the list";
}

TEST_F(LeadFormPage, TheAgentHearsOnlyOfAStoredLead) {
    // Has both an email and a phone number, so that the notification can go out by each channel.
    service->addUser(users::User{.id = "u_paul", .username = "paul", .email = "paul@x.cg", .firstName = "Paul",
                                 .lastName = "Mbemba", .phone = "06 123 45 67"});
    LeadScreen* s = new LeadScreen(screenServices());
    pile->push(s);
    crmWait();
    // Refused by the store: nobody is told and the dialog keeps its fields.
    users->setCurrentUser(users::User{.id = "u_vue"});
    {
        // The form learns the outcome only through `done`, which storeNew receives. It must stay
        // open when the store refuses the lead.
        LeadFormDialog f([s](const Lead& l, LeadFormDialog::Done done) { s->storeNew(l, std::move(done)); },
                         screenServices().form, s);
        crmWait();
        f.chooseAgent(paul(f));
        fill(&f);
        f.saveLead();
        crmWait();
        EXPECT_NE(f.result(), QDialog::Accepted);
        EXPECT_TRUE(message().startsWith(QStringLiteral("Erreur lors de la création: "))) << message().toStdString();
        EXPECT_TRUE(noticesOf("u_paul").empty());
        // Neither an email nor a WhatsApp message was requested for the refused lead.
        EXPECT_TRUE(gateway.requests().empty());
    }
    // The same steps with the administrator's rights, on a new form, so that the user is the
    // difference that matters.
    users->setCurrentUser(admin);
    LeadFormDialog f([s](const Lead& l, LeadFormDialog::Done done) { s->storeNew(l, std::move(done)); },
                     screenServices().form, s);
    crmWait();
    f.chooseAgent(paul(f));
    fill(&f);
    f.saveLead();
    crmWait();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    ASSERT_EQ(service->getLeads().size(), 1u);
    const Lead stored = service->getLeads()[0];
    EXPECT_EQ(stored.agentNom, "Paul Mbemba");
    const auto n = noticesOf("u_paul");
    ASSERT_EQ(n.size(), 1u);
    EXPECT_EQ(n[0].title, "Nouveau lead assigné");
    EXPECT_EQ(n[0].message, "Lead: Refonte");
    // The notice points to the lead under the id it was stored with.
    EXPECT_EQ(n[0].targetId, stored.id);
    EXPECT_EQ((*n[0].metadata)["leadStatus"], "nouveau");
    const auto reqs = gateway.requests();
    // One request for each channel, the email first.
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].path, "/send_email");
    EXPECT_EQ(reqs[1].path, "/send_whatsapp_france");
    EXPECT_EQ(message(), "Lead créé et notification envoyée à Paul Mbemba");
}

}  // namespace
}  // namespace tavrin::crm::lead_screen_testing
