// Leave notices: the two texts, the sends through the gateway's stand-in on
// loopback (what it receives, what it refuses), and the dialog driven from
// the leave list, which marks a leave only for a send the gateway accepted.
#include "off_gui_thread.h"
#include "features/personnel/widgets/notification_dialog.h"

#include <QLabel>
#include <QPlainTextEdit>

#include "core/theme/lumo_button.h"
#include "features/messagerie/services/messaging_service.h"
#include "features/personnel/screens/conges_screen.h"
#include "features/personnel/screens/personnel_screens_test_fixture.h"
#include "features/personnel/services/conge_service.h"
#include "gateway_stand_in.h"
#include "scoped_time_zone.h"

namespace tavrin::personnel {
namespace {

using staff_screens_testing::PersonnelScreensTest;

class NotificationDialogTest : public PersonnelScreensTest {
protected:
    void SetUp() override {
        PersonnelScreensTest::SetUp();
        // The expected send times and marks below come from this clock, not from the machine's;
        // tests move it to tell a new mark from an old one.
        clock->set(DateTime::local(2025, 6, 2, 10, 0));  // a Monday
        signInAs(admin());
    }
    // An empty url gives a service without a gateway, whose sends fail with "Passerelle de
    // messagerie non configurée".
    MessagingService gatewayAt(std::string url) {
        return MessagingService({.baseUrl = std::move(url), .entreprise = "Tavrin", .database = service.get()});
    }
    static Personnel noticeMember() {
        // The balance of 25 is the one before the leave; the texts subtract the leave's working
        // days from it. The personal phone number stays unset here, so sends use the main number.
        Personnel p;
        p.id = 1;
        p.prenom = "Ana";
        p.nom = "Durand";
        p.email = "ana@site.test";
        p.telephone = "06 12 34 56 78";
        p.statut = "Actif";
        p.soldeConges = 25;
        return p;
    }
    // Monday to Wednesday: three working days.
    static Conge noticeLeave(std::int64_t id = 4) {
        return Conge{.id = id, .personnelId = 1, .type = TypeConge::congesPayes, .dateDebut = DateTime::local(2025, 6, 9),
                     .dateFin = DateTime::local(2025, 6, 11), .dateCreation = DateTime::local(2025, 6, 1)};
    }
    // The leave list over the stand-in, its leave 4 stored for member 1.
    CongesScreen* screenOver(MessagingService& gw, const Personnel& p) {
        // The member goes in before the leave that refers to it by id 1. The runner holds one
        // NotificationService for the whole life of the screen, so its log spans every notice a
        // test opens there; the "Plus tard" checks depend on that.
        service->addPersonnel(p);
        service->addConge(noticeLeave());
        auto* s = new CongesScreen(services());
        s->setNoticeRunner(congeNoticeRunner(std::make_shared<NotificationService>(&gw)));
        stack->push(s);
        settle();
        return s;
    }
    NotificationDialog* openNotice(CongesScreen* s) {
        // Reads the leave afresh, so a second notice starts from the marks the first one stored.
        // Leave 4 must exist, since the result is dereferenced. The return value is null when no
        // dialog opened, hence the asserts in the callers.
        s->notify(*s->service().getCongeById(4));
        settle();
        return s->findChild<NotificationDialog*>();
    }
    QString resultText(QWidget* s, const char* name) {
        // A missing result dialog then shows up as a text mismatch in the expectation, not as a
        // null access.
        auto* r = s->findChild<QDialog*>("notificationResult");
        return r ? label(r, name) : QStringLiteral("<no result>");
    }

    tavrin::testing::GatewayStandIn gateway;
    // Fixes what DateTime::local and toLocal mean on any machine. Members are built before SetUp
    // runs, so the zone is already in force when the clock is set.
    tavrin::testing::ScopedTimeZone paris{"Europe/Paris"};
};

TEST_F(NotificationDialogTest, TheTextsCountWorkingDaysAndTheBalance) {
    const Personnel p = noticeMember();
    const std::string email = NotificationService::emailText(noticeLeave(), std::nullopt, p);
    // The whole text is compared. Three working days taken from 25 leave 22,0, written with a
    // decimal comma. With no custom message its line is simply missing, which leaves two blank
    // lines before the details.
    EXPECT_EQ(email,
              "Bonjour Ana,\n\nVotre congé a été programmé avec succès.\n\n"
              "\nDÉTAILS DU CONGÉ\n================\nDate de début: 09/06/2025\nDate de fin: 11/06/2025\n"
              "Type: Congés payés\nDurée: 3 jours ouvrés\n\nSOLDE RESTANT\n=============\n22,0 jours de congés\n\n"
              "Profitez bien de votre repos !\n\nL'équipe Ressources Humaines\nTavrin ERP\n\n---\n"
              "Cet email a été envoyé automatiquement, merci de ne pas y répondre.\n");
    // The count is the same as in the e-mail, but the unit is plain "jours", without "ouvrés".
    EXPECT_EQ(NotificationService::whatsAppText(noticeLeave(), p),
              "\U0001F3D6\uFE0F *Congé programmé*\n\nBonjour Ana,\n\nVotre congé a été enregistré :\n\n"
              "📅 *Du* 09/06/2025 *au* 11/06/2025\n📊 *Type :* Congés payés\n\u23F1\uFE0F *Durée :* 3 jours\n\n"
              "💼 *Solde restant :* 22,0 jours\n\nBon repos ! 🌴\n\n_L'équipe RH - Tavrin_\n");
    EXPECT_EQ(NotificationService::emailSubject(noticeLeave()), "📅 Congé programmé - Congés payés");

    struct Case {
        const char* what;
        DateTime debut, fin;
        const char* emailDuree;
        const char* whatsAppDuree;
        const char* solde;
    };
    // One Monday costs 1 day, so 25 - 1 = 24,0. The 7th and 8th of June 2025 are a Saturday and a
    // Sunday: 0 days, the balance stays 25,0, and zero takes the singular.
    const std::vector<Case> cases{
        {"one day", DateTime::local(2025, 6, 9), DateTime::local(2025, 6, 9), "Durée: 1 jour ouvré\n", "*Durée :* 1 jour\n", "24,0"},
        {"a weekend", DateTime::local(2025, 6, 7), DateTime::local(2025, 6, 8), "Durée: 0 jour ouvré\n", "*Durée :* 0 jour\n", "25,0"},
    };
    for (const auto& c : cases) {
        Conge l = noticeLeave();
        l.dateDebut = c.debut;
        l.dateFin = c.fin;
        const std::string e = NotificationService::emailText(l, std::nullopt, p);
        const std::string w = NotificationService::whatsAppText(l, p);
        EXPECT_NE(e.find(c.emailDuree), std::string::npos) << c.what;
        EXPECT_NE(w.find(c.whatsAppDuree), std::string::npos) << c.what;
        // The leading newline ties the balance to the start of its line, so "24,0" could not match
        // the end of a longer number.
        EXPECT_NE(e.find(std::string("\n") + c.solde + " jours de congés"), std::string::npos) << c.what;
    }

    // The custom message: its own line in the e-mail; the WhatsApp preview keeps the composed text.
    NotificationService notices(nullptr);
    // The service has a null gateway here: composing a preview does not need one.
    const std::string avec = notices.getMessagePreview(NotificationChannel::email, noticeLeave(), "Bon voyage", p);
    EXPECT_NE(avec.find("avec succès.\n\nMessage du RH: Bon voyage\n\nDÉTAILS"), std::string::npos);
    EXPECT_EQ(notices.getMessagePreview(NotificationChannel::whatsapp, noticeLeave(), "Bon voyage", p),
              NotificationService::whatsAppText(noticeLeave(), p));
}

TEST_F(NotificationDialogTest, OnlyWhatTheGatewayAcceptedCountsAsSent) {
    MessagingService gw = gatewayAt(gateway.url());
    NotificationService notices(&gw);
    Personnel p = noticeMember();

    // The service blocks for the gateway's answer: screens call it from a worker.
    const NotificationLog mail =
        tavrin::testing::offGuiThread([&] { return notices.sendEmailNotification(noticeLeave(), std::nullopt, p); });
    EXPECT_TRUE(mail.success);
    EXPECT_FALSE(mail.errorMessage);
    EXPECT_EQ(mail.recipientInfo, "ana@site.test");
    EXPECT_EQ(mail.sentAt.toLocal(), DateTime::local(2025, 6, 2, 10, 0)) << "the application clock";
    const NotificationLog whatsapp =
        tavrin::testing::offGuiThread([&] { return notices.sendWhatsAppNotification(noticeLeave(), "Bon voyage", p); });
    EXPECT_TRUE(whatsapp.success);
    EXPECT_EQ(whatsapp.recipientInfo, "06 12 34 56 78");
    // offGuiThread hands back the finished entry, so the first send has ended before the second
    // starts and the requests stand in call order.
    auto requests = gateway.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/send_email");
    EXPECT_EQ(requests[0].body["email"], "ana@site.test");
    EXPECT_EQ(requests[0].body["object"], "📅 Congé programmé - Congés payés");
    // The e-mail body travels under the key "sms", as the WhatsApp text does; the recipient keys
    // differ, "email" against "tel".
    EXPECT_EQ(requests[0].body["sms"], NotificationService::emailText(noticeLeave(), std::nullopt, p));
    EXPECT_EQ(requests[1].path, "/send_whatsapp_france");
    EXPECT_EQ(requests[1].body, (Json{{"tel", "06 12 34 56 78"}, {"sms", "Bon voyage"}})) << "the number unchanged, the custom message alone";

    // Refusals, a missing gateway and missing addresses: failed entries, each logged.
    gateway.clear();
    // A refusal becomes "Exception: Erreur ", the status, a colon and the response body. The 201
    // further down fails in the same way, so a 2xx status alone does not count as accepted.
    gateway.answer("/send_email", {500, "panne"});
    EXPECT_EQ(tavrin::testing::offGuiThread([&] { return notices.sendEmailNotification(noticeLeave(), std::nullopt, p); }).errorMessage, "Exception: Erreur 500: panne");
    gateway.answer("/send_email", {201, "{}"});
    EXPECT_EQ(tavrin::testing::offGuiThread([&] { return notices.sendEmailNotification(noticeLeave(), std::nullopt, p); }).errorMessage, "Exception: Erreur 201: {}");
    MessagingService nowhere = gatewayAt("");
    NotificationService unset(&nowhere);
    // Called without a worker: with no gateway address the send ends before any request. The entry
    // goes to the log of `unset`, so it is not among the six counted at the end.
    const NotificationLog none = unset.sendWhatsAppNotification(noticeLeave(), std::nullopt, p);
    EXPECT_FALSE(none.success);
    EXPECT_EQ(none.errorMessage, "Exception: Passerelle de messagerie non configurée");
    p.email.clear();
    // Once set, even to an empty text, the personal number is the one the send uses, in place of
    // the main number.
    p.telephonePersonnel = "";
    EXPECT_TRUE(NotificationService::canSend(NotificationChannel::whatsapp, p)) << "the main number enables the button";
    EXPECT_FALSE(NotificationService::canSend(NotificationChannel::email, p));
    const NotificationLog noMail = notices.sendEmailNotification(noticeLeave(), std::nullopt, p);
    EXPECT_EQ(noMail.errorMessage, "Exception: Aucun email configuré pour Ana Durand");
    const NotificationLog noPhone = notices.sendWhatsAppNotification(noticeLeave(), std::nullopt, p);
    EXPECT_EQ(noPhone.errorMessage, "Exception: Aucun numéro de téléphone configuré pour Ana Durand");
    EXPECT_EQ(noPhone.recipientInfo, "") << "the personal number, set but empty";
    // The log was cleared after the first two sends, so these two are the 500 and the 201.
    EXPECT_EQ(gateway.requests().size(), 2u) << "nothing left for an empty address";

    const auto logs = notices.getLogsForConge(4);
    // Two accepted sends, the 500, the 201, then the missing e-mail and the missing phone number.
    ASSERT_EQ(logs.size(), 6u);
    EXPECT_TRUE(notices.getLogsForConge(5).empty());
    // Entries stand oldest first, so index 3 is the attempt answered with 201.
    const Json j = logs[3].toJson();
    EXPECT_EQ(j["channel"], "email");
    EXPECT_EQ(j["success"], false);
    EXPECT_EQ(j["errorMessage"], "Exception: Erreur 201: {}");
    EXPECT_EQ(j["congeId"], 4);
}

TEST_F(NotificationDialogTest, TheDialogSendsOnAWorkerAndTheLeaveIsMarkedOnlyForASend) {
    MessagingService gw = gatewayAt(gateway.url());
    auto* s = screenOver(gw, noticeMember());
    auto* d = openNotice(s);
    ASSERT_TRUE(d);
    EXPECT_EQ(label(d, "noticeEmailDetail"), "ana@site.test");
    EXPECT_EQ(label(d, "noticeWhatsAppDetail"), "06 12 34 56 78");
    EXPECT_EQ(label(d, "noticeBannerText"), "Ana Durand - Du 09/06/2025 au 11/06/2025");
    // isHidden() reads the widget's own flag, so the check holds whether or not its parents are on
    // screen.
    EXPECT_TRUE(find(d, "noticeWarning")->isHidden());
    d->setCustomMessage("Bon voyage");
    EXPECT_TRUE(d->previewText().contains("Message du RH: Bon voyage"));
    d->selectChannel(NotificationChannel::whatsapp);
    // The WhatsApp preview keeps the composed text, yet the custom message is what goes out, as
    // the request body shows further down.
    EXPECT_FALSE(d->previewText().contains("Bon voyage"));
    ASSERT_TRUE(d->sendButton()->isEnabled());
    d->sendButton()->click();
    // click() returns while the send is still running. These two checks must come before settle(),
    // which lets the answer in and closes the dialog.
    EXPECT_EQ(d->sendButton()->text(), "Envoi en cours...");
    EXPECT_FALSE(d->sendButton()->isEnabled());
    settle();
    EXPECT_EQ(resultText(s, "resultTitle"), "Notification envoyée");
    EXPECT_EQ(resultText(s, "resultSentVia"), "💬 WhatsApp envoyé avec succès à");
    EXPECT_EQ(resultText(s, "resultRecipient"), "06 12 34 56 78");
    EXPECT_EQ(resultText(s, "resultSentAt"), "Envoyé le 02/06/2025 à 10:00");
    ASSERT_EQ(gateway.requests().size(), 1u);
    EXPECT_EQ(gateway.requests()[0].body["sms"], "Bon voyage");
    Conge stored = *s->service().getCongeById(4);
    EXPECT_TRUE(stored.notificationEnvoyee);
    EXPECT_EQ(stored.notificationChannel, "whatsapp");
    // The result is looked up by name under the screen, so this one has to go before the next
    // send, or resultText could read the old dialog.
    delete s->findChild<QDialog*>("notificationResult");

    // A refused send: "Erreur d'envoi" with the gateway's reason, and no new mark.
    gateway.answer("/send_email", {500, "panne"});
    // One hour later, so that a mark wrongly written by the refused send would differ from the
    // 10:00 already stored.
    clock->set(DateTime::local(2025, 6, 2, 11, 0));
    d = openNotice(s);
    ASSERT_TRUE(d);
    // A new dialog starts on the e-mail channel, so this click reaches the path that now answers
    // 500.
    d->sendButton()->click();
    settle();
    EXPECT_EQ(resultText(s, "resultTitle"), "Erreur d'envoi");
    EXPECT_EQ(resultText(s, "resultError"), "Exception: Erreur 500: panne");
    stored = *s->service().getCongeById(4);
    EXPECT_EQ(stored.notificationChannel, "whatsapp");
    EXPECT_EQ(stored.notificationDate->toLocal(), DateTime::local(2025, 6, 2, 10, 0)) << "the failed e-mail marked nothing";
    delete s->findChild<QDialog*>("notificationResult");

    // "Plus tard" sends nothing; the last entry is a failure, so nothing is marked.
    d = openNotice(s);
    d->findChild<LumoButton*>("noticeLater")->click();
    settle();
    // The accepted WhatsApp and the refused e-mail; "Plus tard" added none.
    EXPECT_EQ(gateway.requests().size(), 2u);
    EXPECT_EQ(s->service().getCongeById(4)->notificationDate->toLocal(), DateTime::local(2025, 6, 2, 10, 0));
}

TEST_F(NotificationDialogTest, LaterAfterAnEarlierSuccessMarksAgainAndMissingAddressesWarn) {
    MessagingService gw = gatewayAt(gateway.url());
    Personnel p = noticeMember();
    p.email.clear();
    p.telephonePersonnel = "";
    auto* s = screenOver(gw, p);
    auto* d = openNotice(s);
    ASSERT_TRUE(d);
    EXPECT_EQ(label(d, "noticeEmailDetail"), "Aucun email configuré");
    EXPECT_EQ(label(d, "noticeWhatsAppDetail"), "Aucun numéro configuré");
    EXPECT_FALSE(find(d, "noticeWarning")->isHidden());
    EXPECT_EQ(label(d, "noticeWarningText"), "Aucun email configuré pour cet employé");
    EXPECT_FALSE(d->sendButton()->isEnabled());
    d->selectChannel(NotificationChannel::whatsapp);
    EXPECT_TRUE(find(d, "noticeWarning")->isHidden());
    ASSERT_TRUE(d->sendButton()->isEnabled());
    // The main number keeps the button enabled, so the click reaches the service, which fails on
    // the empty personal number without sending a request.
    d->sendButton()->click();
    settle();
    EXPECT_EQ(resultText(s, "resultTitle"), "Erreur d'envoi");
    EXPECT_EQ(resultText(s, "resultError"), "Exception: Aucun numéro de téléphone configuré pour Ana Durand");
    EXPECT_FALSE(s->service().getCongeById(4)->notificationEnvoyee);
    delete s->findChild<QDialog*>("notificationResult");
    EXPECT_TRUE(gateway.requests().empty());

    // Once a send went out, closing a later notice with "Plus tard" marks again at the present time.
    service->updatePersonnel(noticeMember());
    settle();
    // The screen has to read the restored member before the next notice opens, since that notice
    // needs the e-mail address.
    s->loadData();
    settle();
    d = openNotice(s);
    d->sendButton()->click();
    settle();
    delete s->findChild<QDialog*>("notificationResult");
    ASSERT_EQ(s->service().getCongeById(4)->notificationChannel, "email");
    clock->set(DateTime::local(2025, 6, 3, 8, 30));
    d = openNotice(s);
    // Nothing is sent, but the last logged attempt for this leave is the accepted e-mail, so the
    // runner reports its channel again and the mark moves to 3 June, 08:30.
    d->findChild<LumoButton*>("noticeLater")->click();
    settle();
    const Conge stored = *s->service().getCongeById(4);
    EXPECT_EQ(stored.notificationChannel, "email");
    EXPECT_EQ(stored.notificationDate->toLocal(), DateTime::local(2025, 6, 3, 8, 30));
    // The single request is the e-mail sent on 2 June.
    EXPECT_EQ(gateway.requests().size(), 1u);
}

}  // namespace
}  // namespace tavrin::personnel
