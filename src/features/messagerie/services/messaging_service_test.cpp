#include "features/messagerie/services/messaging_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "database_service_fixture.h"
#include "features/clients/models/client.h"
#include "features/clients/models/message.h"
#include "gateway_stand_in.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/sqlite.h"

namespace tavrin::testing {
namespace {

std::string messagingFixture(const std::string& name) {
    // Opened in binary so that line breaks and the four closing spaces arrive unchanged, since the
    // comparison is byte for byte. The folder is found from this source file's own path. A file
    // that cannot be opened yields an empty text, which shows up as a body mismatch rather than a
    // read error.
    std::ifstream in(std::filesystem::path(__FILE__).parent_path() / "testdata" / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

clients::Client messagingClient(clients::MapChamps telephones, clients::MapChamps emails = {}) {
    clients::Client c;
    c.id = "cli-1";
    c.nom = "Boutique Lumière";
    // An empty map is not stored at all, so the client then lacks the field. A map with one empty
    // value is stored, which lets a test tell the two ways of having no address apart.
    if (!telephones.empty()) c.champsPersonnalises.set("telephones", std::move(telephones));
    if (!emails.empty()) c.champsPersonnalises.set("emails", std::move(emails));
    return c;
}

// The cases list their pairs in the order in which the service fills its own object, so the
// serialized texts can be compared directly.
Json messagingObject(std::initializer_list<std::pair<const char*, std::string>> kv) {
    Json j = Json::object();
    for (const auto& [k, v] : kv) j[k] = v;
    return j;
}

class MessagingServiceTest : public DatabaseServiceTest {
protected:
    // The company name is given here, so entreprise() returns it without looking in the database.
    // The database pointer is borrowed from the fixture, which outlives the services built in the
    // tests.
    MessagingService::Options options(std::string key = {}) {
        return {.baseUrl = gateway.url(), .entreprise = "Pharmacie du Port", .timeout = std::chrono::seconds(5),
                .database = service.get(), .apiKey = std::move(key)};
    }
    GatewayStandIn gateway;
};

// Every send, as the gateway sees it: path, exact body, headers, result, and
// whether the client's history gained the message.
TEST_F(MessagingServiceTest, EachSendPostsItsExactBodyAndRecordsOnlyClientSends) {
    MessagingService m(options());
    // Two telephone entries, so that the expected "+242 06 111" proves that the first one is used
    // and that its blanks are kept.
    const auto client = messagingClient({{"mobile", "+242 06 111"}, {"bureau", "062"}}, {{"pro", "a@b.cg"}});
    const UserEmailExtension users(m);
    const LeadNotificationExtension leads(m);
    const DirectPhoneMessagingExtension direct(m);
    // The send is a closure, run only inside the loop after the gateway has been cleared. An empty
    // "recorded" means that the history must not grow.
    struct Case {
        const char* name;
        std::function<MessageResult()> send;
        const char* path;
        Json body;
        std::optional<clients::MessageType> recorded;
    };
    const std::vector<Case> cases{
        {"sms", [&] { return m.sendSMS(client, "Promo", ""); }, "/send_sms",
         messagingObject({{"tel", "+242 06 111"}, {"sms", "[] Promo"}, {"cpg", "TavrinERP"}}), clients::MessageType::sms},
        {"email", [&] { return m.sendEmail(client, "Corps", "Sujet"); }, "/send_email",
         messagingObject({{"email", "a@b.cg"}, {"sms", "Corps"}, {"object", "Sujet"}, {"projet", "tavrinde"}}),
         clients::MessageType::email},
        {"whatsapp", [&] { return m.sendWhatsApp(client, "Texte", "Soldes"); }, "/send_whatsapp_france",
         messagingObject({{"tel", "+242 06 111"}, {"sms", "*[Soldes]*\n\nTexte"}}), clients::MessageType::whatsapp},
        {"notification", [&] { return m.sendNotification(client, "Contenu", "Titre"); },
         "/create_notifications_number",
         messagingObject({{"numero", "+242 06 111"}, {"title", "Titre"}, {"contenu", "Contenu"}}),
         clients::MessageType::notification},
        {"emailToUser", [&] { return m.sendEmailToUser("agent@x.cg", "Ticket", "Assigné"); }, "/send_email",
         messagingObject({{"email", "agent@x.cg"}, {"sms", "Ticket"}, {"object", "Assigné"}, {"projet", "tavrinde"}}),
         std::nullopt},
        {"welcomeEmail", [&] { return users.sendWelcomeEmail("awa@x.cg", "Awa", "Ngoma", "angoma"); }, "/send_email",
         messagingObject({{"email", "awa@x.cg"},
                          {"sms", messagingFixture("welcome_email.txt")},
                          {"object", "Bienvenue sur TavrinERP 🎉"},
                          {"projet", "tavrinde"}}),
         std::nullopt},
        {"welcomeWhatsApp", [&] { return users.sendWelcomeWhatsApp("Awa", "Ngoma", "061", "angoma"); },
         "/send_whatsapp_france", messagingObject({{"tel", "061"}, {"sms", messagingFixture("welcome_whatsapp.txt")}}),
         std::nullopt},
        {"passwordChangedEmail", [&] { return users.sendPasswordChangedEmail("awa@x.cg", "Awa", "Ngoma"); },
         "/send_email",
         messagingObject({{"email", "awa@x.cg"},
                          {"sms", messagingFixture("password_changed_email.txt")},
                          {"object", "TavrinERP - Votre mot de passe a été modifié"},
                          {"projet", "tavrinde"}}),
         std::nullopt},
        {"passwordChangedWhatsApp", [&] { return users.sendPasswordChangedWhatsApp("Awa", "061"); },
         "/send_whatsapp_france",
         messagingObject({{"tel", "061"}, {"sms", messagingFixture("password_changed_whatsapp.txt")}}), std::nullopt},
        {"passwordChangedSMS", [&] { return users.sendPasswordChangedSMS("061"); }, "/send_sms",
         messagingObject(
             {{"tel", "061"}, {"sms", "TavrinERP: Votre mot de passe a été modifié."}, {"cpg", "TavrinERP"}}),
         std::nullopt},
        {"passwordReset", [&] { return users.sendPasswordResetEmail("awa@x.cg", "Awa", "Ngoma", "CODE-42"); },
         "/send_email",
         messagingObject({{"email", "awa@x.cg"},
                          {"sms", messagingFixture("password_reset_email.txt")},
                          {"object", "TavrinERP - Réinitialisation de mot de passe"},
                          {"projet", "tavrinde"}}),
         std::nullopt},
        {"leadEmail",
         [&] {
             // All fields are filled, so the expected text contains the prospect, the company and
             // the amount with two decimals, 1500000.50.
             return leads.sendLeadAssignmentEmail({.email = "paul@x.cg",
                                                   .firstName = "Paul",
                                                   .lastName = "Mavoungou",
                                                   .description = "Trois chambres froides",
                                                   .priorite = "Haute",
                                                   .source = "Salon",
                                                   .montantEstime = 1500000.5,
                                                   .statut = "Nouveau",
                                                   .titre = "Équipement du dépôt",
                                                   .probabilite = 40,
                                                   .entreprise = "Okemba & Fils",
                                                   .prospect = "Jean Okemba"});
         },
         "/send_email",
         messagingObject({{"email", "paul@x.cg"},
                          {"sms", messagingFixture("lead_email.txt")},
                          {"object", "🎯 Nouveau lead assigné : Équipement du dépôt"},
                          {"projet", "tavrinde"}}),
         std::nullopt},
        {"leadEmailBare",
         [&] {
             // Description, company and prospect are left out, which takes the fallback branches:
             // the two replacement sentences and the blank line where the company would be.
             return leads.sendLeadAssignmentEmail({.email = "paul@x.cg",
                                                   .firstName = "Paul",
                                                   .lastName = "Mavoungou",
                                                   .priorite = "Haute",
                                                   .source = "Salon",
                                                   .montantEstime = 2000,
                                                   .statut = "Nouveau",
                                                   .titre = "Équipement du dépôt",
                                                   .probabilite = 40});
         },
         "/send_email",
         messagingObject({{"email", "paul@x.cg"},
                          {"sms", messagingFixture("lead_email_sans_prospect.txt")},
                          {"object", "🎯 Nouveau lead assigné : Équipement du dépôt"},
                          {"projet", "tavrinde"}}),
         std::nullopt},
        {"leadWhatsApp",
         [&] { return leads.sendLeadAssignmentWhatsApp("Paul", "061", "Haute", "Équipement du dépôt", std::nullopt, 2000); },
         "/send_whatsapp_france", messagingObject({{"tel", "061"}, {"sms", messagingFixture("lead_whatsapp.txt")}}),
         std::nullopt},
        {"directSMS", [&] { return direct.sendDirectSMS("Caisse", "06 12-34"); }, "/send_sms",
         messagingObject({{"tel", "+242061234"}, {"sms", "[Pharmacie du Port] Caisse"}, {"cpg", "TavrinERP"}}),
         std::nullopt},
        {"directWhatsApp", [&] { return direct.sendDirectWhatsApp("Caisse", "242061"); }, "/send_whatsapp_france",
         messagingObject({{"tel", "+242061"}, {"sms", "*[Pharmacie du Port]*\n\nCaisse"}}), std::nullopt},
        {"directNotification", [&] { return direct.sendDirectNotification("Caisse", "+33 6 12"); },
         "/create_notifications_number",
         messagingObject({{"numero", "+33612"}, {"title", "Pharmacie du Port"}, {"contenu", "Caisse"}}), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gateway.clear();
        // The history is not cleared between cases, so growth is measured against the count just
        // before the send.
        const auto before = service->getMessagesByClient(client.id).size();
        const MessageResult r = c.send();
        EXPECT_TRUE(r.success) << r.error.value_or("");
        const auto requests = gateway.requests();
        // ASSERT rather than EXPECT, because the lines below index the first request and must not
        // run when there is none.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].path, c.path);
        // Compares the raw text instead of the parsed object, so an extra key or a changed escape
        // fails too.
        EXPECT_EQ(requests[0].rawBody, json::dumpCompact(c.body));
        EXPECT_EQ(requests[0].contentType, "application/json; charset=utf-8");
        EXPECT_EQ(requests[0].authorization, "") << "no key stored, no header";
        const auto after = service->getMessagesByClient(client.id);
        EXPECT_EQ(after.size(), before + (c.recorded ? 1 : 0));
        if (c.recorded) {
            // Relies on the newest message coming first. From the second recorded case on, an
            // oldest-first list would return the SMS row and fail the type check.
            const auto& stored = after.front();
            EXPECT_EQ(stored.type, *c.recorded);
            EXPECT_TRUE(stored.id.starts_with("msg-")) << stored.id;
            EXPECT_EQ(stored.statut, clients::MessageStatut::envoye);
            // saveMessage sets no reading date, so a freshly sent message must come back as
            // unread.
            EXPECT_FALSE(stored.dateLecture);
            // The record keeps the bare text, without the channel's decoration.
            EXPECT_FALSE(stored.contenu.starts_with("[") || stored.contenu.starts_with("*"));
        }
    }
}

// 201 is accepted only for the notifications; a refusal quotes the answer
// (even a proxy's HTML page) and records nothing.
TEST_F(MessagingServiceTest, OnlyTheNotificationPathAccepts201AndRefusalsRecordNothing) {
    MessagingService m(options());
    const auto client = messagingClient({{"mobile", "061"}}, {{"pro", "a@b.cg"}});
    // Every path gives the same 201, so the different results below come from the service's own
    // rule and not from the answers.
    for (const char* path : {"/send_sms", "/send_email", "/send_whatsapp_france", "/create_notifications_number"})
        gateway.answer(path, {201, "cree", "text/plain"});
    EXPECT_EQ(m.sendSMS(client, "t", "s").error, "Erreur 201: cree");
    EXPECT_EQ(m.sendEmail(client, "t", "s").error, "Erreur 201: cree");
    EXPECT_EQ(m.sendWhatsApp(client, "t", "s").error, "Erreur 201: cree");
    EXPECT_EQ(UserEmailExtension(m).sendDirectEmail("a@b.cg", "t", "s").error, "Erreur 201: cree");
    EXPECT_EQ(DirectPhoneMessagingExtension(m).sendDirectSMS("t", "061").error, "Erreur 201: cree");
    // Three of the five refused sends were for this client and would have left a row if recording
    // came before the status check.
    EXPECT_EQ(service->getMessagesByClient(client.id).size(), 0u);
    EXPECT_TRUE(m.sendNotification(client, "t", "s").success);
    EXPECT_TRUE(DirectPhoneMessagingExtension(m).sendDirectNotification("t", "061").success);
    // One row from two accepted notifications: the one to the client is recorded, the direct one
    // to a number is not.
    EXPECT_EQ(service->getMessagesByClient(client.id).size(), 1u);

    // The answer body is quoted whole, markup included, because post does not look at its content
    // type.
    gateway.answerHtmlError("/send_sms", 502);
    EXPECT_EQ(m.sendSMS(client, "t", "s").error, "Erreur 502: <html><body><h1>502</h1></body></html>");
    gateway.answer("/create_notifications_number", {500, "panne", "text/plain"});
    EXPECT_EQ(m.sendNotification(client, "t", "s").error, "Erreur 500: panne");
    // Still the single row from before: the 502 and the 500 added none, even though the
    // notification path had worked earlier.
    EXPECT_EQ(service->getMessagesByClient(client.id).size(), 1u);
}

TEST_F(MessagingServiceTest, MissingDestinationsFailBeforeAnyRequest) {
    MessagingService m(options());
    // An empty first number is not replaced by the second one.
    const auto emptyFirst = messagingClient({{"mobile", ""}, {"bureau", "062"}});
    const std::string pasDeNumero = "Pas de numéro de téléphone pour Boutique Lumière";
    EXPECT_EQ(m.sendSMS(emptyFirst, "t", "s").error, pasDeNumero);
    EXPECT_EQ(m.sendWhatsApp(emptyFirst, "t", "s").error, pasDeNumero);
    EXPECT_EQ(m.sendNotification(emptyFirst, "t", "s").error, pasDeNumero);
    // This client has no e-mail field at all, whereas its telephone field exists with an empty
    // first value. Both roads lead to the same kind of refusal, with the client's name at the end.
    EXPECT_EQ(m.sendEmail(emptyFirst, "t", "s").error, "Pas d'email pour Boutique Lumière");
    EXPECT_EQ(m.sendEmailToUser("", "t", "s").error, "Email vide");
    const UserEmailExtension users(m);
    EXPECT_EQ(users.sendWelcomeEmail("", "A", "B", "u").error, "Email vide");
    // Each of these methods checks the number itself before composing a text, and they all share
    // one error message. The e-mail case above is different: its check sits in sendDirectEmail.
    for (const auto& r : {users.sendWelcomeWhatsApp("A", "B", "", "u"), users.sendPasswordChangedWhatsApp("A", ""),
                          users.sendPasswordChangedSMS(""),
                          LeadNotificationExtension(m).sendLeadAssignmentWhatsApp("A", "", "p", "t", "x", 1),
                          DirectPhoneMessagingExtension(m).sendDirectSMS("t", "")})
        EXPECT_EQ(r.error, "Numéro de téléphone vide");
    // Proves that the refusals came from the service: nothing above reached the gateway.
    EXPECT_TRUE(gateway.requests().empty());
}

TEST_F(MessagingServiceTest, AClosedPortAndAFailedRecordingAreFailuresWithTheirOwnText) {
    // A loopback port on which nothing is expected to listen, so the connection is refused
    // quickly; the short time-out bounds the wait otherwise. No company name is needed, as sendSMS
    // does not use it.
    MessagingService closed({.baseUrl = "http://127.0.0.1:1", .timeout = std::chrono::seconds(2),
                             .database = service.get()});
    const auto client = messagingClient({{"mobile", "061"}});
    const auto r = closed.sendSMS(client, "t", "s");
    EXPECT_FALSE(r.success);
    // The text comes from the LAN layer's exception and passes through post unchanged, without the
    // "Erreur" prefix kept for HTTP answers.
    EXPECT_EQ(*r.error, "Serveur LAN injoignable: connexion impossible");

    // The disk refuses the history row after the gateway took the message.
    {
        // A second connection to the fixture's own database file. The inner block closes it before
        // the send, so that it holds no lock while the service writes.
        SqliteConnection raw((dir.path() / "tavrin_erp.sqlite").string(), SqliteConnection::Mode::readWrite);
        // The trigger aborts each insert into the message table with a recognisable text, while
        // reads go on working for the final check.
        raw.exec("CREATE TRIGGER messaging_test_refus BEFORE INSERT ON MessageIsar "
                 "BEGIN SELECT RAISE(ABORT, 'disque plein'); END;");
    }
    MessagingService m(options());
    const auto refused = m.sendWhatsApp(client, "t", "s");
    EXPECT_FALSE(refused.success);
    // Searches for the text instead of comparing the whole error, since the database layer may add
    // words of its own around it.
    EXPECT_NE(refused.error->find("disque plein"), std::string::npos) << *refused.error;
    // One request in total: the send to the closed port never came here, and the WhatsApp message
    // was accepted before its recording failed.
    EXPECT_EQ(gateway.requests().size(), 1u) << "the message went out";
    EXPECT_TRUE(service->getMessagesByClient(client.id).empty());
}

TEST_F(MessagingServiceTest, TheStoredKeyTravelsAsBearerAndTheAddressComesFromThePreference) {
    InMemorySecureKeyStore keys;
    prefs.setString(MessagingService::kGatewayUrlPreference, gateway.url());
    // The key store is still empty at this point, so the address alone is found and the key stays
    // an empty string.
    auto o = MessagingService::configuredOptions(prefs, keys);
    EXPECT_EQ(o.baseUrl, gateway.url());
    EXPECT_EQ(o.apiKey, "");
    keys.write(MessagingService::kGatewayKeyEntry, "cle-secrete");
    // Options are a snapshot, so the key written just above is seen only by reading them again.
    o = MessagingService::configuredOptions(prefs, keys);
    // An explicit empty name counts as given. Without it the direct SMS would look the name up in
    // the process-wide database, as these options name none.
    o.entreprise = "";
    MessagingService m(o);
    EXPECT_TRUE(DirectPhoneMessagingExtension(m).sendDirectSMS("t", "061").success);
    const auto requests = gateway.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].authorization, "Bearer cle-secrete");
    EXPECT_EQ(requests[0].body["sms"], "[] t") << "no company name: an empty pair of brackets";

    // Without a preference there is no gateway at all.
    Preferences empty(dir.file("vide.json"));
    EXPECT_EQ(MessagingService::configuredOptions(empty, keys).baseUrl, "");
    // The key is still stored, yet a send without an address fails before any connection. "a@b"
    // gets past the only check on the recipient, which is that it is not empty.
    EXPECT_EQ(MessagingService(MessagingService::configuredOptions(empty, keys)).sendEmailToUser("a@b", "t", "s").error,
              "Passerelle de messagerie non configurée");
}

TEST(MessagingGatewayAddress, PlainHttpOffTheLoopbackIsPointedOut) {
    struct Case {
        const char* url;
        bool warned;
    };
    // The true cases are a remote name and an upper-case scheme with a numeric host. The false
    // ones cover the three loopback forms, https, and an empty address, which counts as not
    // configured rather than as unencrypted.
    for (const Case& c : {Case{"http://127.0.0.1:8080", false}, Case{"http://localhost", false},
                          Case{"http://[::1]:9000/api", false}, Case{"https://sms.example.cg", false},
                          Case{"http://sms.example.cg", true}, Case{"HTTP://10.0.0.5:80", true}, Case{"", false}}) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(MessagingService::isPlainHttpOffLoopback(c.url), c.warned);
    }
    EXPECT_EQ(MessagingService::describeGateway(""), "non configurée");
}

}  // namespace
}  // namespace tavrin::testing
