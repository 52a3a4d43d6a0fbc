/*
 * Exercises the sending of invoices and quotes by e-mail from the service down to the HTTP
 * request. A fake mail API records what it receives, and the tests read the recipient, the HTML
 * body and the decoded PDF back from those requests. The fixture prepares the data folder, the
 * preferences and the routes that validate and pay an invoice; most state is rebuilt for each
 * test, but the currency, the plugin registry and the environment belong to the process and have
 * to be put back. Several tests also check that the temporary folder is empty again after a
 * success or a failure.
 */
#include <QApplication>
#include <QByteArray>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "features/facturation/services/document_email.h"

#include <cstdlib>
#include <filesystem>

#include "core/currency/app_constants.h"
#include "core/widgets/message_bar.h"
#include "factures_par_leurs_routes.h"
#include "fake_mail_api.h"
#include "features/clients/models/contact.h"
#include "features/devis/services/devis_service.h"
#include "features/facturation/services/facturation_service_fixture.h"
#include "features/facturation/widgets/envoi_email_dialog.h"
#include "pdf_read_back.h"
#include "platform/plugins/plugin_registry.h"
#include "platform/preferences.h"
#include "temp_dir.h"

namespace tavrin::facturation {
namespace facturation_email_test {

using namespace std::chrono_literals;
using tavrin::testing::FakeMailApi;

bool contient(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The invoicing service on a real database, the mail API on loopback named
// by the installation's preference, and the application's temporary folder
// in a folder of the test's own.
class FacturationEmailTest : public testing::FacturationServiceTest {
protected:
    // The base fixture goes first because the routes are built from its services. The preferences
    // must exist before pointTo writes the API's address into them.
    void SetUp() override {
        FacturationServiceTest::SetUp();
        ::setenv("TAVRIN_DATA_DIR", data.path().c_str(), 1);
        prefs = std::make_shared<Preferences>(data.file("prefs.json"));
        PluginRegistry::global().registrarForPlugin("PreferencesPlugin").publish(prefs);
        pointTo(api.url());
        routes.emplace(*service, *compta, *fs);
    }
    // Undoes the set-up from the end: the routes go before the services they were built from. The
    // currency is reset as well since one test switches it to euros, which would otherwise carry
    // over into the tests that follow.
    void TearDown() override {
        routes.reset();
        AppConstants::resetToDefaults();
        PluginRegistry::global().clear();
        ::unsetenv("TAVRIN_DATA_DIR");
        FacturationServiceTest::TearDown();
    }
    // May be called again in the middle of a test: the next send goes to the new address.
    void pointTo(const std::string& url) { prefs->setString(EmailService::kApiUrlPreference, url); }

    // Stores an invoice, then validates it and pays 1000 of it. The returned copy is the one after
    // the payment, so its balance is 3219.75 - 1000 = 2219.75. The identifiers are fixed, so a
    // test can name "fac_1" directly, and a contact serves this invoice only under "cli_1".
    Facture stocker(std::string clientNom, std::optional<std::string> email) {
        Facture f{.id = "fac_1",
                  .numero = "FAC-2026-00042",
                  .clientId = "cli_1",
                  .clientNom = std::move(clientNom),
                  .clientEmail = std::move(email),
                  .dateFacture = DateTime::local(2026, 3, 5, 10, 0),
                  .dateEcheance = DateTime::local(2026, 4, 4, 10, 0),
                  .lignes = {LigneFacture{.id = "l1", .description = "Conseil", .quantite = 2,
                                          .prixUnitaireHT = 1500, .remise = 10, .tauxTva = 19.25}},
                  .createdAt = maintenant(),
                  .updatedAt = maintenant()};
        fs->addFacture(f);
        return routes->validerEtPayer(f.id, 1000);
    }
    // A folder that was never created counts as empty. Existence is tested first because is_empty
    // throws on a missing path.
    bool tempVide() const {
        const auto tmp = data.path() / "tmp";
        return !std::filesystem::exists(tmp) || std::filesystem::is_empty(tmp);
    }

    // Declared before the other members, so it is destroyed after them and the preferences file
    // keeps its folder as long as prefs lives.
    tavrin::testing::TempDir data;
    std::shared_ptr<Preferences> prefs;
    FakeMailApi api;
    // Optional because the services it needs exist only once the base set-up has run.
    std::optional<tavrin::testing::FacturesParLeursRoutes> routes;
};

// The documents' mails are signed with the company's name, escaped; the
// application's name only while no company is set up.
TEST(DocumentEmailSignature, TheCompanySignsItsMails) {
    const std::string signe = document_email::cloture("Épicerie <Awa> & fils");
    // Each special character is escaped exactly once: had the ampersand been replaced after the
    // angle brackets, "&lt;" would read "&amp;lt;" here.
    EXPECT_NE(signe.find("L'équipe Épicerie &lt;Awa&gt; &amp; fils"), std::string::npos) << signe;
    // The application's name must give way to the company's, not stand beside it.
    EXPECT_EQ(signe.find("L'équipe TAVRIN ERP"), std::string::npos);
    EXPECT_NE(document_email::cloture("").find("L'équipe TAVRIN ERP"), std::string::npos);
}

// Follows one invoice through to the request, with markup in both the client's name and the
// message to show that neither reaches the body as HTML.
TEST_F(FacturationEmailTest, InvoiceGoesToTheApiWithItsPdfAndAnEscapedBody) {
    const Facture f = stocker("Ets <b>Ngo</b> & Fils", "compta@ngo.cm");
    const EmailResult r = fs->envoyerFactureParEmail(f.id, "Bonjour,\nci-joint la facture <urgent>.\nMerci");
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.message, "Email envoyé");
    EXPECT_EQ(r.messageId, "m-1");

    const auto reqs = api.requests();
    // Asserted, not merely expected, because the lines below index the first request.
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].path, "/api/email/send-with-attachment");
    const Json j = reqs[0].json();
    EXPECT_EQ(j["to"].get<std::string>(), "compta@ngo.cm");
    EXPECT_EQ(j["subject"].get<std::string>(), "Facture N° FAC-2026-00042");
    const std::string html = j["html"].get<std::string>();
    EXPECT_TRUE(contient(html, "Bonjour <strong>Ets &lt;b&gt;Ngo&lt;/b&gt; &amp; Fils</strong>,")) << html;
    // The escaped form being present doesn't rule out a raw copy elsewhere in the body, so its
    // absence is checked too.
    EXPECT_FALSE(contient(html, "<b>Ngo"));
    EXPECT_TRUE(contient(html, "<p>Bonjour,<br/>ci-joint la facture &lt;urgent&gt;.<br/>Merci</p>")) << html;
    // 2 × 1 500 less 10 % is 2 700, with VAT 3 219.75; 1 000 already paid.
    EXPECT_TRUE(contient(html, "Date d'émission : 05/03/2026")) << html;
    EXPECT_TRUE(contient(html, "Date d'échéance : 04/04/2026")) << html;
    // Amounts are printed without decimals and with a narrow no-break space between thousands:
    // 3219.75 reads 3 220 and the balance of 2219.75 reads 2 220.
    EXPECT_TRUE(contient(html, "Montant total TTC : 3\u202F220 XAF")) << html;
    EXPECT_TRUE(contient(html, "Montant restant dû : 2\u202F220 XAF")) << html;
    EXPECT_TRUE(contient(html, "Merci de bien vouloir procéder au règlement")) << html;
    // The request also carries a plain text form of the body, in which the list items become
    // bullets.
    EXPECT_TRUE(contient(j["text"].get<std::string>(), "• Montant restant dû : "));

    const Json& a = j["attachment"];
    EXPECT_EQ(a["filename"].get<std::string>(), "Facture_FAC-2026-00042.pdf");
    EXPECT_EQ(a["content_type"].get<std::string>(), "application/pdf");
    // The attachment travels as base64 inside the JSON and has to be decoded before it can be read
    // as a PDF.
    const QByteArray pdf = QByteArray::fromBase64(QByteArray::fromStdString(a["content"].get<std::string>()));
    ASSERT_TRUE(pdf.startsWith("%PDF"));
    const std::string t = tavrin::testing::pdfText(pdf.toStdString());
    EXPECT_TRUE(contient(t, "FAC-2026-00042"));
    // The PDF isn't HTML, so the name is printed there as it was typed, without entities.
    EXPECT_TRUE(contient(t, "Ets <b>Ngo</b> & Fils"));

    EXPECT_TRUE(tempVide());
    // Sending changes nothing stored.
    EXPECT_EQ(fs->getFactureById(f.id)->toJson(), f.toJson());
}

// An address that is present but empty counts as none, and the contact with the invoice's client
// identifier supplies it.
TEST_F(FacturationEmailTest, RecipientComesFromTheClientCardWhenTheInvoiceHasNone) {
    service->addContact(clients::Contact{.id = "cli_1", .code = "CLI_0001", .nom = "Awa", .email = "awa@exemple.cm"});
    Facture f = stocker("Awa", "");
    // Sent without a message, so the body falls back to the line presenting the attached invoice.
    const EmailResult r = fs->envoyerFactureParEmail("fac_1");
    ASSERT_TRUE(r.success) << r.message;
    const Json j = api.requests().at(0).json();
    EXPECT_EQ(j["to"].get<std::string>(), "awa@exemple.cm");
    EXPECT_TRUE(contient(j["html"].get<std::string>(), "Veuillez trouver ci-joint notre facture "));

    // Paid in full, in a shop that counts in euros: thanks, and still XAF.
    AppConstants::setCurrency("EUR");
    // Pays the 2219.75 left after the first payment, which brings the balance to zero and changes
    // the closing sentence.
    routes->payer(f.id, f.montantRestant());
    ASSERT_TRUE(fs->envoyerFactureParEmail("fac_1").success);
    // The fake API keeps the earlier request, so the second send is found at index 1.
    const std::string html = api.requests().at(1).json()["html"].get<std::string>();
    EXPECT_TRUE(contient(html, "Nous vous remercions pour votre règlement.")) << html;
    EXPECT_TRUE(contient(html, "Montant restant dû : 0 XAF")) << html;
}

// Goes from refusals made before a request to failures of the API itself. The order matters: the
// contact with an address is added only after the case without a recipient has been checked.
TEST_F(FacturationEmailTest, RefusalsAndApiFailuresGiveTheirMessageAndLeaveNoFile) {
    EXPECT_EQ(fs->envoyerFactureParEmail("inconnue").errorCode, "NOT_FOUND");
    EXPECT_EQ(fs->envoyerFactureParEmail("inconnue").message, "Facture non trouvée");
    stocker("Sans adresse", std::nullopt);
    const EmailResult sans = fs->envoyerFactureParEmail("fac_1");
    EXPECT_EQ(sans.message, "Aucune adresse email disponible pour ce client");
    EXPECT_EQ(sans.errorCode, "NO_EMAIL");
    // Neither an unknown invoice nor a missing address may reach the API.
    EXPECT_TRUE(api.requests().empty());

    service->addContact(clients::Contact{.id = "cli_1", .code = "CLI_0001", .nom = "Awa", .email = "awa@exemple.cm"});
    // One answer of the API with the message and the error code the caller should get for it.
    struct Cas {
        int status;
        std::string body;
        std::string contentType;
        std::string message;
        std::string code;
    };
    // A 201 is a failure here although it is in the 2xx range, and its empty object gives the
    // general message. An "error" field replaces that message, and the status becomes the code.
    // The HTML answer gives CONNECTION_ERROR in place of its 500.
    for (const Cas& c : {Cas{201, "{}", "application/json", "Erreur lors de l'envoi de l'email", "201"},
                         Cas{500, R"({"error":"Quota dépassé"})", "application/json", "Quota dépassé", "500"},
                         // An answer that is no JSON counts as a failed call.
                         Cas{500, "<html><body>Erreur interne</body></html>", "text/html",
                             "Erreur de connexion à l'API: réponse de l'API illisible", "CONNECTION_ERROR"}}) {
        api.answer(c.status, c.body, c.contentType);
        const EmailResult r = fs->envoyerFactureParEmail("fac_1");
        EXPECT_FALSE(r.success);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(r.errorCode, c.code);
        // The PDF had been made for the attempt, so this shows that a failed send removes its file
        // too.
        EXPECT_TRUE(tempVide()) << c.status;
    }
    // A port nobody listens on makes the connection itself fail, unlike the answers above. Only
    // the start of the message is compared, since the rest depends on the system.
    pointTo("http://127.0.0.1:" + std::to_string(tavrin::testing::closedLoopbackPort()));
    const EmailResult ferme = fs->envoyerFactureParEmail("fac_1");
    EXPECT_FALSE(ferme.success);
    EXPECT_EQ(ferme.errorCode, "CONNECTION_ERROR");
    EXPECT_TRUE(ferme.message.starts_with("Erreur de connexion à l'API: ")) << ferme.message;
    EXPECT_TRUE(tempVide());
}

// The quote goes through the same API with its own wording. No contact is stored for "cli_9", so
// the recipient has to come from the quote itself.
TEST_F(FacturationEmailTest, QuoteGoesWithItsOwnSubjectAttachmentAndBody) {
    devis::DevisService ds(devis::DevisService::Options{.database = service.get(), .facturation = fs.get()});
    const DateTime now = DateTime::now();
    // The validity ends twelve days and one hour from now. The spare hour keeps the count of whole
    // days at 12 while the test runs; with exactly twelve days, the moments spent before the PDF
    // is made could bring it down to 11.
    ds.addDevis(devis::Devis{.id = "dev_1",
                             .numero = "DEV-2026-00003",
                             .clientId = "cli_9",
                             .clientNom = "L'Atelier \"Bois\"",
                             .clientEmail = "atelier@bois.cm",
                             .dateDevis = now,
                             .dateValidite = now + 24h * 12 + 1h,
                             .lignes = {devis::LigneDevis{.id = "ld1", .description = "Pose", .quantite = 1,
                                                          .prixUnitaireHT = 10000}},
                             .createdAt = now,
                             .updatedAt = now});
    const EmailResult r = ds.envoyerDevisParEmail("dev_1");
    ASSERT_TRUE(r.success) << r.message;
    const Json j = api.requests().at(0).json();
    EXPECT_EQ(j["subject"].get<std::string>(), "Devis N° DEV-2026-00003");
    EXPECT_EQ(j["attachment"]["filename"].get<std::string>(), "Devis_DEV-2026-00003.pdf");
    const std::string html = j["html"].get<std::string>();
    // Both kinds of quotation mark are escaped as well, the apostrophe as a numeric entity.
    EXPECT_TRUE(contient(html, "L&#39;Atelier &quot;Bois&quot;")) << html;
    EXPECT_TRUE(contient(html, "Veuillez trouver ci-joint notre devis ")) << html;
    EXPECT_TRUE(contient(html, "Ce devis est valable jusqu'au <strong>")) << html;
    const QByteArray pdf = QByteArray::fromBase64(QByteArray::fromStdString(j["attachment"]["content"].get<std::string>()));
    EXPECT_TRUE(contient(tavrin::testing::pdfText(pdf.toStdString()), "12 jours restants"));
    // Sending leaves the quote a draft: it doesn't move its status forward.
    EXPECT_EQ(ds.getDevisById("dev_1")->statut, devis::StatutDevis::brouillon);
    EXPECT_EQ(ds.envoyerDevisParEmail("aucun").message, "Devis non trouvé");
    EXPECT_TRUE(tempVide());
}

// Drives the dialog as a user would, three times on one sheet: cancelled, sent with a message,
// then refused by the API. The counter rises when an outcome is reported and tells the waits below
// when to stop.
TEST_F(FacturationEmailTest, SheetFlowAsksForTheMessageThenShowsTheOutcome) {
    const Facture f = stocker("Awa", "");
    service->addContact(clients::Contact{.id = "cli_1", .code = "CLI_0001", .nom = "Awa", .email = "awa@exemple.cm"});
    QWidget sheet;
    sheet.resize(800, 600);
    sheet.show();
    int finished = 0;
    // Captures the invoice and the fixture by reference, which holds because the test waits for
    // each outcome before its locals go out of scope.
    auto send = [&](const std::optional<std::string>& m) { return fs->envoyerFactureParEmail(f.id, m); };

    // Cancelled: nothing is sent.
    envoyerParEmail(&sheet, envoiEmailFactureTexts(), f.clientEmail, send, [&](const EmailResult&) { ++finished; });
    auto* dialog = sheet.findChild<EnvoiEmailDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Envoyer la facture par email");
    // The invoice has no address of its own, so the dialog says that it will come from the client
    // instead of showing an empty recipient.
    EXPECT_EQ(dialog->recipientLabel()->text(), "Envoyer à: (email sera récupéré depuis le client)");
    QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
    // Lets the events queued by the click run, so that a send started by mistake would have a
    // chance to show.
    QCoreApplication::processEvents();
    EXPECT_TRUE(api.requests().empty());

    envoyerParEmail(&sheet, envoiEmailFactureTexts(), f.clientEmail, send, [&](const EmailResult&) { ++finished; });
    dialog = sheet.findChild<EnvoiEmailDialog*>();
    ASSERT_NE(dialog, nullptr);
    QTest::keyClicks(dialog->messageEdit(), "Ligne une");
    QTest::mouseClick(dialog->sendButton(), Qt::LeftButton);
    // Read straight after the click, before the wait below runs the event loop and the final
    // outcome replaces this text.
    EXPECT_EQ(MessageBar::of(&sheet)->text(), "Envoi de la facture en cours...");
    // Keeps the event loop running while it waits, for at most ten seconds, so the outcome can be
    // delivered to the sheet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 1; }, 10000));
    EXPECT_EQ(MessageBar::of(&sheet)->text(), "Email envoyé");
    EXPECT_EQ(MessageBar::of(&sheet)->kind(), MessageKind::success);
    // A single request in total confirms that the cancelled dialog sent nothing.
    ASSERT_EQ(api.requests().size(), 1u);
    EXPECT_TRUE(contient(api.requests()[0].json()["html"].get<std::string>(), "<p>Ligne une</p>"));

    // A refusal is shown in red.
    api.answer(500, R"({"error":"Quota dépassé"})");
    envoyerParEmail(&sheet, envoiEmailFactureTexts(), f.clientEmail, send, [&](const EmailResult&) { ++finished; });
    QTest::mouseClick(sheet.findChild<EnvoiEmailDialog*>()->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished == 2; }, 10000));
    // The API's own error text is what the user reads, in place of a general message.
    EXPECT_EQ(MessageBar::of(&sheet)->text(), "Quota dépassé");
    EXPECT_EQ(MessageBar::of(&sheet)->kind(), MessageKind::failure);
}

}  // namespace facturation_email_test
}  // namespace tavrin::facturation
