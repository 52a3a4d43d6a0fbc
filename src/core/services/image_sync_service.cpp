#include "core/services/image_sync_service.h"

#include <httplib.h>

#include <QString>
#include <QStringList>

#include <stdexcept>
#include <system_error>

#include "core/repository/dadud_service.h"
#include "core/repository/lan_http.h"
#include "core/repository/stable_hash.h"
#include "platform/app_folders.h"
#include "platform/atomic_file.h"
#include "platform/log.h"
#include "platform/plugins/plugins.h"
#include "platform/preferences.h"

namespace tavrin {

namespace {

constexpr const char* kImageCloudDatabasePreference = "mongo_database";
constexpr const char* kImageCloudHostPreference = "mongo_host";

struct ImageWebUrl {
    std::string schemeHostPort;
    std::string target;  // path and query
};

// Only http and https, with a host and no user information.
std::optional<ImageWebUrl> imageSplitWebUrl(const std::string& url) {
    std::size_t schemeLength = 0;
    if (url.starts_with("http://"))
        schemeLength = 7;
    else if (url.starts_with("https://"))
        schemeLength = 8;
    else
        return std::nullopt;
    const std::string rest = url.substr(schemeLength);
    const std::size_t hostEnd = rest.find_first_of("/?#");
    const std::string host = rest.substr(0, hostEnd);
    if (host.empty() || host.find('@') != std::string::npos) return std::nullopt;
    std::string target = hostEnd == std::string::npos ? std::string("/") : rest.substr(hostEnd);
    if (const std::size_t fragment = target.find('#'); fragment != std::string::npos) target.erase(fragment);
    if (target.empty() || target.front() != '/') target.insert(0, "/");
    return ImageWebUrl{url.substr(0, schemeLength) + host, target};
}

// A single path segment: not empty, not "." or "..", without separators.
bool imagePlainName(const std::string& text) {
    return !text.empty() && text != "." && text != ".." && text.find('/') == std::string::npos &&
           text.find('\\') == std::string::npos;
}

}  // namespace

ImageSyncService& ImageSyncService::instance() {
    static ImageSyncService service{Options{}};
    return service;
}

ImageSyncService::ImageSyncService(Options options) : options_(std::move(options)) {}

ImageSyncService::~ImageSyncService() {
    {
        std::lock_guard lock(uploadsMutex_);
        closing_ = true;
        uploadsChanged_.notify_all();
    }
    // Pictures already saved still reach the endpoint.
    if (uploadThread_.joinable()) uploadThread_.join();
}

Preferences& ImageSyncService::preferences() const {
    return options_.preferences ? *options_.preferences : plugins::preferences();
}

DadudService& ImageSyncService::connection() const {
    return options_.connection ? *options_.connection : DadudService::instance();
}

std::string ImageSyncService::preference(const char* key) const { return preferences().getString(key).value_or(""); }

bool ImageSyncService::isWebUrl(const std::optional<std::string>& text) {
    return text && (text->starts_with("http://") || text->starts_with("https://"));
}

bool ImageSyncService::isManagedFilename(const std::string& text) { return !isWebUrl(text) && imagePlainName(text); }

std::string ImageSyncService::acronym(const std::string& text) {
    QString initials;
    for (const QString& part : QString::fromStdString(text).split(u'_', Qt::SkipEmptyParts)) {
        // A whole character, also outside the basic plane.
        initials += part.left(part.at(0).isHighSurrogate() && part.size() > 1 ? 2 : 1);
    }
    return initials.toLower().toStdString();
}

std::string ImageSyncService::generateFilename(const std::string& key) const {
    const std::string database = preference(kImageCloudDatabasePreference);
    const std::string prefix = database.empty() ? std::string("img") : acronym(database);
    return (prefix.empty() ? std::string("img") : prefix) + "_" + key + ".jpg";
}

std::filesystem::path ImageSyncService::localDir(const std::string& category) const {
    if (!imagePlainName(category)) throw std::invalid_argument("Catégorie d'image invalide: " + category);
    const std::filesystem::path base =
        options_.documentsDirectory.empty() ? documentsDirectory() : options_.documentsDirectory;
    std::filesystem::path dir = base / "images" / category;
    std::filesystem::create_directories(dir);
    return dir;
}

std::optional<std::string> ImageSyncService::localServerUrl(const std::string& category,
                                                            const std::string& file) const {
    std::optional<std::string> base = connection().baseUrl();
    if (!base) return std::nullopt;
    // "http://host:8080/" must not give "//images".
    while (!base->empty() && base->back() == '/') base->pop_back();
    return *base + "/images/" + category + "/" + file;
}

std::optional<std::string> ImageSyncService::vpsUrl(const std::string& category, const std::string& file) const {
    const std::string host = preference(kImageCloudHostPreference);
    const std::string database = preference(kImageCloudDatabasePreference);
    if (host.empty() || database.empty()) return std::nullopt;
    return "https://" + host + "/images/" + database + "/" + category + "/" + file;
}

std::optional<std::string> ImageSyncService::download(const std::string& url, const std::string& authorization,
                                                      std::chrono::milliseconds timeout) const {
    const auto split = imageSplitWebUrl(url);
    if (!split) return std::nullopt;
    try {
        httplib::Client client(split->schemeHostPort);
        if (!client.is_valid()) return std::nullopt;
        client.set_tcp_nodelay(true);
        client.set_connection_timeout(timeout);
        client.set_read_timeout(timeout);
        if (!options_.extraCaCertificate.empty()) client.set_ca_cert_path(options_.extraCaCertificate.c_str());
        client.enable_server_certificate_verification(true);
        httplib::Headers headers;
        if (!authorization.empty()) headers.emplace("Authorization", authorization);
        const std::size_t limit = options_.maxDownloadBytes;
        std::string body;
        int status = 0;
        bool tooLarge = false;
        const auto result = client.Get(
            split->target, headers,
            [&](const httplib::Response& response) {
                status = response.status;
                if (status != 200) return false;
                if (response.has_header("Content-Length")) {
                    const std::string declared = response.get_header_value("Content-Length");
                    try {
                        // not typed: an HTTP header's length
                        if (std::stoull(declared) > limit) tooLarge = true;
                    } catch (const std::exception&) {
                        // Counted while reading instead.
                    }
                }
                return !tooLarge;
            },
            [&](const char* data, std::size_t length) {
                if (body.size() + length > limit) {
                    tooLarge = true;
                    return false;
                }
                body.append(data, length);
                return true;
            });
        if (tooLarge) {
            log::warning("Image trop volumineuse ignorée: " + split->schemeHostPort + split->target);
            return std::nullopt;
        }
        if (!result || status != 200) return std::nullopt;
        return body;
    } catch (const std::exception& e) {
        log::warning(std::string("Téléchargement d'image impossible: ") + e.what());
        return std::nullopt;
    }
}

std::optional<std::filesystem::path> ImageSyncService::store(const std::filesystem::path& file,
                                                             const std::string& bytes) const {
    try {
        writeFileAtomically(file, bytes);
        return file;
    } catch (const std::exception& e) {
        log::warning(std::string("Image non enregistrée: ") + e.what());
        return std::nullopt;
    }
}

std::optional<std::filesystem::path> ImageSyncService::resolveImage(const std::string& category,
                                                                    const std::string& name) {
    if (!isManagedFilename(name) || !imagePlainName(category)) return std::nullopt;
    std::filesystem::path file;
    try {
        file = localDir(category) / name;
    } catch (const std::exception& e) {
        log::warning(std::string("Dossier d'images inaccessible: ") + e.what());
        return std::nullopt;
    }
    std::error_code error;
    if (std::filesystem::exists(file, error)) return file;

    if (const auto url = localServerUrl(category, name)) {
        const auto endpoint = connection().endpoint();
        const std::string auth = endpoint ? lanAuthorizationHeader(endpoint->userName, endpoint->password) : "";
        if (auto bytes = download(*url, auth, options_.lanTimeout))
            if (auto stored = store(file, *bytes)) return stored;
    }
    if (const auto url = vpsUrl(category, name)) {
        if (auto bytes = download(*url, {}, options_.cloudTimeout)) return store(file, *bytes);
    }
    return std::nullopt;
}

std::optional<std::filesystem::path> ImageSyncService::resolveUrl(const std::string& category,
                                                                  const std::string& url) {
    if (url.empty() || !isWebUrl(url) || !imagePlainName(category)) return std::nullopt;
    std::filesystem::path file;
    try {
        file = localDir(category) / generateFilename(std::to_string(stableHash64(url)));
    } catch (const std::exception& e) {
        log::warning(std::string("Dossier d'images inaccessible: ") + e.what());
        return std::nullopt;
    }
    std::error_code error;
    if (std::filesystem::exists(file, error)) return file;
    if (auto bytes = download(url, {}, options_.webTimeout)) return store(file, *bytes);
    return std::nullopt;
}

std::optional<std::string> ImageSyncService::fetchWebImage(const std::string& url) const {
    if (!isWebUrl(url)) return std::nullopt;
    return download(url, {}, options_.webTimeout);
}

std::string ImageSyncService::saveImage(const std::string& bytes, const std::string& category,
                                        const std::string& key) {
    const std::string name = generateFilename(key);
    if (!isManagedFilename(name)) throw std::invalid_argument("Nom d'image invalide: " + key);
    writeFileAtomically(localDir(category) / name, bytes);
    uploadToVps(category, name, bytes);
    return name;
}

void ImageSyncService::uploadToVps(const std::string& category, const std::string& file, const std::string& bytes) {
    auto url = vpsUrl(category, file);
    if (!url) return;
    std::lock_guard lock(uploadsMutex_);
    // A newer copy of the same picture makes a waiting older one pointless.
    std::erase_if(uploads_, [&](const Upload& u) { return u.url == *url; });
    uploads_.push_back({std::move(*url), bytes});
    if (!uploadThread_.joinable()) uploadThread_ = std::thread([this] { uploadWorker(); });
    uploadsChanged_.notify_all();
}

void ImageSyncService::uploadWorker() {
    for (;;) {
        Upload upload;
        {
            std::unique_lock lock(uploadsMutex_);
            uploadsChanged_.wait(lock, [&] { return closing_ || !uploads_.empty(); });
            if (uploads_.empty()) return;  // closing, nothing left
            upload = std::move(uploads_.front());
            uploads_.pop_front();
            uploading_ = true;
        }
        try {
            if (const auto split = imageSplitWebUrl(upload.url)) {
                httplib::Client client(split->schemeHostPort);
                if (client.is_valid()) {
                    client.set_tcp_nodelay(true);
                    client.set_connection_timeout(options_.webTimeout);
                    client.set_read_timeout(options_.webTimeout);
                    client.set_write_timeout(options_.webTimeout);
                    if (!options_.extraCaCertificate.empty())
                        client.set_ca_cert_path(options_.extraCaCertificate.c_str());
                    client.enable_server_certificate_verification(true);
                    // The answer is not looked at: the picture is safe locally either way.
                    client.Put(split->target, upload.bytes, "application/octet-stream");
                }
            }
        } catch (const std::exception& e) {
            log::warning(std::string("Envoi d'image impossible: ") + e.what());
        }
        std::lock_guard lock(uploadsMutex_);
        uploading_ = false;
        uploadsChanged_.notify_all();
    }
}

void ImageSyncService::waitForUploads() {
    std::unique_lock lock(uploadsMutex_);
    uploadsChanged_.wait(lock, [&] { return uploads_.empty() && !uploading_; });
}

std::string ImageSyncService::saveImageFromUrl(const std::string& category, const std::string& key,
                                               const std::string& url) {
    const auto bytes = download(url, {}, options_.webTimeout);
    if (!bytes) return url;
    try {
        return saveImage(*bytes, category, key);
    } catch (const std::exception& e) {
        log::warning(std::string("Image non enregistrée: ") + e.what());
        return url;
    }
}

}  // namespace tavrin
