/*
 * Runs EmailService against a fake mail API and checks both ends of a send: the JSON request that
 * arrives and the EmailResult that comes back. The fixture writes a small attachment before each
 * test, and its envoyer helper sends it with fixed texts, so a test varies just the server's
 * address or its answer. The last test needs no server: it feeds HTML fragments to htmlToText and
 * compares the plain text.
 */
#include "features/fournisseurs/services/email_service.h"

#include <gtest/gtest.h>

#include <fstream>

#include "fake_mail_api.h"
#include "platform/ids.h"
#include "temp_dir.h"

namespace tavrin::testing {
namespace {

class EmailServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        pdf = dir.file("piece.pdf");
        // The explicit length 15 keeps the bytes from the NUL on; without it the string would stop
        // after the newline, at 9 bytes. The NUL and 0xFF show that the attachment travels as
        // binary. The unnamed stream closes at the end of this statement, so the file is complete
        // before a test reads it.
        std::ofstream(pdf, std::ios::binary) << std::string("%PDF-1.4\n\x00\xff fin", 15);
    }
    EmailResult envoyer(const std::string& url) {
        // Five seconds instead of the default thirty, so that a server that never answers fails
        // the test sooner.
        EmailService service({.baseUrl = url, .timeout = std::chrono::seconds(5)});
        return service.envoyerEmailAvecPieceJointe("<p>Bonjour<br/>Awa</p>", "awa@example.com", pdf,
                                                   "Facture_FAC-2026-00001.pdf", "Facture N° FAC-2026-00001");
    }
    TempDir dir;
    std::filesystem::path pdf;
};

TEST_F(EmailServiceTest, SendsOneJsonRequestWithTheAttachmentInBase64) {
    FakeMailApi api;
    const EmailResult r = envoyer(api.url());
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.message, "Email envoyé");
    EXPECT_EQ(r.messageId, "m-1");
    EXPECT_EQ(r.errorCode, std::nullopt);
    const auto requests = api.requests();
    // ASSERT rather than EXPECT: with no request recorded, requests[0] below would read past the
    // end.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/api/email/send-with-attachment");
    EXPECT_EQ(requests[0].contentType, "application/json");
    const Json body = requests[0].json();
    std::vector<std::string> membres;
    for (const auto& [k, v] : body.items()) membres.push_back(k);
    // Pins the order of the members as well as their names; a Json type that sorted its keys would
    // put "attachment" first and fail here.
    EXPECT_EQ(membres, (std::vector<std::string>{"to", "subject", "html", "text", "attachment"}));
    EXPECT_EQ(body["to"], "awa@example.com");
    EXPECT_EQ(body["subject"], "Facture N° FAC-2026-00001");
    EXPECT_EQ(body["text"], "Bonjour\nAwa");
    EXPECT_EQ(body["attachment"]["filename"], "Facture_FAC-2026-00001.pdf");
    EXPECT_EQ(body["attachment"]["content_type"], "application/pdf");
    EXPECT_EQ(base64Decode(body["attachment"]["content"].get<std::string>()),
              std::string("%PDF-1.4\n\x00\xff fin", 15));
}

TEST_F(EmailServiceTest, AnswersTable) {
    struct Case {
        int status;
        std::string body;
        std::string contentType;
        bool success;
        std::string message;
        std::optional<std::string> messageId;
        std::optional<std::string> errorCode;
    };
    // Only status 200 counts as success here: 201 fails with its own number as the code, even with
    // a message in the body. A body that cannot be used, HTML or a numeric "message", gives
    // CONNECTION_ERROR whatever the status, so the HTML 500 does not report "500".
    const std::vector<Case> cases{
        {200, "{}", "application/json", true, "Email envoyé avec succès", std::nullopt, std::nullopt},
        {200, R"({"message":null,"message_id":"x"})", "application/json", true, "Email envoyé avec succès", "x",
         std::nullopt},
        {201, R"({"message":"créé"})", "application/json", false, "Erreur lors de l'envoi de l'email", std::nullopt,
         "201"},
        {500, R"({"error":"Quota dépassé"})", "application/json", false, "Quota dépassé", std::nullopt, "500"},
        {500, "<html><body>Internal</body></html>", "text/html", false, "Erreur de connexion à l'API: ",
         std::nullopt, "CONNECTION_ERROR"},
        {200, R"({"message":12})", "application/json", false, "Erreur de connexion à l'API: ", std::nullopt,
         "CONNECTION_ERROR"},
    };
    for (const auto& c : cases) {
        FakeMailApi api;
        api.answer(c.status, c.body, c.contentType);
        const EmailResult r = envoyer(api.url());
        SCOPED_TRACE(c.body);
        EXPECT_EQ(r.success, c.success);
        // A prefix is enough because the connection errors end with a detail that the table leaves
        // out.
        EXPECT_TRUE(r.message.starts_with(c.message)) << r.message;
        EXPECT_EQ(r.messageId, c.messageId);
        EXPECT_EQ(r.errorCode, c.errorCode);
    }
}

TEST_F(EmailServiceTest, UnreachableUnsetOrUnreadableGiveAConnectionError) {
    const EmailResult ferme = envoyer("http://127.0.0.1:" + std::to_string(closedLoopbackPort()));
    EXPECT_FALSE(ferme.success);
    EXPECT_EQ(ferme.errorCode, "CONNECTION_ERROR");
    EXPECT_TRUE(ferme.message.starts_with("Erreur de connexion à l'API: ")) << ferme.message;
    // No built-in host: unset, nothing is sent anywhere.
    EXPECT_EQ(envoyer("").errorCode, "CONNECTION_ERROR");
    // The API is up this time and the PDF is missing: the empty request list shows that the file
    // is read before anything is sent.
    FakeMailApi api;
    EmailService service({.baseUrl = api.url()});
    const EmailResult absent =
        service.envoyerEmailAvecPieceJointe("<p>x</p>", "a@b.c", dir.file("absent.pdf"), "x.pdf", "x");
    EXPECT_EQ(absent.errorCode, "CONNECTION_ERROR");
    EXPECT_TRUE(api.requests().empty());
    EXPECT_EQ(EmailResult::failure("Aucun", "NO_EMAIL").toString(),
              "EmailResult(success: false, message: Aucun, messageId: null, errorCode: NO_EMAIL)");
}

TEST(EmailHtmlToText, Cases) {
    // Entities stay as written, "&amp;" included. Longer runs of newlines shrink to two, but a
    // line holding spaces breaks the run, so the last case keeps two newlines on each side of it.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"<p>Bonjour<br>Awa</p>", "Bonjour\nAwa"},
        {"<ul><li>Un</li><li class=\"x\">Deux</li></ul>", "• Un\n• Deux"},
        {"<p>A &amp; B</p>", "A &amp; B"},
        {"<p>a</p>\n\n\n\n<p>b</p>", "a\n\nb"},
        {"<!DOCTYPE html><pre>x</pre>", "x"},
        {"<p>a</p>\n  \n<p>b</p>", "a\n\n  \n\nb"},
    };
    for (const auto& [html, texte] : cases) EXPECT_EQ(EmailService::htmlToText(html), texte) << html;
}

}  // namespace
}  // namespace tavrin::testing
