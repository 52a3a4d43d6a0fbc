#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/tpe/models/tpe_transaction.h"
#include "platform/date_time.h"

namespace tavrin {

// The payment-terminal transactions of the local database, one object per
// transaction of the payment service (by businessId).
struct TpeTransactionIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId{};
    std::string status{};
    DateTime createdAt{};
    std::string phoneNumber{};
    std::optional<std::string> docNumber{};
    double amount = 0;
    std::optional<std::string> description{};
    std::optional<std::string> reason{};
    std::optional<std::string> typePayment{};
    std::optional<std::string> clientId{};
    std::optional<std::string> clientNom{};
    std::optional<DateTime> paidAt{};
    std::int64_t timerPolling = 0;
    std::int64_t delaiMax = 0;
    std::optional<DateTime> expiresAt{};

    static const store::CollectionSchema<TpeTransactionIsar>& schema();
    // Logs and refuses (EmptyBusinessIdError) a transaction without identifier:
    // stored under an empty businessId it would replace the previous such one.
    static TpeTransactionIsar fromDomain(const tpe::TpeTransaction& t);
    tpe::TpeTransaction toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& value) {
        return store::Filter::equalTo("businessId", value);
    }
    static store::Sort sortByCreatedAtDesc() { return store::Sort::desc("createdAt"); }
};

}  // namespace tavrin
