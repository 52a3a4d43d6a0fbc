/*
 * Runs the picture service against three loopback HTTP servers and a temporary documents folder,
 * so each lookup, download and upload can be checked from both ends. The fixture first makes a
 * certificate, then starts a LAN server, a cloud endpoint over TLS and a plain web host, and
 * points the connection and the preferences at the first two. A test puts bytes on a server, calls
 * the service, then compares the files on disk with the requests that the servers recorded.
 * Request counts matter as much as results: an unchanged count is the proof that a picture was
 * read locally or refused before any traffic.
 */
#include "core/services/image_sync_service.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/repository/dadud_service.h"
#include "core/repository/lan_http.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "temp_dir.h"

namespace tavrin {
namespace {

// Binary mode keeps the bytes as written. A file that cannot be opened gives an empty string, so a
// comparison with the expected bytes fails instead of raising.
std::string imageTestRead(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A self-signed certificate for 127.0.0.1, made for this run.
void imageTestMakeCertificate(const std::filesystem::path& certFile, const std::filesystem::path& keyFile) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    ASSERT_NE(key, nullptr);
    X509* cert = X509_new();
    // The version field counts from zero, so 2 means X.509 v3, the version that allows the
    // extensions added below.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Validity starts an hour in the past, so that a small clock difference does not make the
    // certificate "not yet valid", and ends 24 hours from now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                               -1, 0);
    // Issuer equal to subject, together with signing by its own key, is what makes the certificate
    // self-signed.
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // The certificate is both issuer and subject of the extension context, again because it signs
    // itself.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    // The client connects by address, and an address is matched against an IP entry of the
    // alternative names. CA:TRUE lets the same file serve as the trusted root that the service is
    // given as extraCaCertificate.
    for (const auto& [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost"},
                                     std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        ASSERT_NE(ext, nullptr);
        X509_add_ext(cert, ext, -1);
        // X509_add_ext stores a copy, so the extension made here still has to be freed.
        X509_EXTENSION_free(ext);
    }
    // Signing comes after the last change: the signature covers the names, dates, key and
    // extensions, and a later edit would invalidate it.
    ASSERT_GT(X509_sign(cert, key, EVP_sha256()), 0);
    BIO* certOut = BIO_new_file(certFile.c_str(), "w");
    PEM_write_bio_X509(certOut, cert);
    BIO_free(certOut);
    BIO* keyOut = BIO_new_file(keyFile.c_str(), "w");
    // No cipher and no passphrase: the key is written in clear, so the TLS server can load it
    // without a prompt.
    PEM_write_bio_PrivateKey(keyOut, key, nullptr, nullptr, 0, nullptr, nullptr);
    BIO_free(keyOut);
    X509_free(cert);
    EVP_PKEY_free(key);
}

// A loopback picture server that records every request: the LAN server's
// image routes, the cloud endpoint (over TLS) or any web host.
class RecordingImageServer {
public:
    struct Request {
        std::string method;
        std::string path;
        std::string authorization;
        std::string contentType;
        std::string body;
    };

    // Takes a plain or a TLS server, since both share the httplib::Server interface. Routes are
    // tried in the order they are registered, so the fixed ones must come before the "/.+"
    // pattern, which would match them too. The two JSON answers for the connection are not
    // recorded, so requests() starts empty after SetUp.
    explicit RecordingImageServer(std::unique_ptr<httplib::Server> server) : server_(std::move(server)) {
        server_->Get("/", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"couchdb":"Welcome","uuid":"images","version":"1"})", "application/json");
        });
        // The connection's check of the account; not recorded.
        server_->Get("/tavrin_erp/_meta", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"_bootId":"images"})", "application/json");
        });
        server_->Get("/chunked", [this](const httplib::Request& req, httplib::Response& res) {
            record(req);
            // The provider runs after this handler has returned, so it captures a copy of the size
            // and nothing local by reference.
            const std::size_t size = chunkedSize_;
            // A chunked answer carries no Content-Length, so the client learns the size only while
            // reading. For 1001 bytes the loop sends ten chunks of 100 and a last one of 1.
            res.set_chunked_content_provider("image/jpeg", [size](std::size_t, httplib::DataSink& sink) {
                const std::string chunk(100, 'c');
                for (std::size_t sent = 0; sent < size; sent += chunk.size())
                    if (!sink.write(chunk.data(), std::min(chunk.size(), size - sent))) return false;
                sink.done();
                return true;
            });
        });
        server_->Get(R"(/.+)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            record(req);
            // The path excludes the query, so "/photos/b.png?v=2" finds the bytes served as
            // "/photos/b.png".
            const auto it = files_.find(req.path);
            if (it == files_.end()) {
                res.status = 404;
                res.set_content(R"({"error":"not_found"})", "application/json");
                return;
            }
            res.set_content(it->second, "image/jpeg");
        });
        server_->Put(R"(/.+)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            record(req);
            // An uploaded picture replaces the one under the same path, so file() shows what the
            // endpoint ends up with after several uploads.
            files_[req.path] = req.body;
            res.set_content(R"({"ok":true})", "application/json");
        });
        // Binding happens before the thread starts, so the port is known here and host() is valid
        // once the constructor returns. The wait below then holds the constructor until the server
        // is listening.
        port_ = server_->bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~RecordingImageServer() {
        // stop() makes listen_after_bind() return; without it the join would wait forever.
        server_->stop();
        thread_.join();
    }

    std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
    void serve(const std::string& path, std::string bytes) {
        std::lock_guard lock(mutex_);
        files_[path] = std::move(bytes);
    }
    std::optional<std::string> file(const std::string& path) const {
        std::lock_guard lock(mutex_);
        const auto it = files_.find(path);
        return it == files_.end() ? std::nullopt : std::optional(it->second);
    }
    void chunked(std::size_t size) { chunkedSize_ = size; }
    std::vector<Request> requests() const {
        // Returns a copy, so a test can inspect it while server threads go on recording.
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    void record(const httplib::Request& req) {
        // A header that was not sent is recorded as an empty string, which is how a test sees that
        // no credentials went out.
        requests_.push_back({req.method, req.path, req.get_header_value("Authorization"),
                             req.get_header_value("Content-Type"), req.body});
    }

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    std::size_t chunkedSize_ = 0;
    // Mutable so that the const readers can lock it against the server's handler threads.
    mutable std::mutex mutex_;
    std::map<std::string, std::string> files_;
    std::vector<Request> requests_;
};

class ImageSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The trailing "/" as a user may type it.
        ASSERT_TRUE(connection.connect("http://" + lan.host() + "/", "caisse", "secret"));
        // Host and port without a scheme. The database name gives both the "tes" file prefix and
        // the "/images/tavrin_erp_site/" part of the cloud paths expected below.
        prefs.setString("mongo_host", cloud.host());
        prefs.setString("mongo_database", "tavrin_erp_site");
    }
    static std::unique_ptr<httplib::Server> tlsServer(const std::filesystem::path& cert,
                                                      const std::filesystem::path& key) {
        auto server = std::make_unique<httplib::SSLServer>(cert.c_str(), key.c_str());
        EXPECT_TRUE(server->is_valid()) << "OpenSSL server";
        return server;
    }
    ImageSyncService makeService(std::size_t maxBytes = ImageSyncService::kMaxDownloadBytes) {
        // Returned as a temporary and built directly in the caller's variable, which matters
        // because the service can be neither copied nor moved.
        return ImageSyncService({.preferences = &prefs,
                                 .connection = &connection,
                                 .documentsDirectory = dir.path(),
                                 .extraCaCertificate = dir.file("cert.pem").string(),
                                 .maxDownloadBytes = maxBytes});
    }
    std::filesystem::path imageFile(const std::string& category, const std::string& name) {
        return dir.path() / "images" / category / name;
    }

    // Members are built in this order and destroyed in reverse. The folder comes first because the
    // certificate, the preferences and the services' pictures live in it; preferences and secrets
    // precede the connection, which is given pointers to them.
    testing::TempDir dir;
    // Before the cloud server, which loads them.
    bool certificateMade = (imageTestMakeCertificate(dir.file("cert.pem"), dir.file("key.pem")), true);
    Preferences prefs{dir.file("preferences.json")};
    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    RecordingImageServer lan{std::make_unique<httplib::Server>()};
    RecordingImageServer cloud{tlsServer(dir.file("cert.pem"), dir.file("key.pem"))};
    RecordingImageServer web{std::make_unique<httplib::Server>()};
};

TEST(ImageSyncNames, TellWebUrlsManagedNamesAndLocalPathsApart) {
    struct Case {
        const char* text;
        bool web;
        bool managed;
    };
    for (const Case& c : std::vector<Case>{{"https://x.test/a.png", true, false},
                                           {"http://x.test/a.png", true, false},
                                           {"HTTPS://x.test/a.png", false, false},
                                           {"img_art1.jpg", false, true},
                                           {".", false, false},
                                           {"..", false, false},
                                           {"", false, false},
                                           {"photos/a.jpg", false, false},
                                           {"C:\\photos\\a.jpg", false, false},
                                           {"/home/caisse/a.jpg", false, false}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ImageSyncService::isWebUrl(std::string(c.text)), c.web);
        EXPECT_EQ(ImageSyncService::isManagedFilename(c.text), c.managed);
    }
    EXPECT_FALSE(ImageSyncService::isWebUrl(std::nullopt));
    EXPECT_EQ(ImageSyncService::acronym("tavrin_erp_site"), "tes");
    // Empty parts between, before and after underscores add no letter.
    EXPECT_EQ(ImageSyncService::acronym("__Boutique__Centre_"), "bc");
    // The first letter takes two bytes in UTF-8, so the initial must be a whole character, lowered
    // as such, and not a single byte.
    EXPECT_EQ(ImageSyncService::acronym("Été_Ouest"), "éo");
}

TEST_F(ImageSyncTest, FilenamesTakeTheCloudDatabasesInitialsElseImg) {
    ImageSyncService images = makeService();
    EXPECT_EQ(images.generateFilename("art1"), "tes_art1.jpg");
    // The service already exists at this point, so the new prefix shows that the preference is
    // read at each call and not kept from construction.
    prefs.remove("mongo_database");
    EXPECT_EQ(images.generateFilename("logo"), "img_logo.jpg");
}

TEST_F(ImageSyncTest, AMissingPictureComesFromTheLanServerThenTheCloudAndIsThenReadLocally) {
    ImageSyncService images = makeService();
    lan.serve("/images/articles/tes_a1.jpg", "lan-bytes");
    cloud.serve("/images/tavrin_erp_site/articles/tes_a1.jpg", "cloud-a1");

    // The LAN server first, with the connection's credentials.
    const auto a1 = images.resolveImage("articles", "tes_a1.jpg");
    ASSERT_TRUE(a1);
    EXPECT_EQ(*a1, imageFile("articles", "tes_a1.jpg"));
    EXPECT_EQ(imageTestRead(*a1), "lan-bytes");
    ASSERT_EQ(lan.requests().size(), 1u);
    EXPECT_EQ(lan.requests()[0].path, "/images/articles/tes_a1.jpg") << "no \"//images\"";
    EXPECT_EQ(lan.requests()[0].authorization, lanAuthorizationHeader("caisse", "secret"));
    EXPECT_TRUE(cloud.requests().empty());

    // Missing on the LAN server: the cloud endpoint, over TLS, without the LAN credentials.
    const auto c3 = images.resolveImage("clients", "tes_c3.jpg");
    EXPECT_FALSE(c3) << "found nowhere";
    // A failed lookup must leave no file behind: the next one would take it for the local copy and
    // never ask the servers again.
    EXPECT_FALSE(std::filesystem::exists(imageFile("clients", "tes_c3.jpg")));
    cloud.serve("/images/tavrin_erp_site/clients/tes_c3.jpg", "cloud-c3");
    const auto again = images.resolveImage("clients", "tes_c3.jpg");
    ASSERT_TRUE(again);
    EXPECT_EQ(imageTestRead(*again), "cloud-c3");
    const auto cloudRequests = cloud.requests();
    ASSERT_EQ(cloudRequests.size(), 2u);
    EXPECT_EQ(cloudRequests[1].path, "/images/tavrin_erp_site/clients/tes_c3.jpg");
    EXPECT_TRUE(cloudRequests[1].authorization.empty());

    // A certificate nobody trusts is refused.
    cloud.serve("/images/tavrin_erp_site/clients/tes_d4.jpg", "cloud-d4");
    // Same settings but without extraCaCertificate. The LAN server has no such picture, so the
    // lookup reaches the cloud, where the TLS handshake fails before a request is sent; the cloud
    // count therefore stays at 2.
    ImageSyncService untrusting({.preferences = &prefs, .connection = &connection, .documentsDirectory = dir.path()});
    EXPECT_FALSE(untrusting.resolveImage("clients", "tes_d4.jpg"));

    // Afterwards every lookup reads the local files.
    const std::size_t lanBefore = lan.requests().size();
    EXPECT_EQ(images.resolveImage("articles", "tes_a1.jpg"), a1);
    EXPECT_EQ(images.resolveImage("clients", "tes_c3.jpg"), again);
    EXPECT_EQ(lan.requests().size(), lanBefore);
    EXPECT_EQ(cloud.requests().size(), 2u);

    // Not managed names: never looked up anywhere.
    for (const char* name : {".", "..", "", "../tes_a1.jpg", "a\\b.jpg", "https://x.test/a.jpg"})
        EXPECT_FALSE(images.resolveImage("articles", name)) << name;
    // The category is checked as well as the name, since ".." would lead out of the images folder.
    EXPECT_FALSE(images.resolveImage("..", "tes_a1.jpg"));
    EXPECT_EQ(lan.requests().size(), lanBefore);
    EXPECT_EQ(cloud.requests().size(), 2u);
}

TEST_F(ImageSyncTest, WithoutLanConnectionOrCloudSettingsAMissingPictureIsNone) {
    // The servers keep running, so their empty request lists show that nothing was sent. The
    // database name is still set: a missing host alone is enough to have no cloud URL.
    connection.disconnect();
    prefs.remove("mongo_host");
    ImageSyncService images = makeService();
    EXPECT_FALSE(images.localServerUrl("articles", "tes_a1.jpg"));
    EXPECT_FALSE(images.vpsUrl("articles", "tes_a1.jpg"));
    EXPECT_FALSE(images.resolveImage("articles", "img_a1.jpg"));
    EXPECT_TRUE(lan.requests().empty());
    EXPECT_TRUE(cloud.requests().empty());
}

TEST_F(ImageSyncTest, AWebPictureIsKeptUnderAStableNameAndDownloadsStayBounded) {
    ImageSyncService images = makeService(/*maxBytes=*/1000);
    // The same URL names the same file on every run: FNV-1a 64 of the URL text.
    const std::string known = "https://exemple.test/photos/a.png";
    // An empty name leaves a trailing separator, so parent_path() gives the category folder
    // itself.
    std::filesystem::create_directories(imageFile("articles", "").parent_path());
    std::ofstream(imageFile("articles", "tes_4262539548692991875.jpg")) << "kept";
    const auto kept = images.resolveUrl("articles", known);
    ASSERT_TRUE(kept) << "read locally, without a request";
    EXPECT_EQ(imageTestRead(*kept), "kept");

    // Exactly 1000 bytes, the limit set above, is still accepted; 1001 is refused below.
    web.serve("/photos/b.png", std::string(1000, 'b'));
    const std::string url = "http://" + web.host() + "/photos/b.png?v=2";
    const auto b = images.resolveUrl("articles", url);
    ASSERT_TRUE(b);
    EXPECT_EQ(imageTestRead(*b), std::string(1000, 'b'));
    EXPECT_EQ(images.resolveUrl("articles", url), b);
    EXPECT_EQ(web.requests().size(), 1u);

    // Over the limit, declared or streamed: nothing is written.
    web.serve("/photos/big.png", std::string(1001, 'x'));
    EXPECT_FALSE(images.resolveUrl("articles", "http://" + web.host() + "/photos/big.png"));
    web.chunked(1001);
    EXPECT_FALSE(images.resolveUrl("articles", "http://" + web.host() + "/chunked"));
    web.chunked(900);
    EXPECT_TRUE(images.resolveUrl("articles", "http://" + web.host() + "/chunked?small"));

    // Only http and https are fetched.
    for (const std::string& other : {"ftp://" + web.host() + "/photos/b.png", std::string("file:///etc/hostname"),
                                     "http://user:pw@" + web.host() + "/photos/b.png", std::string()})
        EXPECT_FALSE(images.resolveUrl("articles", other)) << other;
    // One request for b.png, one for big.png and two for the chunked route; the four refused URLs
    // added none.
    EXPECT_EQ(web.requests().size(), 4u);
    // The three files are the prepared one, b.png and the small chunked picture. A partial file
    // left by a refused download would raise the count.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() / "images" / "articles"),
                            std::filesystem::directory_iterator{}),
              3);
}

TEST_F(ImageSyncTest, SavedPicturesAreWrittenHereAndSentToTheCloud) {
    ImageSyncService images = makeService();
    EXPECT_EQ(images.saveImage("first", "personnel", "emp7"), "tes_emp7.jpg");
    EXPECT_EQ(images.saveImage("second", "personnel", "emp7"), "tes_emp7.jpg");
    // The local file is written before saveImage returns, so it can be read without waiting for
    // the uploads.
    EXPECT_EQ(imageTestRead(imageFile("personnel", "tes_emp7.jpg")), "second");
    // Uploads run on another thread; the recorded requests are complete only after this wait.
    images.waitForUploads();
    // In order (a waiting older copy may be skipped): the endpoint ends with the newer one.
    const auto puts = cloud.requests();
    ASSERT_FALSE(puts.empty());
    EXPECT_LE(puts.size(), 2u);
    EXPECT_EQ(puts.back().method, "PUT");
    EXPECT_EQ(puts.back().path, "/images/tavrin_erp_site/personnel/tes_emp7.jpg");
    EXPECT_EQ(puts.back().contentType, "application/octet-stream");
    EXPECT_EQ(puts.back().body, "second");
    EXPECT_EQ(cloud.file("/images/tavrin_erp_site/personnel/tes_emp7.jpg"), "second");
    // The key becomes part of the file name, and a "/" in it makes that name unmanaged, so the
    // call raises instead of writing elsewhere.
    EXPECT_THROW(images.saveImage("x", "personnel", "../evil"), std::invalid_argument);

    web.serve("/logo.png", "logo-bytes");
    EXPECT_EQ(images.saveImageFromUrl("logos", "logo", "http://" + web.host() + "/logo.png"), "tes_logo.jpg");
    EXPECT_EQ(imageTestRead(imageFile("logos", "tes_logo.jpg")), "logo-bytes");
    const std::string missing = "http://" + web.host() + "/absent.png";
    // The 404 here and the refused connection below both give the URL back unchanged.
    EXPECT_EQ(images.saveImageFromUrl("logos", "logo2", missing), missing);
    const std::string unreachable = "http://127.0.0.1:1/logo.png";
    EXPECT_EQ(images.saveImageFromUrl("logos", "logo3", unreachable), unreachable);
    images.waitForUploads();
}

}  // namespace
}  // namespace tavrin
