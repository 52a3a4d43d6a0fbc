#include "features/crm/leads/services/lead_pipeline.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "core/database/record_patch.h"
#include "features/devis/services/devis_service.h"
#include "features/facturation/services/facturation_service_fixture.h"
#include "features/messagerie/services/messaging_service.h"
#include "features/notifications/services/notification_service.h"
#include "gateway_stand_in.h"
#include "platform/sqlite.h"

namespace tavrin::crm::lead_pipeline_testing {
namespace {

using namespace std::chrono_literals;

// Pipelines made here capture this and hold raw pointers to the services below, so they must stay
// local to a test body and be gone before TearDown.
class LeadPipelines : public facturation::testing::FacturationServiceTest {
protected:
    // The base runs first because both services take pointers to its database, and the quote
    // service also takes its invoicing service.
    void SetUp() override {
        FacturationServiceTest::SetUp();
        devisSvc = std::make_unique<devis::DevisService>(devis::DevisService::Options{.database = service.get(), .facturation = fs.get()});
        notices = std::make_unique<notifications::NotificationService>(notifications::NotificationService::Options{.database = service.get()});
        // The id matches the prospectId of sample(): this is the record that a move to qualifie
        // converts.
        service->addProspect(Prospect{.id = "pros_1",
                                      .nom = "Diallo",
                                      .prenom = "Awa",
                                      .entreprise = "Sahel SARL",
                                      .email = "awa@sahel.sn",
                                      .telephone = "690123456",
                                      .source = "Web",
                                      .dateCreation = DateTime::local(2026, 1, 2, 9, 0),
                                      .derniereActivite = DateTime::local(2026, 1, 2, 9, 0)});
    }
    // Reverse order of SetUp: the services go before the base takes away the database they point
    // to.
    void TearDown() override {
        notices.reset();
        devisSvc.reset();
        FacturationServiceTest::TearDown();
    }
    // Starts with no agent, quote, activity or history, so whatever a test finds there was put by
    // the pipeline or by the test itself. Tests needing a variation change the copy before handing
    // it to make().
    Lead sample() const {
        return Lead{.id = "1780000000000_abcdef01",
                    .titre = "Équipement du dépôt",
                    .description = "Dix postes",
                    .montantEstime = 1500,
                    .status = LeadStatus::contactEtabli,
                    .priorite = LeadPriority::haute,
                    .source = LeadSource::salon,
                    .prospectId = "pros_1",
                    .prospectNom = "Awa Diallo",
                    .dateCreation = DateTime::local(2026, 1, 3, 9, 0),
                    .probabilite = 40};
    }
    // The pipeline works on the lead as stored: it is stored first.
    std::unique_ptr<LeadPipeline> make(Lead lead, const MessagingService* messaging = nullptr) {
        // A second make() in one test meets the same id, so it overwrites the stored lead instead
        // of adding another. Store and working lead then agree again, whatever the first pipeline
        // wrote.
        bool stocke = false;
        for (const auto& l : service->getLeads()) stocke |= l.id == lead.id;
        if (stocke) service->updateLead(lead);
        else service->addLead(lead);
        // The lead is moved only here, after the store has taken its values. The user callback
        // returns acteur as it stands at each call, and a null messaging falls back to the
        // fixture's client, so no pipeline made here reaches the process's messaging service.
        return std::make_unique<LeadPipeline>(std::move(lead), [this](const Lead& l) { updates.push_back(l); },
                                              LeadPipeline::Services{.database = service.get(),
                                                                     .devis = devisSvc.get(),
                                                                     .notifications = notices.get(),
                                                                     .messaging = messaging ? messaging : &gatewayClient,
                                                                     .currentUser = [this] { return acteur; }});
    }

    // Writes the status straight to the database, without the quote service and its conditions for
    // sending. The quote must exist, since the lookup is dereferenced at once. Returns the number
    // so that a caller can build the expected message.
    std::string marquerEnvoye(const std::string& id) {
        auto d = *devisSvc->getDevisById(id);
        d.statut = devis::StatutDevis::envoye;
        service->updateDevis(d);
        return d.numero;
    }
    std::unique_ptr<devis::DevisService> devisSvc;
    std::unique_ptr<notifications::NotificationService> notices;
    // Declared before gatewayClient, whose initializer asks it for its URL; members are built in
    // declaration order.
    tavrin::testing::GatewayStandIn gateway;
    MessagingService gatewayClient{MessagingService::Options{gateway.url(), "Pharmacie du Port", 10s}};
    // An administrator by default, so that tests not about rights are not refused;
    // RightsPerOperation replaces it with users holding chosen keys.
    std::optional<users::User> acteur = users::User{.id = "u_admin", .firstName = "Ada", .lastName = "Admin", .isAdmin = true};
    std::vector<Lead> updates;
};

TEST_F(LeadPipelines, StatusEventsAndTheSameStatusAgain) {
    // Without a prospect, the move to qualifie has nothing to convert and returns no message.
    auto p = make([&] { Lead l = sample(); l.prospectId.reset(); return l; }());
    EXPECT_FALSE(p->changeStatus(LeadStatus::negociation));
    // The first press went through, so this is a new action with a new event id. The status seen
    // and the status stored are both negociation, so nothing refuses it and a second event is
    // written, from negociation to negociation.
    EXPECT_FALSE(p->changeStatus(LeadStatus::negociation));
    EXPECT_FALSE(p->changeStatus(LeadStatus::qualifie)) << "no prospect: only the event";
    ASSERT_EQ(updates.size(), 3u);
    // h refers into updates, and the next operation appends there, which may move the leads. It is
    // therefore used only before changePriority, and the event is looked up anew after it.
    const auto& h = updates.back().history;
    ASSERT_EQ(h.size(), 3u);
    EXPECT_EQ(h[0].action, "status_changed");
    EXPECT_EQ(h[0].description, "Statut changé de \"" + std::string(leadStatusLabel(LeadStatus::contactEtabli)) +
                                    "\" à \"" + std::string(leadStatusLabel(LeadStatus::negociation)) + "\"");
    EXPECT_EQ(h[1].description, "Statut changé de \"" + std::string(leadStatusLabel(LeadStatus::negociation)) +
                                    "\" à \"" + std::string(leadStatusLabel(LeadStatus::negociation)) + "\"");
    EXPECT_EQ((*h[0].metadata)["oldStatus"], "contactEtabli");
    EXPECT_EQ((*h[0].metadata)["newStatus"], "negociation");
    EXPECT_EQ(h[0].userName, "Ada Admin");
    EXPECT_FALSE(h[0].userId);
    EXPECT_NE(h[0].id, h[1].id) << "two events of one millisecond keep their own ids";
    // A stage move leaves the probability alone: still the 40 of sample() after three moves.
    EXPECT_EQ(updates.back().probabilite, 40);
    EXPECT_EQ(updates.back().status, LeadStatus::qualifie);

    p->changePriority(LeadPriority::urgente);
    const auto& e = updates.back().history.back();
    EXPECT_EQ(e.action, "priority_changed");
    EXPECT_EQ(e.description, "Priorité changée de \"" + std::string(leadPriorityLabel(LeadPriority::haute)) + "\" à \"" +
                                 std::string(leadPriorityLabel(LeadPriority::urgente)) + "\"");
    EXPECT_EQ((*e.metadata)["oldPriority"], "haute");
    EXPECT_EQ((*e.metadata)["newPriority"], "urgente");

    // The pipeline built while a user was logged in sees the logout, because the user is asked for
    // at each call.
    acteur = std::nullopt;
    EXPECT_EQ(p->currentUserName(), "Utilisateur inconnu");
}

TEST_F(LeadPipelines, QualifyingConvertsTheProspectAndDraftsAQuote) {
    auto p = make(sample());
    const auto msg = p->changeStatus(LeadStatus::qualifie);
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->text, "Prospect converti en client et devis créé avec succès");
    // The client takes over the prospect's id, so the lead's prospectId stays valid and now leads
    // to the client.
    EXPECT_FALSE(service->getProspectById("pros_1"));
    ASSERT_TRUE(service->getClientModelById("pros_1"));
    // Two publications: first the lead at its new stage, then the same lead linked to its quote.
    ASSERT_EQ(updates.size(), 2u);
    EXPECT_EQ(updates[0].status, LeadStatus::qualifie);
    EXPECT_FALSE(updates[0].devisId) << "the stage first: a move refused converts nobody";
    ASSERT_TRUE(updates[1].devisId);
    EXPECT_EQ(updates[1].status, LeadStatus::qualifie);
    EXPECT_EQ(updates[1].prospectId, "pros_1");
    EXPECT_EQ(service->getLeads().at(0).devisId, updates[1].devisId) << "stored";

    const auto d = devisSvc->getDevisById(*updates[1].devisId);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->id.starts_with("dev_"));
    // Two underscores, hence three parts, the first being dev.
    EXPECT_EQ(std::count(d->id.begin(), d->id.end(), '_'), 2) << d->id;
    EXPECT_TRUE(d->numero.starts_with("DEV-")) << d->numero;
    EXPECT_EQ(d->statut, devis::StatutDevis::brouillon);
    EXPECT_TRUE(d->lignes.empty());
    EXPECT_EQ(d->clientId, "pros_1");
    EXPECT_EQ(d->clientEmail, "awa@sahel.sn");
    EXPECT_EQ(d->clientTelephone, "690123456");
    // The difference in milliseconds is brought to seconds: 30 days × 86,400 = 2,592,000.
    EXPECT_EQ((d->dateValidite.millisecondsSinceEpoch() - d->dateDevis.millisecondsSinceEpoch()) / 1000, 2592000);
    EXPECT_EQ(d->notes, "Devis créé automatiquement depuis le lead: Équipement du dépôt");
    // The amount goes through decimalText, which is why 1500 reads 1500.0.
    EXPECT_EQ(d->notesInternes, "Lead ID: 1780000000000_abcdef01\nMontant estimé: 1500.0 XAF");
    EXPECT_EQ(d->createdBy, "u_admin");
    EXPECT_EQ(d->createdByName, "Ada Admin");
    // Creating the quote also produces a proforma invoice, found by its link to the quote.
    bool proforma = false;
    for (const auto& f : service->getAllFactures())
        proforma |= f.devisId == d->id && f.type == facturation::TypeFacture::proforma;
    EXPECT_TRUE(proforma);

    updates.clear();
    // The earlier action went through entirely, so this press starts a new one. Its move from
    // qualifie to qualifie is accepted and published, then the conversion fails because pros_1 is
    // no longer a prospect. The failure comes back as a message, not as an exception.
    const auto again = p->changeStatus(LeadStatus::qualifie);
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->erreur);
    EXPECT_EQ(again->text, "Erreur lors de la conversion: Prospect non trouvé");
    ASSERT_EQ(updates.size(), 1u) << "the change is recorded all the same";
    EXPECT_EQ(updates[0].history.back().action, "status_changed");
}

TEST_F(LeadPipelines, AConversionWithoutAQuoteSaysSo) {
    // Taking away the quotes table makes the quote step fail while the move and the conversion
    // still succeed.
    db().withWriteConnection([&](SqliteConnection& c) { c.exec("DROP TABLE " + quoteIdentifier("DevisIsar")); });
    auto p = make(sample());
    const auto msg = p->changeStatus(LeadStatus::qualifie);
    ASSERT_TRUE(msg);
    // A missing quote is not reported as an error, since the conversion stands; the cause goes
    // between the parentheses. Its wording comes from the database, so only the text around it is
    // compared.
    EXPECT_FALSE(msg->erreur);
    EXPECT_TRUE(msg->text.starts_with("Prospect converti en client (devis non créé : ")) << msg->text;
    EXPECT_TRUE(msg->text.ends_with(")"));
    // Only the move was published: with no quote there is no link to write.
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_FALSE(updates[0].devisId);
    EXPECT_EQ(updates[0].status, LeadStatus::qualifie);
}

TEST_F(LeadPipelines, AssignmentNotifiesInAppByMailAndWhatsApp) {
    const users::User agent{.id = "u_paul", .email = "paul@x.cg", .firstName = "Paul", .lastName = "Mbemba",
                            .phone = "06 123 45 67"};
    // Starting from another agent gives the notice an oldAgentId to carry.
    auto p = make(sample().copyWith({.agentId = "u_old", .agentNom = "Ancien"}));
    EXPECT_EQ(p->assignAgent(agent).text, "Nouvel agent notifié: Paul Mbemba");
    ASSERT_EQ(updates.size(), 1u);
    EXPECT_EQ(updates[0].agentId, "u_paul");
    EXPECT_EQ(updates[0].agentNom, "Paul Mbemba");
    EXPECT_TRUE(updates[0].history.empty());
    notices->loadNotifications();
    const auto stored = notices->getNotificationsForUser("u_paul");
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].title, "Lead assigné");
    EXPECT_EQ(stored[0].message, "Vous avez été assigné au lead: Équipement du dépôt");
    EXPECT_EQ((*stored[0].metadata)["oldAgentId"], "u_old");
    EXPECT_EQ((*stored[0].metadata)["newAgentId"], "u_paul");
    // The e-mail leaves before the WhatsApp message, and the indexes below rely on that order.
    const auto reqs = gateway.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].path, "/send_email");
    EXPECT_EQ(reqs[0].body["object"], "🎯 Nouveau lead assigné : Équipement du dépôt");
    // The mail's text travels in the field sms and its subject in object. The company is not a
    // field set on the sample lead: it comes from the stored prospect.
    const std::string body = reqs[0].body["sms"];
    EXPECT_NE(body.find("Sahel SARL"), std::string::npos) << body;
    EXPECT_NE(body.find("Awa Diallo"), std::string::npos);
    EXPECT_EQ(reqs[1].path, "/send_whatsapp_france");

    // The same agent again: every notice again, still no event.
    p->assignAgent(agent);
    EXPECT_EQ(gateway.requests().size(), 4u);
    notices->loadNotifications();
    EXPECT_EQ(notices->getNotificationsForUser("u_paul").size(), 2u);
    EXPECT_TRUE(updates.back().history.empty());
}

TEST_F(LeadPipelines, AnAgentWithoutAddressesOrAGatewayGetsTheNoticeOnly) {
    auto p = make(sample());
    // This agent has neither e-mail nor phone, so nothing can be sent even though the gateway is
    // available.
    p->assignAgent(users::User{.id = "u_nu", .firstName = "Nu", .lastName = "Seul"});
    EXPECT_TRUE(gateway.requests().empty());
    MessagingService sansPasserelle{MessagingService::Options{"", "X", 1s}};
    auto q = make(sample(), &sansPasserelle);
    // The last name is not set, yet the space between the two names stays, hence the trailing
    // space expected.
    EXPECT_EQ(q->assignAgent(users::User{.id = "u_paul", .email = "paul@x.cg", .firstName = "Paul", .phone = "0612"}).text,
              "Nouvel agent notifié: Paul ");
    EXPECT_EQ(q->lead().agentId, "u_paul") << "the assignment stands";
    EXPECT_TRUE(gateway.requests().empty());
    notices->loadNotifications();
    // One notice for each of the two agents; the list read here is not limited to one user.
    EXPECT_EQ(notices->notifications().size(), 2u);
}

TEST_F(LeadPipelines, ActivitiesToggleAndLeaveWithoutEvents) {
    Lead l = sample();
    l.activites = {LeadActivity{.id = "a1", .titre = "Appel"}, LeadActivity{.id = "a2", .titre = "Démo"}};
    auto p = make(l);
    // The argument serves to find the activity, not to give its state. l.activites[0] keeps
    // terminee false throughout, yet the first call gives true and the second false: the new value
    // is derived from the working lead.
    p->toggleActivityCompletion(l.activites[0]);
    EXPECT_TRUE(updates.back().activites[0].terminee);
    EXPECT_FALSE(updates.back().activites[1].terminee);
    p->toggleActivityCompletion(l.activites[0]);
    EXPECT_FALSE(updates.back().activites[0].terminee);
    p->deleteActivity(l.activites[0]);
    ASSERT_EQ(updates.back().activites.size(), 1u);
    EXPECT_EQ(updates.back().activites[0].id, "a2");
    EXPECT_TRUE(updates.back().history.empty());
}

TEST_F(LeadPipelines, OnlyASentQuoteIsAccepted) {
    auto p = make(sample());
    p->changeStatus(LeadStatus::qualifie);
    // Qualifying is what gives the lead its quote; without that step there would be no devisId to
    // dereference.
    const std::string devisId = *p->lead().devisId;
    const auto brouillon = p->accepterDevis();
    // A refusal is returned as a message with erreur set, so the screen needs no catch around
    // accepterDevis.
    EXPECT_TRUE(brouillon.erreur);
    EXPECT_EQ(brouillon.text, "Erreur: Seul un devis envoyé peut être accepté");
    EXPECT_EQ(devisSvc->getDevisById(devisId)->statut, devis::StatutDevis::brouillon);
    // A quote without lines cannot be sent from the quotes screen: mark it sent as a client's answer would.
    const std::string numero = marquerEnvoye(devisId);
    // The whole lead is compared as JSON, so even a new updatedAt or a history event would show.
    const auto before = p->lead().toJson();
    const auto ok = p->accepterDevis();
    EXPECT_FALSE(ok.erreur);
    EXPECT_EQ(ok.text, "Devis accepté : " + numero);
    EXPECT_EQ(devisSvc->getDevisById(devisId)->statut, devis::StatutDevis::accepte);
    EXPECT_EQ(p->lead().toJson(), before) << "the lead itself is unchanged";
}

TEST_F(LeadPipelines, RightsPerOperation) {
    auto p = make(sample());
    // Recognises a permission refusal by its text; another failure does not count as one.
    const auto refused = [&](auto&& f) {
        try {
            f();
            return false;
        } catch (const std::exception& e) {
            return std::string(e.what()) == kCrmPermissionRefusee;
        }
    };
    const LeadActivity a{.id = "a1"};
    const users::User agent{.id = "u_x"};
    // Replaces the acting user by one who is not an administrator and holds exactly these keys on
    // crm_leads. The pipeline p sees the change at its next call.
    const auto holding = [&](std::vector<std::string> keys) {
        acteur = users::User{.id = "u_c", .directPermissions = users::PermissionMap{{"crm_leads", std::move(keys)}}};
    };
    // Holds the other rights used here but not changer_statut, which shows that none of them
    // stands in for it.
    holding({"modifier", "assigner", "convertir_devis"});
    EXPECT_TRUE(refused([&] { p->changeStatus(LeadStatus::gagne); }));
    holding({"changer_statut", "convertir_devis"});
    EXPECT_TRUE(refused([&] { p->changePriority(LeadPriority::basse); }));
    EXPECT_TRUE(refused([&] { p->toggleActivityCompletion(a); }));
    EXPECT_TRUE(refused([&] { p->deleteActivity(a); }));
    EXPECT_TRUE(refused([&] { p->assignAgent(agent); }));
    // Rights are checked before anything is published, so the five refusals leave no trace here.
    EXPECT_TRUE(updates.empty());
    // Still with changer_statut and without modifier: writing the quote's id on the lead asks for
    // the status right, as leadRightsFor maps devisId to it.
    EXPECT_FALSE(refused([&] { p->changeStatus(LeadStatus::qualifie); }));
    ASSERT_TRUE(p->lead().devisId) << "the conversion and quote ride on the status right";
    marquerEnvoye(*p->lead().devisId);
    holding({"changer_statut"});
    // Compared by text rather than through refused(), because accepterDevis turns the exception
    // into its message.
    EXPECT_EQ(p->accepterDevis().text, std::string("Erreur: ") + kCrmPermissionRefusee);
    holding({"convertir_devis"});
    EXPECT_FALSE(p->accepterDevis().erreur) << "the lead's road, not the invoicing right";
    holding({"modifier", "assigner"});
    EXPECT_FALSE(refused([&] { p->changePriority(LeadPriority::basse); }));
    EXPECT_FALSE(refused([&] { p->assignAgent(agent); }));
}

// A priority or an agent changed elsewhere since the lead was shown is a
// conflict that names the stored value as the screen shows it: the
// priority's label, the agent by name, once.
TEST_F(LeadPipelines, AConflictNamesThePriorityAndTheAgentAsShown) {
    auto p = make(sample().copyWith({.agentId = "u_old", .agentNom = "Ancien"}));
    // Writes to the store behind the pipeline's back. The working lead still holds priority haute
    // and agent u_old, while the store now has urgente and u_jean, as if another machine had
    // saved.
    service->updateLead(sample().copyWith({.priorite = LeadPriority::urgente, .agentId = "u_jean", .agentNom = "Jean Dupont"}));
    // Only a conflict is turned into text. Another exception leaves the lambda and fails the test,
    // and a call that goes through gives a text no expectation matches.
    const auto message = [](auto&& f) {
        try {
            f();
        } catch (const RecordPatchConflict& e) {
            return std::string(e.what());
        }
        return std::string("aucun conflit");
    };
    EXPECT_EQ(message([&] { p->changePriority(LeadPriority::basse); }),
              "Ce champ a été modifié entre-temps (Priorité : " + std::string(leadPriorityLabel(LeadPriority::urgente)) +
                  "). Enregistrer à nouveau remplace cette valeur par la vôtre.");
    // Both the agent's id and name differ from the store, but the message has a single entry: the
    // id is dropped when the name is also in conflict.
    EXPECT_EQ(message([&] { p->assignAgent(users::User{.id = "u_paul", .firstName = "Paul", .lastName = "Mbemba"}); }),
              "Ce champ a été modifié entre-temps (Agent : Jean Dupont). Enregistrer à nouveau remplace cette valeur "
              "par la vôtre.");
    // Neither refused operation wrote anything: the store keeps the values of the other machine.
    EXPECT_EQ(service->getLeads().at(0).agentNom, "Jean Dupont");
    EXPECT_EQ(service->getLeads().at(0).priorite, LeadPriority::urgente);
}

// Static and without state, so no fixture is needed. 1500 and 0 gain a .0, while 1234.5 already
// has a digit after its point and stays as it is.
TEST(LeadPipelineText, DecimalsKeepAPoint) {
    EXPECT_EQ(LeadPipeline::decimalText(1500), "1500.0");
    EXPECT_EQ(LeadPipeline::decimalText(1234.5), "1234.5");
    EXPECT_EQ(LeadPipeline::decimalText(0), "0.0");
}

}  // namespace
}  // namespace tavrin::crm::lead_pipeline_testing
