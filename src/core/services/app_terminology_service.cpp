/*
 * Keeps the chosen names in a map from module code to key to label. Loading replaces the whole map
 * and then raises the counter, and the public lookups go through label, which decides when the
 * caller's fallback is used.
 */
#include "core/services/app_terminology_service.h"

#include <exception>

#include "core/database/isar_database_service_native.h"
#include "platform/log.h"
#include "platform/text.h"

namespace tavrin {

AppTerminologyService& AppTerminologyService::instance() {
    static AppTerminologyService service;
    return service;
}

void AppTerminologyService::initialize() { initialize(IsarDatabaseService::instance()); }

void AppTerminologyService::initialize(IsarDatabaseService& database) {
    try {
        labels_ = database.getModuleLabels();
    } catch (const std::exception& e) {
        // The fallbacks are always good enough to show.
        log::warning(std::string("Terminologie illisible : ") + e.what());
        // Labels from an earlier load are dropped too, so that after a failed read the lookups
        // give the fallbacks rather than outdated names.
        labels_.clear();
    }
    // Raised after labels_ is in place, so a listener that rebuilds its title at once reads the
    // new names.
    changeCounter_.set(changeCounter_.value() + 1);
}

void AppTerminologyService::apply(std::map<std::string, std::map<std::string, std::string>> labels) {
    labels_ = std::move(labels);
    changeCounter_.set(changeCounter_.value() + 1);
}

std::string AppTerminologyService::label(const std::string& moduleCode, const std::string& key,
                                         const std::string& fallback) const {
    const auto module = labels_.find(moduleCode);
    if (module == labels_.end()) return fallback;
    const auto entry = module->second.find(key);
    // An empty label counts as not chosen, so a cleared name does not leave a blank title.
    if (entry == module->second.end() || entry->second.empty()) return fallback;
    return entry->second;
}

std::string AppTerminologyService::singular(const std::string& moduleCode, const std::string& fallback) const {
    return label(moduleCode, "singular", fallback);
}

std::string AppTerminologyService::plural(const std::string& moduleCode, const std::string& fallback) const {
    // The plural is stored under the key "title", not "plural".
    return label(moduleCode, "title", fallback);
}

std::string AppTerminologyService::singularLower(const std::string& moduleCode, const std::string& fallback) const {
    // Lowercasing comes last, so it applies to the fallback as well: "Étiquette" gives
    // "étiquette".
    return text::toLower(singular(moduleCode, fallback));
}

std::string AppTerminologyService::pluralLower(const std::string& moduleCode, const std::string& fallback) const {
    return text::toLower(plural(moduleCode, fallback));
}

}  // namespace tavrin
