#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>
#include <optional>
#include <string>
#include <vector>

namespace tavrin {

class DadudService;
class Preferences;

// Pictures of records kept as files, one folder per image category under
// "images" in the documents folder. A record's image text is a web URL, a
// managed file name ("img_<key>.jpg"), or a local path. A managed file that
// is missing here is fetched from the LAN server, else from the cloud image
// endpoint; newly saved pictures are sent to that endpoint.
//
// Thread-safe and blocking: views resolve on a worker. Downloads accept only
// http and https and stop at maxDownloadBytes; they never raise.
class ImageSyncService {
public:
    static constexpr std::size_t kMaxDownloadBytes = 20u * 1024u * 1024u;

    struct Options {
        // Null: the platform's preferences and the process-wide connection.
        Preferences* preferences = nullptr;
        DadudService* connection = nullptr;
        // Empty: the application documents folder.
        std::filesystem::path documentsDirectory;
        // A certificate file (PEM) trusted for https instead of the system's (tests).
        std::string extraCaCertificate;
        std::chrono::milliseconds lanTimeout{10000};
        std::chrono::milliseconds cloudTimeout{15000};
        std::chrono::milliseconds webTimeout{30000};
        std::size_t maxDownloadBytes = kMaxDownloadBytes;
    };

    static ImageSyncService& instance();
    explicit ImageSyncService(Options options);
    ~ImageSyncService();
    ImageSyncService(const ImageSyncService&) = delete;
    ImageSyncService& operator=(const ImageSyncService&) = delete;

    // Non-empty and beginning with "http://" or "https://", case as written.
    static bool isWebUrl(const std::optional<std::string>& text);
    // Non-empty, not a web URL, neither "." nor "..", and holding neither "/" nor "\".
    static bool isManagedFilename(const std::string& text);
    // The initials of the "_"-separated parts, lower case.
    static std::string acronym(const std::string& text);

    // prefix + "_" + key + ".jpg"; the prefix is the acronym of the cloud
    // database name, else "img".
    std::string generateFilename(const std::string& key) const;
    // The category's folder, created when missing.
    std::filesystem::path localDir(const std::string& category) const;
    std::optional<std::string> localServerUrl(const std::string& category, const std::string& file) const;
    std::optional<std::string> vpsUrl(const std::string& category, const std::string& file) const;

    // The local file of a managed name: here, else from the LAN server, else
    // from the cloud endpoint. None when found nowhere.
    std::optional<std::filesystem::path> resolveImage(const std::string& category, const std::string& name);
    // The local copy of a web picture, named after a stable hash of the URL.
    std::optional<std::filesystem::path> resolveUrl(const std::string& category, const std::string& url);
    // The bytes of a web picture, without keeping a copy (a view showing it
    // directly when no local copy could be made). None on any failure.
    std::optional<std::string> fetchWebImage(const std::string& url) const;
    // Writes the bytes as the key's managed file (replacing it) and sends them
    // to the cloud endpoint in the background. A write failure raises.
    std::string saveImage(const std::string& bytes, const std::string& category, const std::string& key);
    // Downloads and saves the picture; on any failure the URL itself, so the
    // record keeps pointing at the web picture.
    std::string saveImageFromUrl(const std::string& category, const std::string& key, const std::string& url);

    // Waits for the background uploads (window close, tests).
    void waitForUploads();

private:
    struct Download {
        int status = 0;
        std::string body;
    };
    Preferences& preferences() const;
    DadudService& connection() const;
    std::string preference(const char* key) const;
    // GETs url; status 200 with at most maxDownloadBytes gives the bytes.
    std::optional<std::string> download(const std::string& url, const std::string& authorization,
                                        std::chrono::milliseconds timeout) const;
    void uploadToVps(const std::string& category, const std::string& file, const std::string& bytes);
    std::optional<std::filesystem::path> store(const std::filesystem::path& file, const std::string& bytes) const;

    struct Upload {
        std::string url;
        std::string bytes;
    };
    void uploadWorker();

    Options options_;
    // Uploads go one after the other, in the order the pictures were saved,
    // so that the endpoint never ends with an older copy of a picture.
    std::mutex uploadsMutex_;
    std::condition_variable uploadsChanged_;
    std::deque<Upload> uploads_;
    bool uploading_ = false;
    bool closing_ = false;
    std::thread uploadThread_;
};

}  // namespace tavrin
