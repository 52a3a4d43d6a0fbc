/*
 * Fills a plug-in registry from a constant table that pairs a class name with a registration
 * function. The loop asks the registry for a registrar under each name and passes it to that
 * function, so the table's order is the registration order.
 */
#include "host/generated_plugin_registrant.h"

#include "platform/plugins/plugins.h"

namespace tavrin {

void RegisterGeneratedPlugins(PluginRegistry& registry) {
    struct Entry {
        const char* className;
        void (*registerWith)(PluginRegistrar&);
    };
    static constexpr Entry kPlugins[] = {
        {"FilePickerPlugin", plugins::registerFilePicker},
        {"FileSelectorPlugin", plugins::registerFileSelector},
        {"SecureKeyStorePlugin", plugins::registerSecureKeyStore},
        {"DatabaseCorePlugin", plugins::registerDatabaseCore},
        {"PrintingPlugin", plugins::registerPrinting},
        {"ScreenMetricsPlugin", plugins::registerScreenMetrics},
        {"PreferencesPlugin", plugins::registerPreferences},
        {"UrlLauncherPlugin", plugins::registerUrlLauncher},
        {"WindowManagerPlugin", plugins::registerWindowManager},
    };
    for (const Entry& plugin : kPlugins) {
        // A named variable is needed: the functions take a non-const reference, which cannot bind
        // to a temporary.
        PluginRegistrar registrar = registry.registrarForPlugin(plugin.className);
        plugin.registerWith(registrar);
    }
}

}  // namespace tavrin
