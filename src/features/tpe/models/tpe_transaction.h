#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin::tpe {

// One remote card or mobile-money payment request made through the payment
// API. The JSON form is the API's own transaction object, keys in mixed case.
struct TpeTransaction {
    std::string id{};           // identifier at the payment service
    std::string phoneNumber{};  // the payer's account
    std::optional<std::string> docNumber{};
    double amount = 0;
    // As the payment service reports it: "pending", "SUCCESSFUL", "FAILED" (exact case).
    std::string status = "pending";
    std::optional<std::string> description{};
    std::optional<std::string> reason{};
    DateTime createdAt{};
    std::optional<std::string> typePayment{};  // "CB" or "MOMO"
    std::optional<std::string> clientId{};
    std::optional<std::string> clientNom{};
    std::optional<DateTime> paidAt{};
    std::int64_t timerPolling = 15;  // seconds between two status checks
    std::int64_t delaiMax = 300;     // seconds allowed for paying
    std::optional<DateTime> expiresAt{};

    // A new status; the payment time is replaced only when one is given.
    TpeTransaction copyWith(std::string newStatus, std::optional<DateTime> newPaidAt = std::nullopt) const;

    Json toJson() const;
    // Tolerant of the API's variations: any value is taken as text, bad dates
    // give defaults. Only a non-number amount or polling setting fails.
    static TpeTransaction fromJson(const Json& j);

    bool operator==(const TpeTransaction&) const = default;
};

}  // namespace tavrin::tpe
