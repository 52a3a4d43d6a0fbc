/*
 * Loads font faces and logo images for printed documents, reporting failure as an empty optional
 * so that a document can still be made without them. FontProvider takes face data from its source,
 * registers it with Qt and caches the family names under a mutex; its rules decide what a failure
 * drops and whether the next call tries again. Logo lookup goes from the image cache to local
 * files and then to built-in resources, with one size limit for files and resources.
 */
#include "platform/pdf/pdf_resources.h"

#include <QFile>
#include <QFontDatabase>
#include <QImageReader>
#include <QBuffer>

#include <filesystem>

namespace tavrin::pdf {

std::optional<QByteArray> BundledFontSource::load(Face face) {
    const char* name = face == Face::regular ? ":/tavrin/fonts/NotoSans-Regular.ttf"
                       : face == Face::bold  ? ":/tavrin/fonts/NotoSans-Bold.ttf"
                                             : ":/tavrin/fonts/NotoSans-Italic.ttf";
    QFile f(QString::fromLatin1(name));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray data = f.readAll();
    if (data.isEmpty()) return std::nullopt;
    return data;
}

FontProvider::FontProvider(FontRules rules, std::shared_ptr<FontSource> source)
    : rules_(std::move(rules)), source_(std::move(source)) {}

// Clearing done_ makes the next faces() call load from the new source. The attempt count carries
// on, and fonts already registered with Qt stay registered.
void FontProvider::setSource(std::shared_ptr<FontSource> source) {
    const std::lock_guard lock(mutex_);
    source_ = std::move(source);
    faces_ = {};
    done_ = false;
}

int FontProvider::loadAttempts() const {
    const std::lock_guard lock(mutex_);
    return attempts_;
}

// Runs with mutex_ held by faces(). The mutex is not recursive, so a source must not call back
// into its provider from load().
std::optional<QString> FontProvider::registerFace(Face face) {
    if (!source_) return std::nullopt;
    const auto data = source_->load(face);
    if (!data) return std::nullopt;
    const int id = QFontDatabase::addApplicationFontFromData(*data);
    if (id < 0) return std::nullopt;
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) return std::nullopt;
    return families.front();
}

FontFaces FontProvider::faces() {
    const std::lock_guard lock(mutex_);
    if (done_) return faces_;
    ++attempts_;
    FontFaces loaded;
    bool failed = false;
    for (const Face face : rules_.faces) {
        auto family = registerFace(face);
        if (!family) {
            failed = true;
            // Under allOrNone the result is dropped anyway, so trying further faces would be
            // wasted work.
            if (rules_.stopAtFirstFailure || rules_.allOrNone) break;
            continue;
        }
        (face == Face::regular ? loaded.regular : face == Face::bold ? loaded.bold : loaded.italic) = family;
    }
    if (failed && rules_.allOrNone) loaded = {};
    faces_ = loaded;
    // A regular face settles the result even when another face failed: with regular loaded and
    // bold missing, bold is not tried again until setSource().
    done_ = !failed || !rules_.retryAfterFailure || faces_.regular.has_value();
    return faces_;
}

std::optional<QImage> readImageFile(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p(path);
    // Checked before opening, since reading a pipe or device could block or never end.
    if (!std::filesystem::is_regular_file(p, ec) || ec) return std::nullopt;
    const auto size = std::filesystem::file_size(p, ec);
    if (ec || size == 0 || size > static_cast<std::uintmax_t>(kMaxLogoBytes)) return std::nullopt;
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    // Asks for one byte over the limit, so a file that grew after the size check is still noticed:
    // 10485760 bytes pass, 10485761 do not.
    const QByteArray bytes = f.read(kMaxLogoBytes + 1);
    if (bytes.size() > kMaxLogoBytes) return std::nullopt;
    QImage img;
    if (!img.loadFromData(bytes) || img.isNull()) return std::nullopt;
    return img;
}

std::optional<QImage> loadLogo(const std::string& path, const LogoRules& rules, const ManagedImages& images) {
    if (path.empty()) return std::nullopt;
    try {
        // The functions are tested before use because calling an empty one throws, and the catch
        // below would then end the whole search. A managed name that gives no image falls through
        // to the next ways.
        if (rules.managedNames && images.isManagedFilename && images.resolveImage && images.isManagedFilename(path)) {
            if (const auto file = images.resolveImage(path, "logos"))
                if (auto img = readImageFile(*file)) return img;
        }
        if (rules.webAddresses && images.isWebUrl && images.isWebUrl(path)) {
            // A web address is only ever read from the image cache.
            if (images.resolveUrl)
                if (const auto file = images.resolveUrl(path, "logos"))
                    if (auto img = readImageFile(*file)) return img;
            return std::nullopt;
        }
        if (rules.localFiles)
            if (auto img = readImageFile(path)) return img;
    } catch (...) {
        return std::nullopt;
    }
    if (rules.assets) {
        QFile f(QStringLiteral(":/") + QString::fromStdString(path));
        if (f.open(QIODevice::ReadOnly) && f.size() <= kMaxLogoBytes) {
            QImage img;
            if (img.loadFromData(f.readAll()) && !img.isNull()) return img;
        }
    }
    return std::nullopt;
}

}  // namespace tavrin::pdf
