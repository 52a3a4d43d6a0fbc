#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/ventes/models/vente.h"
#include "platform/dispatcher.h"
#include "platform/subscription.h"

namespace tavrin {

class IsarDatabaseService;

// The local database service's operations on sales, orders, cash sessions,
// the quotes module's quotes and payment-terminal transactions;
// IsarDatabaseService inherits them.
class IsarVentesOperations {
public:
    Subscription watchVentes(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<ventes::Vente> getVentes();
    void addVente(const ventes::Vente& v);
    void updateVente(const ventes::Vente& v);
    void deleteVente(const std::string& id);

protected:
    IsarVentesOperations() = default;
    ~IsarVentesOperations() = default;

private:
    IsarDatabaseService& service();
};

}  // namespace tavrin
