#include "app_main.h"

#include "core/screens/initialization_page.h"
#include "core/screens/module_screen_registry.h"
#include "features/parametres/screens/parametres_screen_registration.h"

namespace tavrin {

QWidget* createRootView(QWidget* parent) {
    static const bool registered = [] {
        parametres::registerParametresScreens(ModuleScreenRegistry::instance());
        return true;
    }();
    (void)registered;
    auto* page = new InitializationPage(parent);
    page->setObjectName(QStringLiteral("rootView"));
    return page;
}

}  // namespace tavrin
