#pragma once

#include <QByteArray>
#include <QImage>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/pdf/pdf_document.h"

// Fonts and logos of the printed documents. Every document service keeps
// one provider; they differ only in the rules they are given.
namespace tavrin::pdf {

enum class Face { regular, bold, italic };

// Where the font faces come from.
class FontSource {
public:
    virtual ~FontSource() = default;
    virtual std::optional<QByteArray> load(Face face) = 0;
};

// The Noto Sans faces built into the application.
class BundledFontSource final : public FontSource {
public:
    std::optional<QByteArray> load(Face face) override;
};

// A source with no face at all: documents fall back to the default font.
class NoFontSource final : public FontSource {
public:
    std::optional<QByteArray> load(Face) override { return std::nullopt; }
};

struct FontRules {
    std::vector<Face> faces{Face::regular, Face::bold, Face::italic};
    // A face that fails drops the faces already loaded.
    bool allOrNone = true;
    // While the regular face is missing, the next document tries again;
    // else a failed load is never tried again.
    bool retryAfterFailure = true;
    // A face that fails stops the faces after it from being tried.
    bool stopAtFirstFailure = false;
};

class FontProvider {
public:
    explicit FontProvider(FontRules rules, std::shared_ptr<FontSource> source = std::make_shared<BundledFontSource>());

    // The faces to draw with, loading them the first time (thread-safe).
    FontFaces faces();
    void setSource(std::shared_ptr<FontSource> source);
    int loadAttempts() const;

private:
    std::optional<QString> registerFace(Face face);

    mutable std::mutex mutex_;
    FontRules rules_;
    std::shared_ptr<FontSource> source_;
    FontFaces faces_;
    bool done_ = false;
    int attempts_ = 0;
};

// The image cache's part in logo lookups (managed names and web
// addresses). Empty functions mean no such lookup.
struct ManagedImages {
    std::function<bool(const std::string&)> isManagedFilename;
    std::function<bool(const std::string&)> isWebUrl;
    // The local file of a managed image of the category, fetched when missing.
    std::function<std::optional<std::string>(const std::string& name, const std::string& category)> resolveImage;
    // The local cache file of a web image, downloaded when missing.
    std::function<std::optional<std::string>(const std::string& url, const std::string& category)> resolveUrl;
};

// Files larger than this are never read for a document.
inline constexpr std::int64_t kMaxLogoBytes = 10 * 1024 * 1024;

// A local file as a logo: only a regular file under the size limit that
// decodes as an image.
std::optional<QImage> readImageFile(const std::string& path);

struct LogoRules {
    bool managedNames = true;  // bare file names through the image cache
    bool webAddresses = true;  // web addresses through the image cache
    bool localFiles = true;
    bool assets = true;  // the application's own resources (":/...")
};

// Tries the ways in order; the first that gives an image wins. An error in
// one of the first three ways ends the search with no logo.
std::optional<QImage> loadLogo(const std::string& path, const LogoRules& rules, const ManagedImages& images);

}  // namespace tavrin::pdf
