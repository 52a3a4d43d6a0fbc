#include "app_main.h"

#include "core/screens/initialization_page.h"

namespace tavrin {

QWidget* createRootView(QWidget* parent) {
    auto* page = new InitializationPage(parent);
    page->setObjectName(QStringLiteral("rootView"));
    return page;
}

}  // namespace tavrin
