/*
 * Checks the reading, writing and copying of payment transactions. One test feeds fromJson()
 * empty, untidy and invalid input under a fixed clock; the other sends a filled record through
 * JSON text and back, then copies it with a new status.
 */
#include "features/tpe/models/tpe_transaction.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/clock.h"

namespace tavrin::tpe {
namespace {

TEST(TpeTransactionTest, ReadsThePaymentApiTolerantly) {
    const DateTime now = DateTime::utc(2024, 7, 1, 9);
    // fromJson() takes the current time when createdAt is missing or unreadable, so the clock is
    // fixed to make that default comparable. The instance is global, which is why the test resets
    // it at its end.
    Clock::setInstance(std::make_shared<ManualClock>(now));

    const auto vide = TpeTransaction::fromJson(Json::object());
    EXPECT_EQ(vide.id, "");
    EXPECT_EQ(vide.phoneNumber, "");
    EXPECT_EQ(vide.amount, 0);
    EXPECT_EQ(vide.status, "pending");
    EXPECT_EQ(vide.createdAt, now.toLocal());
    EXPECT_EQ(vide.timerPolling, 15);
    EXPECT_EQ(vide.delaiMax, 300);
    EXPECT_FALSE(vide.docNumber || vide.description || vide.reason || vide.typePayment || vide.clientId ||
                 vide.clientNom || vide.paidAt || vide.expiresAt);

    // Mixes types the reader must cope with: the numeric id and document number become text, 7.9
    // seconds are cut to 7, a null delay falls back to 300 and the unknown key is ignored.
    const auto t = TpeTransaction::fromJson(Json::parse(
        R"({"id":12345,"paymentNumber":"690000000","amount":2500,"timer_polling":7.9,"delai_max":null,
            "createdAt":"yesterday","paid_at":"yesterday","expires_at":"2024-07-01T09:05:00Z","docNumber":42,
            "type_payment":"MOMO","client_nom":"Awa","inconnu":true})"));
    EXPECT_EQ(t.id, "12345");
    EXPECT_EQ(t.phoneNumber, "690000000");
    EXPECT_EQ(t.amount, 2500.0);
    EXPECT_EQ(t.timerPolling, 7);
    EXPECT_EQ(t.delaiMax, 300);
    EXPECT_EQ(t.createdAt, now.toLocal());
    EXPECT_FALSE(t.paidAt);
    EXPECT_TRUE(t.expiresAt->isUtc());
    EXPECT_EQ(t.docNumber, "42");
    EXPECT_EQ(t.typePayment, "MOMO");

    const Json written = t.toJson();
    EXPECT_EQ(written.size(), 15u);
    EXPECT_EQ(written["phoneNumber"], "690000000");
    EXPECT_FALSE(written.contains("paymentNumber"));
    EXPECT_TRUE(written["timer_polling"].is_number_integer());

    EXPECT_EQ(TpeTransaction::fromJson(Json::parse(R"({"phoneNumber":"1","paymentNumber":"2"})")).phoneNumber, "1");
    // Text is not converted for the numeric fields, even when it holds digits such as "2500": a
    // wrong type throws instead of giving the default.
    for (const char* bad : {R"({"amount":"2500"})", R"({"timer_polling":"15"})", R"({"delai_max":[]})"})
        EXPECT_THROW(TpeTransaction::fromJson(Json::parse(bad)), JsonReadError) << bad;
    Clock::setInstance(nullptr);
}

TEST(TpeTransactionTest, RoundTripAndStatusCopy) {
    const TpeTransaction t{.id = "tx1", .phoneNumber = "690", .docNumber = "F-1", .amount = 1500.5,
                           .status = "pending", .description = "d", .reason = "r",
                           .createdAt = DateTime::utc(2024, 7, 1, 9), .typePayment = "CB", .clientId = "c1",
                           .clientNom = "Awa", .paidAt = DateTime::local(2024, 7, 1, 10),
                           .timerPolling = 10, .delaiMax = 120, .expiresAt = DateTime::utc(2024, 7, 1, 9, 2)};
    // Going through dump() and parse() also covers the written form of the dates, with createdAt
    // in UTC and paidAt in local time.
    const auto back = TpeTransaction::fromJson(Json::parse(t.toJson().dump()));
    EXPECT_EQ(back, t);
    EXPECT_TRUE(back.createdAt.isUtc());

    const auto ok = t.copyWith("SUCCESSFUL");
    EXPECT_EQ(ok.status, "SUCCESSFUL");
    EXPECT_EQ(ok.paidAt, t.paidAt);
    const auto payee = t.copyWith("SUCCESSFUL", DateTime::utc(2024, 7, 1, 9, 1));
    EXPECT_EQ(payee.paidAt, DateTime::utc(2024, 7, 1, 9, 1));
    EXPECT_EQ(payee.amount, t.amount);
}

}  // namespace
}  // namespace tavrin::tpe
