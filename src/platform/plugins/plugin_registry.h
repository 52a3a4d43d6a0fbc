#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <vector>

namespace tavrin {

class PluginRegistry;

// What one plug-in sees while it registers: its name, the host window, and
// the place to publish the services it provides.
class PluginRegistrar {
public:
    const std::string& pluginName() const { return name_; }
    QWidget* window() const;

    template <class Interface>
    void publish(std::shared_ptr<Interface> service);

private:
    friend class PluginRegistry;
    PluginRegistrar(PluginRegistry& registry, std::string name) : registry_(&registry), name_(std::move(name)) {}
    PluginRegistry* registry_;
    std::string name_;
};

// The platform services the application reaches through the host. Plug-ins
// register under their class name, in the host's order; the application finds
// a service by its interface type. Thread-safe.
class PluginRegistry {
public:
    // The process's registry: the one the host fills and the accessors of
    // platform/plugins/plugins.h read.
    static PluginRegistry& global();

    // The window the plug-ins act on (window management, dialogs' parent).
    void setWindow(QWidget* window);
    QWidget* window() const;

    // A registrar for one plug-in; registering a name again replaces what it
    // published and keeps its place in the order.
    PluginRegistrar registrarForPlugin(const std::string& className);

    // The latest service published for the interface, or null.
    template <class Interface>
    std::shared_ptr<Interface> find() const {
        return std::static_pointer_cast<Interface>(findErased(std::type_index(typeid(Interface))));
    }

    // Plug-in class names in registration order.
    std::vector<std::string> pluginNames() const;
    bool hasPlugin(const std::string& className) const;
    void clear();

private:
    friend class PluginRegistrar;
    struct Published {
        std::string plugin;
        std::type_index type;
        std::shared_ptr<void> service;
    };
    void publishErased(const std::string& plugin, std::type_index type, std::shared_ptr<void> service);
    std::shared_ptr<void> findErased(std::type_index type) const;

    mutable std::mutex mutex_;
    std::vector<std::string> names_;
    std::vector<Published> published_;
    QPointer<QWidget> window_;
};

template <class Interface>
void PluginRegistrar::publish(std::shared_ptr<Interface> service) {
    registry_->publishErased(name_, std::type_index(typeid(Interface)), std::move(service));
}

}  // namespace tavrin
