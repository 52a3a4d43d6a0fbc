#pragma once

// A server machine whose operations are asked over HTTP on loopback by
// accounts holding exactly the right each operation needs, and the stored
// figures read back afterwards: how a test shows that what the server keeps,
// it computes or bounds itself whatever a till sends.
#include <gtest/gtest.h>

#include <string>

#include "core/database/isar_database_service_native.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/users/services/user_service.h"
#include "lan_account_requests.h"
#include "lan_site_machines.h"
#include "platform/json.h"

namespace tavrin::testing {

// The answer of one operation: its status and, when refused, its reason.
struct FiguresAnswer {
    int status = 0;
    std::string reason;
    Json body;
};

// The chart and the invoicing counters stand, so that sales, invoices and
// entries are numbered and posted as on a shop's server.
struct FiguresSite : LanSiteServer {
    FiguresSite() {
        compta.initialize();
        fs.initialize();
    }

    // An account holding only these rights; its password is "mdp-" + name.
    void account(const char* id, const char* name, users::PermissionMap rights) {
        addAskingAccount(db, id, name, false, std::move(rights));
    }

    // Each request under a key of its own.
    FiguresAnswer ask(const char* name, const std::string& operation, const Json& args) {
        const LanResponse r = askAsAccount(url(), name, operation, "cle-" + std::to_string(++keys_), args);
        FiguresAnswer a{.status = r.status, .body = Json::parse(r.body, nullptr, false)};
        if (a.body.is_object()) a.reason = a.body.value("reason", "");
        return a;
    }

    comptabilite::ComptabiliteService compta{db};
    users::UserService users{users::UserService::Options{.database = &db}};
    facturation::FacturationService fs{
        facturation::FacturationService::Options{.database = &db, .compta = &compta, .users = &users}};

private:
    int keys_ = 0;
};

// A refusal: 422 with a reason that begins with the given text.
inline void expectRefused(const FiguresAnswer& a, const std::string& raison) {
    EXPECT_EQ(a.status, 422) << a.body.dump();
    EXPECT_TRUE(a.reason.starts_with(raison)) << a.reason;
}

}  // namespace tavrin::testing
