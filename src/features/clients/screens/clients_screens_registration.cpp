/*
 * Fills the table of functions that ClientScreen uses to open its related windows, and adds
 * ClientScreen itself to the module registry. The registration fills the table first, so a
 * directory page built later by the registry's factory finds its openers in place.
 */
#include "features/clients/screens/clients_screens_registration.h"

#include "core/screens/module_screen_registry.h"
#include "features/clients/screens/client_detail_openers.h"
#include "features/clients/screens/client_form_screen.h"
#include "features/clients/screens/client_screen.h"
#include "features/clients/screens/compte_client_screen.h"
#include "features/clients/screens/depot_solde_dialog.h"
#include "features/clients/widgets/message_history_dialog.h"

namespace tavrin::clients {

void installClientFormOpeners() {
    auto& o = ClientScreen::openers();
    o.form = [](const std::optional<Client>& client, std::function<void(bool)> done) -> QWidget* {
        auto* form = new ClientFormScreen(client);
        // done hears of a save, with true; closing the form without saving calls nothing. An empty
        // done is left unconnected, since calling an empty std::function throws.
        if (done) QObject::connect(form, &ClientFormScreen::saved, form, [done](const Client&) { done(true); });
        return form;
    };
    o.detail = [](const Client& client, std::function<void(bool)> done) -> QWidget* {
        return newClientDetail(client, std::move(done));
    };
    // No parent is passed here, so whoever calls the opener has to place or own the widget.
    o.compte = [](const Client& client) -> QWidget* { return new CompteClientScreen(client); };
    o.depot = [](const Client& client) -> QDialog* { return new DepotSoldeDialog(client); };
    o.historique = [](const Client& client) -> QDialog* { return new MessageHistoryDialog(client); };
}

void registerClientsScreens(ModuleScreenRegistry& registry) {
    installClientFormOpeners();
    registry.add({.screenId = "ClientScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return new ClientScreen; },
                  .settingsModuleCode = "clients",
                  // Escape leaves the selection mode.
                  .handlesEscape = true});
}

}  // namespace tavrin::clients
