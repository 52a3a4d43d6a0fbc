#pragma once

#include "platform/plugins/database_core.h"
#include "platform/plugins/file_dialogs.h"
#include "platform/plugins/plugin_registry.h"
#include "platform/plugins/printing.h"
#include "platform/plugins/screen_metrics.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/plugins/url_launcher.h"
#include "platform/plugins/window_manager.h"
#include "platform/preferences.h"

// The platform services as the application reaches them: the service the
// host registered, else a default one made on first use (so that tests and
// tools work without the host). A returned service stays valid while it is
// registered; the defaults live until the process ends.
namespace tavrin::plugins {

FilePicker& filePicker();
FileSelector& fileSelector();
SecureKeyStore& secureKeyStore();
DatabaseCore& databaseCore();
Printing& printing();
ScreenMetrics& screenMetrics();
Preferences& preferences();
UrlLauncher& urlLauncher();
WindowManager& windowManager();

// Each plug-in's registration: it publishes its service with the registrar.
// The shared services (preferences, key store...) publish the same instance
// the accessors make by default, so that no file has two owners.
void registerFilePicker(PluginRegistrar& registrar);
void registerFileSelector(PluginRegistrar& registrar);
void registerSecureKeyStore(PluginRegistrar& registrar);
void registerDatabaseCore(PluginRegistrar& registrar);
void registerPrinting(PluginRegistrar& registrar);
void registerScreenMetrics(PluginRegistrar& registrar);
void registerPreferences(PluginRegistrar& registrar);
void registerUrlLauncher(PluginRegistrar& registrar);
void registerWindowManager(PluginRegistrar& registrar);

}  // namespace tavrin::plugins
