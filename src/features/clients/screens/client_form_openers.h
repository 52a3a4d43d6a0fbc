#pragma once

#include <functional>
#include <optional>

#include "features/clients/models/client.h"

class QWidget;

namespace tavrin::clients {

struct ClientScreensServices;

// Entry points of the client form, the account screen and the deposit
// dialog for the screens that open them. Each shows its page on the page
// stack that holds `parent` (in a window of its own without one) and returns
// at once.

// Opens the form on `client` (none: a new client); `onSaved` runs with the
// stored client when the form closes after a save, never otherwise.
void openClientForm(QWidget* parent, std::optional<Client> client, std::function<void(const Client&)> onSaved);
// The same, waiting until the form closes; the stored client, or none.
std::optional<Client> execClientForm(QWidget* parent, std::optional<Client> client);
void openCompteClient(QWidget* parent, const Client& client);
// `onDeposited` runs once the deposit is stored.
void openDepotSolde(QWidget* parent, const Client& client, std::function<void()> onDeposited);

// Tests: the services the openers give the screens (the process-wide ones by default).
void setClientOpenersServicesForTests(const ClientScreensServices* services);

}  // namespace tavrin::clients
