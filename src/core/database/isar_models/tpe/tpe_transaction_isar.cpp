#include "core/database/isar_models/tpe/tpe_transaction_isar.h"

#include "core/database/isar_models/business_id_check.h"

namespace tavrin {

const store::CollectionSchema<TpeTransactionIsar>& TpeTransactionIsar::schema() {
    using namespace store;
    using T = TpeTransactionIsar;
    static const CollectionSchema<T> s("TpeTransactionIsar", &T::id, {
        prop("businessId", &T::businessId, Index::uniqueReplace()),
        prop("status", &T::status, Index::hash()),
        prop("createdAt", &T::createdAt, Index::value()),
        prop("phoneNumber", &T::phoneNumber),
        prop("docNumber", &T::docNumber),
        prop("amount", &T::amount),
        prop("description", &T::description),
        prop("reason", &T::reason),
        prop("typePayment", &T::typePayment),
        prop("clientId", &T::clientId),
        prop("clientNom", &T::clientNom),
        prop("paidAt", &T::paidAt),
        prop("timerPolling", &T::timerPolling),
        prop("delaiMax", &T::delaiMax),
        prop("expiresAt", &T::expiresAt),
    });
    return s;
}

TpeTransactionIsar TpeTransactionIsar::fromDomain(const tpe::TpeTransaction& t) {
    requireBusinessId("TpeTransactionIsar", t.id);
    return TpeTransactionIsar{
        .businessId = t.id,
        .status = t.status,
        .createdAt = t.createdAt,
        .phoneNumber = t.phoneNumber,
        .docNumber = t.docNumber,
        .amount = t.amount,
        .description = t.description,
        .reason = t.reason,
        .typePayment = t.typePayment,
        .clientId = t.clientId,
        .clientNom = t.clientNom,
        .paidAt = t.paidAt,
        .timerPolling = t.timerPolling,
        .delaiMax = t.delaiMax,
        .expiresAt = t.expiresAt,
    };
}

tpe::TpeTransaction TpeTransactionIsar::toDomain() const {
    return tpe::TpeTransaction{
        .id = businessId,
        .phoneNumber = phoneNumber,
        .docNumber = docNumber,
        .amount = amount,
        .status = status,
        .description = description,
        .reason = reason,
        .createdAt = createdAt,
        .typePayment = typePayment,
        .clientId = clientId,
        .clientNom = clientNom,
        .paidAt = paidAt,
        .timerPolling = timerPolling,
        .delaiMax = delaiMax,
        .expiresAt = expiresAt,
    };
}

}  // namespace tavrin
