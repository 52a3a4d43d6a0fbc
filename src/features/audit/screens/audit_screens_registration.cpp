/*
 * Puts the audit log screen in a registry under "AuditLogScreen"; its factory ignores the opening
 * action and builds a new screen each time.
 */
#include "features/audit/screens/audit_screens_registration.h"

#include "core/screens/module_screen_registry.h"
#include "features/audit/screens/audit_log_screen.h"

namespace tavrin::audit {

void registerAuditScreens(ModuleScreenRegistry& registry) {
    registry.add({.screenId = "AuditLogScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return new AuditLogScreen; }});
}

}  // namespace tavrin::audit
