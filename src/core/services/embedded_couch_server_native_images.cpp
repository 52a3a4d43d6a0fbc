/*
 * Turns a request path into a picture folder and file name, then reads or stores the bytes under
 * the images directory. lanImageRoute decodes and filters the path; getImage and putImage join its
 * two parts to the directory without checking them again, so they depend on names that have passed
 * it. A write from a joined machine also needs a session, a known user and a right that fits the
 * folder, then has to fit under a per-session and a per-folder bound. Those counts are shared
 * between requests and guarded by imagesMutex_. Exceptions from the file work are caught, logged
 * and answered with a plain 500.
 */
#include "core/services/embedded_couch_server_native_images.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "platform/app_folders.h"
#include "platform/atomic_file.h"
#include "platform/json.h"
#include "platform/log.h"

namespace tavrin {

namespace {

int couchImageHexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A raw segment decoded; none when an escape is malformed.
std::optional<std::string> couchImagePercentDecoded(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '%') {
            out.push_back(raw[i]);
            continue;
        }
        // Two more characters must follow the percent sign: "%2" has size 2, so 0 + 2 >= 2 refuses
        // it before raw[i + 2] is read.
        if (i + 2 >= raw.size()) return std::nullopt;
        const int hi = couchImageHexDigit(raw[i + 1]);
        const int lo = couchImageHexDigit(raw[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // The result is a raw byte, not a character: "%C3" gives 12 * 16 + 3 = 195, and a UTF-8
        // letter is rebuilt from several such escapes.
        out.push_back(static_cast<char>(hi * 16 + lo));
        // Skips the two digits; the loop's own increment skips the percent sign.
        i += 2;
    }
    return out;
}

// The explicit length 3 keeps the NUL in the searched set; built from the bare literal, the view
// would stop before it. A NUL has to be refused because system calls end a path there, so the file
// opened would differ from the name checked.
bool couchImagePlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\\\0", 3)) ==
                                                               std::string_view::npos;
}

LanAnswer couchImageFailure() {
    return LanAnswer{.status = 500, .contentType = "text/plain", .body = "Internal Server Error"};
}

}  // namespace

// Gives the decoded folder and file name, or nothing when the path isn't exactly "images/", one
// folder and one name. "images/logos/a%20b.jpg" gives "logos" and "a b.jpg". Decoding happens
// once: "%252e" becomes the literal name "%2e", not a dot.
std::optional<std::pair<std::string, std::string>> lanImageRoute(std::string_view routePath) {
    constexpr std::string_view prefix = "images/";
    if (!routePath.starts_with(prefix)) return std::nullopt;
    const std::string_view rest = routePath.substr(prefix.size());
    const auto slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view rawCategory = rest.substr(0, slash);
    const std::string_view rawName = rest.substr(slash + 1);
    if (rawName.find('/') != std::string_view::npos) return std::nullopt;
    // The raw segments are checked as received, and again decoded: "%2e%2e"
    // and "%2f" are ".." and "/" to the file system's eyes.
    if (!couchImagePlainName(rawCategory) || !couchImagePlainName(rawName)) return std::nullopt;
    auto category = couchImagePercentDecoded(rawCategory);
    auto name = couchImagePercentDecoded(rawName);
    if (!category || !name || !couchImagePlainName(*category) || !couchImagePlainName(*name)) return std::nullopt;
    // Only the folders the application keeps pictures in: a device cannot
    // make the server create folders of its choosing.
    static constexpr std::array<std::string_view, 6> kCategories = {"articles", "clients", "fournisseurs",
                                                                     "formules", "personnel", "logos"};
    // Compared after decoding and with case: "%61rticles" is accepted as "articles", "Articles" is
    // not.
    if (std::find(kCategories.begin(), kCategories.end(), *category) == kCategories.end()) return std::nullopt;
    return std::make_pair(std::move(*category), std::move(*name));
}

// Reads and writes both resolve their folder here, so a configured directory applies to the two
// alike.
std::filesystem::path EmbeddedCouchServer::imagesDirectory() const {
    if (!options_.imagesDirectory.empty()) return options_.imagesDirectory;
    return documentsDirectory() / "images";
}

LanAnswer EmbeddedCouchServer::getImage(const std::string& category, const std::string& name) {
    try {
        const auto file = imagesDirectory() / category / name;
        std::error_code ec;
        if (!std::filesystem::is_regular_file(file, ec)) {
            // A missing file, or a directory bearing that name, is a 404; an error such as a
            // denied permission is a 500, so a client doesn't take an unreadable picture for an
            // absent one.
            if (ec && ec != std::errc::no_such_file_or_directory) return couchImageFailure();
            return lanJsonAnswer(404, Json{{"error", "not_found"}});
        }
        std::ifstream in(file, std::ios::binary);
        if (!in) return couchImageFailure();
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) return couchImageFailure();
        // Every picture is announced as JPEG whatever its format: the
        // clients store the bytes and never look at the type.
        return LanAnswer{.status = 200, .contentType = "image/jpeg", .body = std::move(bytes)};
    } catch (const std::exception& e) {
        log::warning(std::string("Serveur LAN: lecture d'image impossible: ") + e.what());
        return couchImageFailure();
    }
}

namespace {

// Who may store a picture in a folder: who may edit the records it shows.
// The shop's logo, printed on every invoice, is the shop's identity: an
// administrator's to change.
std::optional<LanOperationRight> couchImageRight(std::string_view category) {
    using R = LanOperationRight;
    if (category == "articles") return R::feature("catalogue", "gerer_articles");
    if (category == "formules") return R::feature("catalogue", "gerer_formules");
    if (category == "clients") return R::anyOf({R::feature("clients", "creer"), R::feature("clients", "modifier")});
    if (category == "fournisseurs")
        return R::anyOf({R::feature("fournisseurs", "creer"), R::feature("fournisseurs", "modifier")});
    if (category == "personnel")
        return R::anyOf({R::feature("personnel", "creer_personnel"), R::feature("personnel", "modifier_personnel")});
    if (category == "logos") return R::administrator();
    // A folder without a rule has no right, which the caller treats as a refusal. A folder added
    // to kCategories therefore needs a line here too, or joined machines get 403 when writing to
    // it.
    return std::nullopt;
}

LanAnswer couchImageForbidden(const std::string& error, const std::string& reason) {
    return lanJsonAnswer(403, Json{{"error", error}, {"reason", reason}});
}

// Counts every direct entry, whatever its type, without going into subfolders. A folder that can't
// be opened counts as 0.
std::size_t couchImageFolderCount(const std::filesystem::path& folder) {
    std::error_code ec;
    std::size_t count = 0;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) ++count;
    return count;
}

}  // namespace

// An empty result means the write may go on. The checks run from session to user to right, so the
// answer names the first thing lacking.
std::optional<LanAnswer> EmbeddedCouchServer::machineImageRefusal(const std::string& category, const std::string&,
                                                                  const LanRequest& request) {
    if (request.sessionUserId.empty()) return couchImageForbidden("session_required", kLanSessionRequise);
    const auto actor = sessionActor(request);
    if (!actor) return couchImageForbidden("forbidden", kLanUtilisateurDuPosteInconnu);
    const auto right = couchImageRight(category);
    if (!right || !right->heldBy(*actor))
        return couchImageForbidden("forbidden", "Vous n'avez pas la permission de modifier les images de " + category);
    return std::nullopt;
}

namespace {
constexpr const char* kCouchImagesSessionFull =
    "Trop d'images envoyées pendant cette session : reconnectez-vous pour en envoyer d'autres";
constexpr const char* kCouchImagesFolderFull = "Le dossier d'images du serveur est plein";
}  // namespace

LanAnswer EmbeddedCouchServer::putImage(const std::string& category, const std::string& name,
                                        const LanRequest& request) {
    // A body of exactly kLanImageMaxBytes is still accepted. This comes before any file work, so
    // an oversized body creates no folder.
    if (request.bodyTooLarge || request.body.size() > kLanImageMaxBytes)
        return lanJsonAnswer(413, Json{{"error", "too_large"}});
    const bool joined = request.access == LanAccess::joinedMachine;
    // Refused before create_directories, so a machine without the right leaves nothing on disk.
    if (joined)
        if (auto refused = machineImageRefusal(category, name, request)) return std::move(*refused);
    try {
        const auto folder = imagesDirectory() / category;
        std::filesystem::create_directories(folder);
        if (!joined) {
            // Whole or not at all: a reader never meets half a picture.
            writeFileAtomically(folder / name, request.body);
            return lanJsonAnswer(200, Json{{"ok", true}});
        }
        // A till's new pictures are counted per session and per folder,
        // under one lock: two at once never pass the bound together.
        std::lock_guard lock(imagesMutex_);
        std::error_code ec;
        // Replacing an existing picture isn't an addition: it passes even when both bounds are
        // reached, and it doesn't raise the session's count.
        const bool added = !std::filesystem::exists(folder / name, ec);
        // The user is part of the key, so equal session values under two users are counted apart.
        const std::string session = lanAuthorizationUser(request.authorization) + "\n" + request.session.value_or("");
        // A session seen for the first time starts at 0. The reference is used again after the
        // write, which is why the lock is held to the end.
        std::size_t& sent = imagesPerSession_[session];
        if (added && sent >= kImagesPerSessionMax) return couchImageForbidden("too_many", kCouchImagesSessionFull);
        if (added && couchImageFolderCount(folder) >= kImagesPerFolderMax)
            return couchImageForbidden("too_many", kCouchImagesFolderFull);
        writeFileAtomically(folder / name, request.body);
        // Raised only once the write has succeeded; if writeFileAtomically throws, the failed
        // picture doesn't use up the session's allowance.
        if (added) ++sent;
        return lanJsonAnswer(200, Json{{"ok", true}});
    } catch (const std::exception& e) {
        log::warning(std::string("Serveur LAN: écriture d'image impossible: ") + e.what());
        return couchImageFailure();
    }
}

}  // namespace tavrin
