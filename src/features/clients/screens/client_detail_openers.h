#pragma once

#include <functional>

#include "features/clients/models/client.h"

class QWidget;

namespace tavrin::clients {

struct ClientDetailServices;

// Opens the client file of `client` on the page stack that holds `parent`
// (in a window of its own without one) and returns at once. `onClosed(true)`
// when the client was edited through the file, `onClosed(false)` otherwise.
void openClientDetail(QWidget* parent, const Client& client, std::function<void(bool reload)> onClosed);
// The page itself, for an opener that shows it its own way.
QWidget* newClientDetail(const Client& client, std::function<void(bool reload)> onClosed);

// Tests: the services the opener gives the file (the process-wide ones by default).
void setClientDetailOpenerServicesForTests(const ClientDetailServices* services);

}  // namespace tavrin::clients
