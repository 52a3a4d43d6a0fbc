/*
 * Drives the LAN server's image routes over real HTTP and checks both the answers and what ends up
 * on disk, then tests lanImageRoute alone. The fixture starts a server on a free loopback port
 * with its images folder inside the test's own folder, so a file placed beside that folder shows
 * whether a target climbed out of it. send() passes raw targets through with the server's own
 * credential. That credential is read once the server has started, and the server is destroyed
 * before the service and clock it works with.
 */
#include "core/services/embedded_couch_server_native_images.h"

#include <httplib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/services/embedded_couch_server_native.h"
#include "database_service_fixture.h"
#include "platform/clock.h"
#include "platform/ids.h"

namespace tavrin {
namespace {

namespace fs = std::filesystem;
using testing::DatabaseServiceTest;

// The first bytes of a PNG, NUL bytes included.
const std::string kPngBytes("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x01", 20);

// Reads in binary mode so that line ends and NUL bytes come back as stored. A file that cannot be
// opened also reads as an empty string, so only non-empty content proves that the file exists.
std::string imageFileContent(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every file under a folder, so a test sees that a request touched none.
std::vector<std::string> imageTreeListing(const fs::path& root) {
    // The listing holds paths, folders included, but no contents. It is sorted because directory
    // iteration has no defined order, and two listings are compared with ==.
    std::vector<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root)) out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

// A server on 127.0.0.1 at a free port whose images folder sits inside the
// test's folder, spoken to over real HTTP with the raw targets given.
class CouchImagesTest : public DatabaseServiceTest {
protected:
    // Only the "articles" folder is created here, which leaves the other categories for the server
    // to make on a first write. The clock is installed before the server is built, and the
    // credential is read after start().
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        clock = std::make_shared<ManualClock>(DateTime::utc(2025, 3, 4, 8, 30));
        Clock::setInstance(clock);
        images = dir.path() / "documents" / "images";
        fs::create_directories(images / "articles");
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0,
            .imagesDirectory = images});
        ASSERT_TRUE(server->start(false));
        const auto [user, password] = server->localCredential();
        auth = "Basic " + base64Encode(user + ":" + password);
    }
    // The server goes first because its options hold raw pointers to the service and the
    // preferences, which belong to the base fixture.
    void TearDown() override {
        server.reset();
        Clock::setInstance(nullptr);
        DatabaseServiceTest::TearDown();
    }
    httplib::Result send(const std::string& method, const std::string& target, const std::string& body = "",
                         bool withAuth = true) {
        httplib::Client client("127.0.0.1", server->port());
        client.set_read_timeout(20, 0);
        // Without this the client could rewrite the target, and the escapes under test, such as
        // "%2e%2e" or the broken "%zz", might not arrive as written.
        client.set_url_encode(false);
        httplib::Request req;
        req.method = method;
        req.path = target;
        if (withAuth) req.set_header("Authorization", auth);
        // The body is attached to a PUT only, so a caller may pass one for a GET without it being
        // sent.
        if (method == "PUT") {
            req.body = body;
            req.set_header("Content-Type", "image/png");
        }
        return client.send(req);
    }

    std::shared_ptr<ManualClock> clock;
    fs::path images;
    std::unique_ptr<EmbeddedCouchServer> server;
    std::string auth;
};

TEST_F(CouchImagesTest, StoresAPictureAndServesItsExactBytesAsJpeg) {
    auto put = send("PUT", "/images/clients/cli-1.png", kPngBytes);
    ASSERT_TRUE(put);
    EXPECT_EQ(put->status, 200);
    EXPECT_EQ(put->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(put->body, R"({"ok":true})");
    EXPECT_EQ(put->get_header_value("Access-Control-Allow-Origin"), "*");
    // kPngBytes is built with an explicit length of 20, so this comparison covers the bytes after
    // its first NUL too.
    EXPECT_EQ(imageFileContent(images / "clients" / "cli-1.png"), kPngBytes) << "new category folder made";

    auto get = send("GET", "/images/clients/cli-1.png");
    ASSERT_TRUE(get);
    EXPECT_EQ(get->status, 200);
    // The type is image/jpeg although the picture was sent as image/png under a .png name: the
    // answer follows neither.
    EXPECT_EQ(get->get_header_value("Content-Type"), "image/jpeg");
    EXPECT_EQ(get->body, kPngBytes);

    // A second write replaces the file; an empty body stores an empty file.
    ASSERT_EQ(send("PUT", "/images/clients/cli-1.png", "")->status, 200);
    EXPECT_EQ(imageFileContent(images / "clients" / "cli-1.png"), "");
    EXPECT_EQ(send("GET", "/images/clients/cli-1.png")->body, "");

    // Escapes name the decoded file, as the server's own screens see it.
    ASSERT_EQ(send("PUT", "/images/articles/photo%20caf%C3%A9.png", kPngBytes)->status, 200);
    // "%20" becomes a space and "%C3%A9" the two UTF-8 bytes of "é", so the file on disk carries
    // the decoded name.
    EXPECT_EQ(imageFileContent(images / "articles" / "photo café.png"), kPngBytes);

    auto missing = send("GET", "/images/articles/absente.png");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 404);
    EXPECT_EQ(missing->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(missing->body, R"({"error":"not_found"})");
}

TEST_F(CouchImagesTest, NamesThatAreNotPlainTouchNoFile) {
    // This file sits one level above the images folder, exactly where "/images/../secret.png"
    // would lead if the dots were followed. The temporary stream closes at the end of the
    // statement, so the content is written before any request.
    std::ofstream(dir.path() / "documents" / "secret.png") << "ne pas lire";
    std::ofstream(images / "articles" / "a.png") << "image";
    const auto before = imageTreeListing(dir.path() / "documents");
    // The targets cover too few or too many segments, dot names plain and escaped, decoded
    // separators and NUL, broken escapes, empty segments, and wrong case or unknown categories.
    // "articles%2f..%2f..%2fsecret.png" counts as one segment, since the path is split before it
    // is decoded.
    for (const std::string target : {
             "/images/articles",
             "/images/articles/a.png/b",
             "/images/../secret.png",
             "/images/articles/..",
             "/images/articles/.",
             "/images/%2e%2e/secret.png",
             "/images/articles/%2e%2e",
             "/images/articles/%2E%2E%2Fsecret.png",
             "/images/articles%2f..%2f..%2fsecret.png",
             "/images/articles/..%5csecret.png",
             "/images/articles/a%00.png",
             "/images/articles/%zz.png",
             "/images/articles/%2",
             "/images//a.png",
             "/images/articles/",
             "/Images/articles/a.png",
             "/images/inconnue/a.png",
             "/images/Articles/a.png",
             "/images/articles%2fx/a.png",
         }) {
        for (const std::string method : {"GET", "PUT"}) {
            auto res = send(method, target, "ecrase");
            ASSERT_TRUE(res) << method << " " << target;
            EXPECT_EQ(res->status, 404) << method << " " << target;
            EXPECT_EQ(res->body, R"({"error":"not_found"})") << method << " " << target;
            EXPECT_NE(res->get_header_value("Content-Type"), "image/jpeg") << method << " " << target;
        }
    }
    // The listing shows that no file or folder appeared or vanished. It would miss an overwrite,
    // so the content of a.png is compared as well.
    EXPECT_EQ(imageTreeListing(dir.path() / "documents"), before);
    EXPECT_EQ(imageFileContent(images / "articles" / "a.png"), "image");
}

TEST_F(CouchImagesTest, RefusesOversizedStrangersAndUnwritableFolders) {
    // One byte past the limit: 20 * 1024 * 1024 + 1 = 20971521 bytes.
    const std::string big(kLanImageMaxBytes + 1, 'x');
    auto tooLarge = send("PUT", "/images/articles/grande.png", big);
    ASSERT_TRUE(tooLarge);
    EXPECT_EQ(tooLarge->status, 413);
    EXPECT_EQ(tooLarge->body, R"({"error":"too_large"})");
    EXPECT_FALSE(fs::exists(images / "articles" / "grande.png"));

    auto stranger = send("PUT", "/images/articles/intrus.png", kPngBytes, false);
    ASSERT_TRUE(stranger);
    EXPECT_EQ(stranger->status, 401);
    EXPECT_FALSE(fs::exists(images / "articles" / "intrus.png"));
    std::ofstream(images / "articles" / "a.png") << "image";
    // The picture exists here, so the 401 shows that the credential is required for reading a
    // stored file too.
    EXPECT_EQ(send("GET", "/images/articles/a.png", "", false)->status, 401);

    // A category that is a file cannot take a picture.
    std::ofstream(images / "logos") << "fichier";
    // "logos" is a category the route accepts, so the request gets as far as the disk and fails
    // there. That is why the answer is 500 and not the 404 of a bad name.
    auto failed = send("PUT", "/images/logos/l.png", kPngBytes);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 500);
    EXPECT_EQ(failed->get_header_value("Content-Type"), "text/plain");
    EXPECT_EQ(failed->body, "Internal Server Error");
}

// Calls the parser without a server. In the second case "%69" decodes to "i" and "%41" to "A",
// which gives "fournisseurs" and "cA".
TEST(LanImageRoute, SplitsTheRawPathAndDecodesEachSegment) {
    EXPECT_EQ(lanImageRoute("images/articles/a.png"), std::make_pair(std::string("articles"), std::string("a.png")));
    EXPECT_EQ(lanImageRoute("images/fourn%69sseurs/c%41"), std::make_pair(std::string("fournisseurs"), std::string("cA")));
    for (const char* category : {"clients", "formules", "personnel", "logos"})
        EXPECT_TRUE(lanImageRoute(std::string("images/") + category + "/x.jpg")) << category;
    EXPECT_EQ(lanImageRoute("images/a-b/c"), std::nullopt) << "a folder the application does not keep";
    EXPECT_EQ(lanImageRoute("images/a/b%2fc"), std::nullopt);
    // The path must begin with "images/"; a database name in front of it makes it no image route.
    EXPECT_EQ(lanImageRoute("tavrin_erp/images/a/b"), std::nullopt);
}

}  // namespace
}  // namespace tavrin
