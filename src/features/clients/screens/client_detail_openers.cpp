#include "features/clients/screens/client_detail_openers.h"

#include "features/clients/screens/client_detail_screen.h"
#include "features/facturation/screens/facturation_screen_support.h"

namespace tavrin::clients {

namespace {
const ClientDetailServices* cdoServicesForTests = nullptr;
}

void setClientDetailOpenerServicesForTests(const ClientDetailServices* services) { cdoServicesForTests = services; }

QWidget* newClientDetail(const Client& client, std::function<void(bool reload)> onClosed) {
    // The directory opens the file without the custom-field definitions:
    // custom values are then labelled by their keys and shown by their kind.
    return new ClientDetailScreen(client, {}, cdoServicesForTests ? *cdoServicesForTests : ClientDetailServices{},
                                  std::move(onClosed));
}

void openClientDetail(QWidget* parent, const Client& client, std::function<void(bool reload)> onClosed) {
    facturation::openPage(parent, newClientDetail(client, std::move(onClosed)), {});
}

}  // namespace tavrin::clients
