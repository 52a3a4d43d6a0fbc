/*
 * Drives the widget through its whole resolution path with a real image service and a small HTTP
 * server on the loopback address. Background fetches are queued instead of run, and their results
 * wait in a manual main dispatcher, so a test can look at the loading state, change the image or
 * destroy the view before calling runFetches(). The server counts its requests, which lets a test
 * prove that nothing went out to the web.
 */
#include "core/widgets/synced_image_widget.h"

#include <httplib.h>

#include <QBuffer>
#include <QImage>
#include <QLabel>

#include <deque>
#include <fstream>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "core/repository/dadud_service.h"
#include "core/services/image_sync_service.h"
#include "platform/dispatcher.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "temp_dir.h"

namespace tavrin {
namespace {

// One flat colour in a lossless format, so a test can compare a decoded pixel exactly.
std::string syncedImagePng(QColor colour) {
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// Views driven offscreen; fetches run when the test says, and their results
// reach the view when the test drains the main loop.
class SyncedImageWidgetTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must precede any fetch: the widget posts its results to whatever dispatcher is main at
        // that moment.
        Dispatcher::setMain(mainLoop);
        // Answers one known picture and gives 404 for other paths; the count rises for both.
        web.Get("/(.+)", [this](const httplib::Request& req, httplib::Response& res) {
            ++webRequests;
            if (req.path == "/photo.png") return res.set_content(syncedImagePng(Qt::red), "image/png");
            res.status = 404;
        });
        // The port is bound before the thread starts, so url() has its number as soon as SetUp()
        // ends.
        port = web.bind_to_any_port("127.0.0.1");
        webThread = std::thread([this] { web.listen_after_bind(); });
        while (!web.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void TearDown() override {
        // stop() makes listen_after_bind() return; without it the join would wait forever.
        web.stop();
        webThread.join();
        Dispatcher::setMain(nullptr);
    }
    // Category and image are set before show(), so the view resolves once, inside show(), and
    // queues at most one fetch.
    std::unique_ptr<SyncedImageWidget> view(std::optional<std::string> image, std::string category = "articles") {
        auto w = std::make_unique<SyncedImageWidget>(SyncedImageWidget::Options{
            .service = &images, .runInBackground = [this](std::function<void()> f) { fetches.push_back(std::move(f)); }});
        w->setCategory(std::move(category));
        w->setImage(std::move(image));
        w->setImageSize(40, 30);
        w->setPlaceholder([](QWidget* parent) { return new QLabel("?", parent); });
        w->show();
        return w;
    }
    // Runs the fetches on the test's own thread, then drains the dispatcher; until that drain the
    // view still reports loading.
    void runFetches() {
        while (!fetches.empty()) {
            auto f = std::move(fetches.front());
            fetches.pop_front();
            f();
        }
        mainLoop->drain();
    }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

    std::shared_ptr<ManualDispatcher> mainLoop = std::make_shared<ManualDispatcher>();
    testing::TempDir dir;
    // Declaration order matters from here: connection takes pointers to prefs and secrets, and
    // images takes pointers to prefs and connection, so each is built after what it points to and
    // destroyed before it.
    Preferences prefs{dir.file("preferences.json")};
    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    ImageSyncService images{{.preferences = &prefs, .connection = &connection, .documentsDirectory = dir.path()}};
    std::deque<std::function<void()>> fetches;
    httplib::Server web;
    std::thread webThread;
    int port = 0;
    // Atomic because the server's threads raise it while the test reads it.
    std::atomic<int> webRequests{0};
};

TEST_F(SyncedImageWidgetTest, AWebPictureShowsThePlaceholderWhileLoadingThenTheKeptCopy) {
    auto w = view(url("/photo.png"));
    EXPECT_TRUE(w->loading());
    EXPECT_TRUE(w->showsPlaceholder());
    EXPECT_TRUE(w->findChild<QLabel*>("placeholder")->isVisible());
    runFetches();
    EXPECT_FALSE(w->loading());
    ASSERT_TRUE(w->resolvedFile());
    EXPECT_FALSE(w->showsPlaceholder());
    EXPECT_EQ(w->picture().pixelColor(0, 0), QColor(Qt::red));
    EXPECT_FALSE(w->findChild<QLabel*>("placeholder")->isVisible());
    // grab() renders the view, so the paint code runs here as well.
    EXPECT_EQ(w->grab().size(), QSize(40, 30));
}

TEST_F(SyncedImageWidgetTest, AWebPictureThatCannotBeKeptIsShownStraightFromTheWeb) {
    // The category's folder cannot be made: a file stands in its way.
    std::filesystem::create_directories(dir.path() / "images");
    // With a plain file at images/logos, resolveUrl() yields no local file and the widget falls
    // back to fetchWebImage().
    std::ofstream(dir.path() / "images" / "logos") << "not a folder";
    auto w = view(url("/photo.png"), "logos");
    runFetches();
    EXPECT_FALSE(w->resolvedFile());
    EXPECT_FALSE(w->notFound());
    EXPECT_FALSE(w->showsPlaceholder()) << "loaded directly";

    auto missing = view(url("/absent.png"), "logos");
    runFetches();
    EXPECT_FALSE(missing->notFound()) << "a web picture is never \"not found\"";
    EXPECT_TRUE(missing->showsPlaceholder()) << "the direct load failed too";
}

TEST_F(SyncedImageWidgetTest, ManagedNamesAndLocalPathsThatExistNowhereShowThePlaceholder) {
    auto managed = view("img_a1.jpg");
    // The service finds no source for the managed name and returns no file, which the fetch
    // reports as missing.
    runFetches();
    EXPECT_TRUE(managed->notFound()) << "no LAN connection, no cloud settings";
    EXPECT_TRUE(managed->showsPlaceholder());

    const std::string png = syncedImagePng(Qt::blue);
    const auto file = dir.file("photo.png");
    std::ofstream(file, std::ios::binary) << png;
    auto local = view(file.string());
    EXPECT_TRUE(fetches.empty()) << "a local path is never fetched";
    // No runFetches() is needed: a local path is resolved synchronously, inside show().
    EXPECT_EQ(local->resolvedFile(), file);
    EXPECT_EQ(local->picture().pixelColor(0, 0), QColor(Qt::blue));

    auto gone = view((dir.path() / "absent" / "photo.png").string());
    EXPECT_TRUE(gone->notFound());
    EXPECT_TRUE(gone->showsPlaceholder());
    EXPECT_EQ(webRequests.load(), 0);

    auto none = view(std::nullopt);
    EXPECT_TRUE(none->showsPlaceholder());
    // An absent text settles with nothing to look for, which is distinct from a search that
    // failed.
    EXPECT_FALSE(none->notFound());
}

TEST_F(SyncedImageWidgetTest, OnlyTheLatestImageTextIsApplied) {
    const auto file = dir.file("photo.png");
    std::ofstream(file, std::ios::binary) << syncedImagePng(Qt::green);
    auto w = view("img_a1.jpg");
    // The view is already shown, so this resolves at once as generation 2, while the queued fetch
    // still carries 1 and is refused when its result arrives.
    w->setImage(file.string());  // before the fetch of the managed name ends
    runFetches();
    EXPECT_FALSE(w->notFound()) << "the older resolution's result was dropped";
    EXPECT_EQ(w->picture().pixelColor(0, 0), QColor(Qt::green));

    // A view that is gone when its fetch ends is left alone.
    auto later = view(url("/photo.png"));
    // The queued fetch still holds the view's address; its posted result finds the weak pointer
    // expired and returns before touching it.
    later.reset();
    runFetches();
}

}  // namespace
}  // namespace tavrin
