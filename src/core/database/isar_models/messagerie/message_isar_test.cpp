/*
 * Tests the stored message against temporary stores: absent values, times, unknown enum names, the
 * list of one client's messages and replacement by domain identifier.
 */
#include "core/database/isar_models/messagerie/message_isar.h"

#include <gtest/gtest.h>

#include "store_fixture.h"

namespace tavrin {
namespace {

// Leaves objet and dateLecture unset, so the round trip can show that they stay absent.
clients::Message messageIsarSample(std::string id, std::string client, DateTime envoi) {
    return clients::Message{.id = std::move(id), .clientId = std::move(client), .contenu = "Bonjour",
                            .type = clients::MessageType::sms, .dateEnvoi = envoi};
}

TEST(MessageIsarTest, RoundTripKeepsAbsentValuesAndTheInstant) {
    testing::TempStore st({&MessageIsar::schema()});
    auto col = st->collection<MessageIsar>();
    // The 250 microseconds would be lost if the store kept milliseconds.
    auto sent = DateTime::utc(2024, 5, 2, 8, 15, 0, 0, 250);
    auto row = MessageIsar::fromDomain(messageIsarSample("msg-1", "c1", sent));
    col.put(row);
    auto back = col.query().where(MessageIsar::businessIdEqualTo("msg-1")).findFirst()->toDomain();
    EXPECT_FALSE(back.objet) << "no subject stays none, not an empty text";
    EXPECT_FALSE(back.dateLecture);
    EXPECT_EQ(back.type, clients::MessageType::sms);
    EXPECT_TRUE(back.dateEnvoi.isAtSameMomentAs(sent));
    EXPECT_FALSE(back.dateEnvoi.isUtc());
    // type sorts last of the eight names, so it has number 7 and 8 is out of range.
    EXPECT_EQ(MessageIsar::schema().propertyId("type"), 7);
    EXPECT_THROW(MessageIsar::schema().readProperty(row, 8), store::StoreError);
}

TEST(MessageIsarTest, UnknownNamesFallBackAndClientListIsNewestFirst) {
    testing::TempStore st({&MessageIsar::schema()});
    auto col = st->collection<MessageIsar>();
    for (int i = 0; i < 3; ++i) {
        auto row = MessageIsar::fromDomain(
            messageIsarSample("m" + std::to_string(i), i == 2 ? "C1" : "c1", DateTime::utc(2024, 1, 1 + i)));
        col.put(row);
    }
    // m2 belongs to C1, which the case-sensitive filter leaves out. Of the other two, m1 from 2
    // January is newer than m0 from 1 January.
    auto list = col.query().where(MessageIsar::clientIdEqualTo("c1")).sortBy(MessageIsar::sortByDateEnvoiDesc()).findAll();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].businessId, "m1");

    MessageIsar odd = list[0];
    // The first pair mixes an unknown type with a valid status, showing that each falls back
    // independently. The second covers empty texts.
    for (auto [type, statut] : std::vector<std::pair<std::string, std::string>>{{"SMS", "lu"}, {"", ""}}) {
        odd.type = type;
        odd.statut = statut;
        auto m = odd.toDomain();
        EXPECT_EQ(m.type, clients::MessageType::notification) << type;
        EXPECT_EQ(m.statut, statut == "lu" ? clients::MessageStatut::lu : clients::MessageStatut::envoye);
    }

    // A new row for a stored identifier replaces it.
    auto again = MessageIsar::fromDomain(messageIsarSample("m0", "c1", DateTime::utc(2024, 2, 1)));
    col.put(again);
    EXPECT_EQ(col.query().where(MessageIsar::businessIdEqualTo("m0")).count(), 1);
}

}  // namespace
}  // namespace tavrin
