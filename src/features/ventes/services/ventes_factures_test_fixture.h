#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "features/clients/models/client.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/users/services/user_service.h"
#include "ventes_services_test_fixture.h"

namespace tavrin::ventes {
class CaisseService;
}

namespace tavrin::testing {

// The sales services with the books and the invoicing behind them, over a
// real file with the seeded chart and an administrator signed in: a
// validated sale posts its entry and gets its invoice, as at the counter.
class VentesFactureesTest : public VentesServicesTest {
protected:
    void SetUp() override {
        VentesServicesTest::SetUp();
        compta = std::make_unique<comptabilite::ComptabiliteService>(*service);
        compta->initialize();
        users = std::make_unique<users::UserService>(users::UserService::Options{.database = service.get()});
        users->setCurrentUser(users::User{.id = "admin", .username = "admin", .isAdmin = true});
        fs = std::make_unique<facturation::FacturationService>(facturation::FacturationService::Options{
            .database = service.get(), .compta = compta.get(), .users = users.get()});
        fs->initialize();
        brancherAval();
    }
    void TearDown() override {
        ventesService->setServicesAval({});
        fs.reset();
        users.reset();
        compta.reset();
        VentesServicesTest::TearDown();
    }
    // The services a validated sale reaches, the cash desk's when given.
    void brancherAval(ventes::CaisseService* caisse = nullptr) {
        ventesService->setServicesAval({fs.get(), compta.get(), caisse});
        ventesService->setActingUser([this] { return std::optional(acteur); });
    }
    // Clients "Client <id>", coded "CODE-<id>".
    void ajouterClients(std::initializer_list<std::string> ids) {
        for (const std::string& id : ids) {
            clients::Client c;
            c.id = id;
            c.code = "CODE-" + id;
            c.nom = "Client " + id;
            service->addClientModel(c);
        }
    }

    std::unique_ptr<comptabilite::ComptabiliteService> compta;
    std::unique_ptr<users::UserService> users;
    std::unique_ptr<facturation::FacturationService> fs;
};

}  // namespace tavrin::testing
