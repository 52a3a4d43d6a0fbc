/*
 * Gives the registry a factory that builds a new settings screen at each call, reloading silently
 * on the data repository's refresh counter.
 */
#include "features/parametres/screens/parametres_screen_registration.h"

#include "core/screens/module_screen_registry.h"
#include "features/parametres/screens/parametres_screen.h"
#include "features/users/services/user_service.h"

namespace tavrin::parametres {

void registerParametresScreens(ModuleScreenRegistry& registry) {
    registry.add({.screenId = "ParametresScreen",
                  .factory =
                      [](const OpenModuleAction&) {
                          return new ParametresScreen({.isAdmin = [] {
                                                      // Asked again whenever the screen wants its rights,
                                                      // so the answer follows the user signed in then, not
                                                      // the one at registration.
                                                      return users::UserService::isEffectiveAdmin(
                                                          users::UserService::instance().currentUser());
                                                  },
                                                  .watchRefresh = ParametresScreen::refreshWatcher()});
                      },
                  .handlesEscape = true});
}

}  // namespace tavrin::parametres
