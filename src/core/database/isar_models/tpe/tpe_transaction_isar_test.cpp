#include "core/database/isar_models/tpe/tpe_transaction_isar.h"

#include <gtest/gtest.h>

#include "core/database/isar_models/business_id_check.h"
#include "core/database/store/store.h"
#include "store_fixture.h"

namespace tavrin {
namespace {

using tpe::TpeTransaction;

TpeTransaction tpeIsarTransaction(const std::string& id, DateTime createdAt) {
    return TpeTransaction{.id = id, .phoneNumber = "690", .amount = 2500, .createdAt = createdAt};
}

class TpeTransactionIsarTest : public ::testing::Test {
protected:
    testing::TempStore st{{&TpeTransactionIsar::schema()}};
    store::Collection<TpeTransactionIsar> transactions() { return st->collection<TpeTransactionIsar>(); }
};

TEST_F(TpeTransactionIsarTest, RoundTripAndOrder) {
    const auto& s = TpeTransactionIsar::schema();
    EXPECT_EQ(s.propertyId("amount"), 0);
    EXPECT_EQ(s.propertyId("businessId"), 1);
    EXPECT_EQ(s.propertyId("phoneNumber"), 10);
    EXPECT_EQ(s.propertyId("typePayment"), 14);
    // typePayment at 14 is the last property, so 15 is the first id past the end and must throw.
    EXPECT_THROW(s.readProperty(TpeTransactionIsar{}, 15), store::StoreError);

    const TpeTransaction t{.id = "tx1", .phoneNumber = "690", .docNumber = "F-1", .amount = 1500.5,
                           .status = "SUCCESSFUL", .description = "d", .reason = "r",
                           .createdAt = DateTime::utc(2024, 7, 1, 9), .typePayment = "MOMO", .clientId = "c1",
                           .clientNom = "Awa", .paidAt = DateTime::utc(2024, 7, 1, 9, 1), .timerPolling = 10,
                           .delaiMax = 120, .expiresAt = DateTime::utc(2024, 7, 1, 9, 2)};
    // Put as 9h, 10h, 8h, so neither insertion order nor its reverse can pass for the descending
    // sort tx2, tx1, tx0.
    transactions().put(TpeTransactionIsar::fromDomain(t));
    transactions().put(TpeTransactionIsar::fromDomain(tpeIsarTransaction("tx2", DateTime::utc(2024, 7, 1, 10))));
    transactions().put(TpeTransactionIsar::fromDomain(tpeIsarTransaction("tx0", DateTime::utc(2024, 7, 1, 8))));
    const auto rows = transactions().query().sortBy(TpeTransactionIsar::sortByCreatedAtDesc()).findAll();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].businessId, "tx2");
    EXPECT_EQ(rows[2].businessId, "tx0");

    const auto back = transactions().query().where(TpeTransactionIsar::businessIdEqualTo("tx1")).findFirst()->toDomain();
    // Dates go in as UTC and come back as local, so the expected copy holds the local form of the
    // same instants.
    TpeTransaction expected = t;
    expected.createdAt = t.createdAt.toLocal();
    expected.paidAt = t.paidAt->toLocal();
    expected.expiresAt = t.expiresAt->toLocal();
    EXPECT_EQ(back, expected);

    // fromDomain gives a row with a new key, yet the shared businessId "tx2" makes the put a
    // replacement: the count stays at 3.
    auto updated = TpeTransactionIsar::fromDomain(tpeIsarTransaction("tx2", DateTime::utc(2024, 7, 1, 10)).copyWith("FAILED"));
    transactions().put(updated);
    EXPECT_EQ(transactions().count(), 3);
    EXPECT_EQ(transactions().query().where(TpeTransactionIsar::businessIdEqualTo("tx2")).findFirst()->status, "FAILED");
}

TEST_F(TpeTransactionIsarTest, TransactionWithoutIdentifierIsRefused) {
    // Read from an answer lacking "id", it would take businessId "" and replace the previous one.
    const auto sansId = TpeTransaction::fromJson(Json::parse(R"({"phoneNumber":"690","amount":100})"));
    // A valid row goes in first, so the final count shows that it was neither replaced nor joined
    // by another.
    transactions().put(TpeTransactionIsar::fromDomain(tpeIsarTransaction("tx1", DateTime::utc(2024, 7, 1))));
    try {
        // The refusal comes from the conversion itself, before any put is reached.
        TpeTransactionIsar::fromDomain(sansId);
        FAIL() << "a transaction without identifier must be refused";
    } catch (const EmptyBusinessIdError& e) {
        EXPECT_NE(std::string(e.what()).find("TpeTransactionIsar"), std::string::npos) << e.what();
    }
    EXPECT_EQ(transactions().count(), 1);
}

}  // namespace
}  // namespace tavrin
