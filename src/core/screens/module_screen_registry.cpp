/*
 * Keeps module screens in a map keyed by screen name and answers every question about a screen by
 * one lookup in it. Entries go in through add, which rejects bad ones by throwing, and nothing
 * takes them out again. The queries all rest on find, so an unknown name gives a null, empty or
 * false answer and never an exception.
 */
#include "core/screens/module_screen_registry.h"

#include <stdexcept>

namespace tavrin {

ModuleScreenRegistry& ModuleScreenRegistry::instance() {
    static ModuleScreenRegistry registry;
    return registry;
}

void ModuleScreenRegistry::add(ModuleScreenEntry entry) {
    if (entry.screenId.empty()) throw std::logic_error("module screen without a name");
    if (!entry.factory) throw std::logic_error("module screen " + entry.screenId + " without a factory");
    if (entries_.contains(entry.screenId))
        throw std::logic_error("module screen " + entry.screenId + " registered twice");
    // The name is copied before entry is moved, so the map key and the stored entry's screenId
    // both hold it.
    std::string id = entry.screenId;
    entries_.emplace(std::move(id), std::move(entry));
}

const ModuleScreenEntry* ModuleScreenRegistry::find(std::string_view screenId) const {
    // The map's std::less<> comparator lets a string_view be looked up without building a
    // std::string.
    auto it = entries_.find(screenId);
    return it == entries_.end() ? nullptr : &it->second;
}

QWidget* ModuleScreenRegistry::create(std::string_view screenId, const OpenModuleAction& openModule) const {
    const auto* entry = find(screenId);
    return entry ? entry->factory(openModule) : nullptr;
}

std::optional<std::string> ModuleScreenRegistry::settingsModuleCode(std::string_view screenId) const {
    const auto* entry = find(screenId);
    if (!entry || entry->settingsModuleCode.empty()) return std::nullopt;
    return entry->settingsModuleCode;
}

bool ModuleScreenRegistry::handlesEscape(std::string_view screenId) const {
    const auto* entry = find(screenId);
    return entry && entry->handlesEscape;
}

std::vector<ModuleItem> ModuleScreenRegistry::registeredOnly(const std::vector<ModuleItem>& items) const {
    std::vector<ModuleItem> out;
    for (const auto& item : items)
        if (contains(item.screenId)) out.push_back(item);
    return out;
}

}  // namespace tavrin
