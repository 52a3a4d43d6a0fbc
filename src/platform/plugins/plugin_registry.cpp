/*
 * Keeps the plug-in names in order of registration and, separately, the services they publish,
 * keyed by interface type with the type erased. Both lists and the window pointer share one mutex.
 * It is not recursive, so a method holding it must not call another that locks.
 */
#include "platform/plugins/plugin_registry.h"

#include <algorithm>

namespace tavrin {

QWidget* PluginRegistrar::window() const { return registry_->window(); }

PluginRegistry& PluginRegistry::global() {
    static PluginRegistry registry;
    return registry;
}

void PluginRegistry::setWindow(QWidget* window) {
    std::lock_guard lock(mutex_);
    window_ = window;
}

QWidget* PluginRegistry::window() const {
    std::lock_guard lock(mutex_);
    // The QPointer gives null once the widget has been deleted, so callers must expect null.
    return window_.data();
}

PluginRegistrar PluginRegistry::registrarForPlugin(const std::string& className) {
    std::lock_guard lock(mutex_);
    if (std::find(names_.begin(), names_.end(), className) == names_.end()) {
        names_.push_back(className);
    } else {
        // Old services go as soon as the name registers again, so a plug-in that then publishes
        // nothing is left with none.
        std::erase_if(published_, [&](const Published& p) { return p.plugin == className; });
    }
    return PluginRegistrar(*this, className);
}

void PluginRegistry::publishErased(const std::string& plugin, std::type_index type, std::shared_ptr<void> service) {
    std::lock_guard lock(mutex_);
    std::erase_if(published_, [&](const Published& p) { return p.plugin == plugin && p.type == type; });
    published_.push_back(Published{plugin, type, std::move(service)});
}

std::shared_ptr<void> PluginRegistry::findErased(std::type_index type) const {
    std::lock_guard lock(mutex_);
    // Searches from the newest entry, so when two plug-ins publish the same interface the later
    // one wins.
    for (auto it = published_.rbegin(); it != published_.rend(); ++it)
        if (it->type == type) return it->service;
    return nullptr;
}

std::vector<std::string> PluginRegistry::pluginNames() const {
    std::lock_guard lock(mutex_);
    return names_;
}

bool PluginRegistry::hasPlugin(const std::string& className) const {
    std::lock_guard lock(mutex_);
    return std::find(names_.begin(), names_.end(), className) != names_.end();
}

void PluginRegistry::clear() {
    std::lock_guard lock(mutex_);
    names_.clear();
    published_.clear();
    window_ = nullptr;
}

}  // namespace tavrin
