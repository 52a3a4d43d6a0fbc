#pragma once

namespace tavrin {

class PluginRegistry;

// Registers the platform plug-ins with the registry, in their fixed order.
void RegisterGeneratedPlugins(PluginRegistry& registry);

}  // namespace tavrin
