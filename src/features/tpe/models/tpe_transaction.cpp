/*
 * Converts a payment request to and from the JSON of the payment API. Text and dates are read
 * through tpeText() and tpeDate(), which turn a value of another type into text first, while the
 * amount and the two delays use numeric readers that throw on a wrong type. Writing uses one fixed
 * key for each field.
 */
#include "features/tpe/models/tpe_transaction.h"

namespace tavrin::tpe {

namespace {

std::optional<std::string> tpeText(const Json& j, std::string_view key) {
    const Json* v = json::find(j, key);
    if (v == nullptr) return std::nullopt;
    return json::textOf(*v);
}

// A missing key and an unreadable date both give nullopt, so the caller cannot tell them apart:
// "yesterday" reads like no date.
std::optional<DateTime> tpeDate(const Json& j, std::string_view key) {
    auto text = tpeText(j, key);
    return text ? DateTime::tryParse(*text) : std::nullopt;
}

}  // namespace

TpeTransaction TpeTransaction::copyWith(std::string newStatus, std::optional<DateTime> newPaidAt) const {
    TpeTransaction t = *this;
    t.status = std::move(newStatus);
    if (newPaidAt) t.paidAt = *newPaidAt;
    return t;
}

Json TpeTransaction::toJson() const {
    // Each key is written even when its optional is empty, so the object has 15 entries whatever
    // the transaction holds.
    Json j = Json::object();
    j["id"] = json::value(id);
    j["phoneNumber"] = json::value(phoneNumber);
    j["docNumber"] = json::value(docNumber);
    j["amount"] = json::value(amount);
    j["status"] = json::value(status);
    j["description"] = json::value(description);
    j["reason"] = json::value(reason);
    j["createdAt"] = json::value(createdAt);
    j["type_payment"] = json::value(typePayment);
    j["client_id"] = json::value(clientId);
    j["client_nom"] = json::value(clientNom);
    j["paid_at"] = json::value(paidAt);
    j["timer_polling"] = json::value(timerPolling);
    j["delai_max"] = json::value(delaiMax);
    j["expires_at"] = json::value(expiresAt);
    return j;
}

TpeTransaction TpeTransaction::fromJson(const Json& j) {
    json::requireObject(j);
    auto phone = tpeText(j, "phoneNumber");
    // paymentNumber counts only when phoneNumber is absent; toJson() writes the number back under
    // phoneNumber alone.
    if (!phone) phone = tpeText(j, "paymentNumber");
    auto created = tpeDate(j, "createdAt");
    return TpeTransaction{
        .id = tpeText(j, "id").value_or(""),
        .phoneNumber = phone.value_or(""),
        .docNumber = tpeText(j, "docNumber"),
        .amount = json::doubleOr(j, "amount", 0),
        .status = tpeText(j, "status").value_or("pending"),
        .description = tpeText(j, "description"),
        .reason = tpeText(j, "reason"),
        .createdAt = created ? *created : DateTime::now(),
        .typePayment = tpeText(j, "type_payment"),
        .clientId = tpeText(j, "client_id"),
        .clientNom = tpeText(j, "client_nom"),
        .paidAt = tpeDate(j, "paid_at"),
        .timerPolling = json::intTruncatedOr(j, "timer_polling", 15),
        .delaiMax = json::intTruncatedOr(j, "delai_max", 300),
        .expiresAt = tpeDate(j, "expires_at"),
    };
}

}  // namespace tavrin::tpe
