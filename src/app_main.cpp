#include "app_main.h"

#include <mutex>

#include "core/screens/initialization_page.h"
#include "core/screens/module_screen_registry.h"
#include "features/audit/screens/audit_screens_registration.h"
#include "features/users/screens/users_screens_registration.h"

namespace tavrin {

namespace {

// Every module's screens, once per process, before the shells list them.
void registerModuleScreens() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto& registry = ModuleScreenRegistry::instance();
        users::registerUsersScreens(registry);
        audit::registerAuditScreens(registry);
    });
}

}  // namespace

QWidget* createRootView(QWidget* parent) {
    registerModuleScreens();
    auto* page = new InitializationPage(parent);
    page->setObjectName(QStringLiteral("rootView"));
    return page;
}

}  // namespace tavrin
