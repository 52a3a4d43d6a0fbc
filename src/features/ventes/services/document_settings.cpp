/*
 * Keeps two process-wide values behind one mutex: the function that reads the general settings and
 * the lookups that find managed pictures. Setters replace a value under the lock and readers copy
 * it out under the same lock, so a later set leaves copies already taken as they were.
 */
#include "features/ventes/services/document_settings.h"

#include <mutex>

#include "core/services/image_sync_service.h"

namespace tavrin::ventes {

namespace document_settings_detail {

std::mutex& mutex() {
    static std::mutex m;
    return m;
}
GeneralSettingsSource& source() {
    static GeneralSettingsSource s;
    return s;
}
// Managed logos come from the application's image cache unless set.
pdf::ManagedImages imageCache() {
    pdf::ManagedImages i;
    i.isManagedFilename = [](const std::string& s) { return ImageSyncService::isManagedFilename(s); };
    i.isWebUrl = [](const std::string& s) { return ImageSyncService::isWebUrl(s); };
    // The arguments change places: the lookup receives name then category, the cache wants
    // category first.
    i.resolveImage = [](const std::string& name, const std::string& category) -> std::optional<std::string> {
        const auto p = ImageSyncService::instance().resolveImage(category, name);
        return p ? std::optional(p->string()) : std::nullopt;
    };
    i.resolveUrl = [](const std::string& url, const std::string& category) -> std::optional<std::string> {
        const auto p = ImageSyncService::instance().resolveUrl(category, url);
        return p ? std::optional(p->string()) : std::nullopt;
    };
    return i;
}

pdf::ManagedImages& images() {
    static pdf::ManagedImages i = imageCache();
    return i;
}

}  // namespace document_settings_detail

using namespace document_settings_detail;

void setDocumentSettingsSource(GeneralSettingsSource s) {
    const std::lock_guard lock(mutex());
    source() = std::move(s);
}

std::optional<parametres::ParametresGeneraux> documentSettings() {
    GeneralSettingsSource s;
    {
        // Only the copy is made under the lock. The source runs after its release, so one that
        // calls back into these functions does not block on the non-recursive mutex.
        const std::lock_guard lock(mutex());
        s = source();
    }
    // Nothing was set, or the source was reset with an empty function, which would throw if
    // called.
    if (!s) return std::nullopt;
    // A settings read that fails is a document without company details.
    try {
        return s();
    } catch (...) {
        return std::nullopt;
    }
}

void setDocumentManagedImages(pdf::ManagedImages i) {
    const std::lock_guard lock(mutex());
    images() = std::move(i);
}

pdf::ManagedImages documentManagedImages() {
    const std::lock_guard lock(mutex());
    return images();
}

}  // namespace tavrin::ventes
