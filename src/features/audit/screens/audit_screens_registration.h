#pragma once

namespace tavrin {
class ModuleScreenRegistry;
}

namespace tavrin::audit {

// "AuditLogScreen", the audit journal's screen in the shells.
void registerAuditScreens(ModuleScreenRegistry& registry);

}  // namespace tavrin::audit
