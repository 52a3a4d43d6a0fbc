#include "features/ventes/services/document_settings.h"

#include <mutex>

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
pdf::ManagedImages& images() {
    static pdf::ManagedImages i;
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
        const std::lock_guard lock(mutex());
        s = source();
    }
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
