/*
 * Connects each service interface to its standard implementation. An accessor asks the global
 * registry first and falls back to a default object made on first use; the register functions
 * publish those same defaults, except for the window manager, which is built for the host's
 * window.
 */
#include "platform/plugins/plugins.h"

namespace tavrin::plugins {

namespace {

template <class Interface, class Impl>
std::shared_ptr<Interface> pluginsShared() {
    // There is one static per pair of template arguments, so an accessor and its register function
    // must name the same pair to share an object. Initialisation happens once, even with several
    // threads.
    static const std::shared_ptr<Interface> instance = std::make_shared<Impl>();
    return instance;
}

template <class Interface, class Impl>
Interface& pluginsLookup() {
    // The local pointer ends with this call, so the returned reference relies on the registry's
    // own copy. Publishing again or clearing can end the object's life.
    if (auto registered = PluginRegistry::global().find<Interface>()) return *registered;
    return *pluginsShared<Interface, Impl>();
}

}  // namespace

FilePicker& filePicker() { return pluginsLookup<FilePicker, QtFilePicker>(); }
FileSelector& fileSelector() { return pluginsLookup<FileSelector, QtFileSelector>(); }
SecureKeyStore& secureKeyStore() { return pluginsLookup<SecureKeyStore, KeychainSecureKeyStore>(); }
DatabaseCore& databaseCore() { return pluginsLookup<DatabaseCore, SqliteDatabaseCore>(); }
Printing& printing() { return pluginsLookup<Printing, QtPrinting>(); }
ScreenMetrics& screenMetrics() { return pluginsLookup<ScreenMetrics, QtScreenMetrics>(); }
Preferences& preferences() { return pluginsLookup<Preferences, Preferences>(); }
UrlLauncher& urlLauncher() { return pluginsLookup<UrlLauncher, QtUrlLauncher>(); }
WindowManager& windowManager() { return pluginsLookup<WindowManager, QtWindowManager>(); }

void registerFilePicker(PluginRegistrar& r) { r.publish(pluginsShared<FilePicker, QtFilePicker>()); }
void registerFileSelector(PluginRegistrar& r) { r.publish(pluginsShared<FileSelector, QtFileSelector>()); }
void registerSecureKeyStore(PluginRegistrar& r) {
    r.publish(pluginsShared<SecureKeyStore, KeychainSecureKeyStore>());
}
void registerDatabaseCore(PluginRegistrar& r) { r.publish(pluginsShared<DatabaseCore, SqliteDatabaseCore>()); }
void registerPrinting(PluginRegistrar& r) { r.publish(pluginsShared<Printing, QtPrinting>()); }
void registerScreenMetrics(PluginRegistrar& r) { r.publish(pluginsShared<ScreenMetrics, QtScreenMetrics>()); }
void registerPreferences(PluginRegistrar& r) { r.publish(pluginsShared<Preferences, Preferences>()); }
void registerUrlLauncher(PluginRegistrar& r) { r.publish(pluginsShared<UrlLauncher, QtUrlLauncher>()); }
// The conversion to the interface pointer decides the key: published as QtWindowManager, the
// service would be missed by windowManager(). The window is read here, so the host must set it
// before registering.
void registerWindowManager(PluginRegistrar& r) {
    // Bound to the host's window; the default one follows the active window.
    r.publish(std::shared_ptr<WindowManager>(std::make_shared<QtWindowManager>(r.window())));
}

}  // namespace tavrin::plugins
