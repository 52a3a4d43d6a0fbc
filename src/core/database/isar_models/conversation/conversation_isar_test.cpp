/*
 * Exercises the two chat row types against temporary stores. The first test sends a conversation
 * through its row and back, then breaks single JSON texts to see the conversion fail. The second
 * stores messages out of order and reads one conversation in time order.
 */
#include <gtest/gtest.h>

#include "core/database/isar_models/conversation/chat_message_isar.h"
#include "core/database/isar_models/conversation/conversation_chat_isar.h"
#include "store_fixture.h"

namespace tavrin {
namespace {

TEST(ConversationChatIsarTest, RowRoundTripAndStrictJsonTexts) {
    testing::TempStore st({&ConversationChatIsar::schema()});
    auto col = st->collection<ConversationChatIsar>();
    // "u2" comes before "u1" in both containers, so sorting the ids or the names by key would be
    // noticed.
    conversation::InternalConversation c{.id = "conv-1", .participantIds = {"u2", "u1"},
                                         .participantNames = {{"u2", "Zoé"}, {"u1", "Awa"}},
                                         .createdAt = DateTime::utc(2024, 1, 1), .updatedAt = DateTime::utc(2024, 1, 2)};
    auto row = ConversationChatIsar::fromDomain(c);
    EXPECT_EQ(row.unreadCountsJson, "{}");
    EXPECT_EQ(row.participantNamesJson, R"({"u2":"Zoé","u1":"Awa"})");
    col.put(row);
    auto back = col.query().where(ConversationChatIsar::businessIdEqualTo("conv-1")).findFirst()->toDomain();
    EXPECT_EQ(back.participantIds, c.participantIds);
    EXPECT_EQ(back.participantNames.begin()->first, "u2") << "member order kept";
    EXPECT_FALSE(back.lastMessageText);
    EXPECT_FALSE(back.lastMessageAt);
    EXPECT_TRUE(back.unreadCounts.empty());
    // The date was given in UTC and comes back as local time: the instant is kept, the UTC flag is
    // not.
    EXPECT_TRUE(back.updatedAt.isAtSameMomentAs(c.updatedAt));
    EXPECT_FALSE(back.updatedAt.isUtc());

    // A row whose JSON text is missing reads "" and fails.
    ConversationChatIsar broken = row;
    broken.participantIdsJson = "";
    EXPECT_THROW(broken.toDomain(), JsonReadError);
    // Starts again from the good row, so the counts text is the sole cause of the second failure.
    broken = row;
    broken.unreadCountsJson = R"({"u1":"deux"})";
    EXPECT_THROW(broken.toDomain(), JsonReadError);
    // Nine properties in name order put `updatedAt` last, at 8.
    EXPECT_EQ(ConversationChatIsar::schema().propertyId("updatedAt"), 8);
}

TEST(ChatMessageIsarTest, MessagesOfOneConversationOldestFirst) {
    testing::TempStore st({&ChatMessageIsar::schema()});
    auto col = st->collection<ChatMessageIsar>();
    // The third number is the hour. "m1" is inserted first but sent later than "m2", so insertion
    // order would fail. "m3" lies between them in time but belongs to "C1", so it must not appear
    // in the list for "c1".
    std::vector<std::tuple<std::string, std::string, int>> msgs = {{"m1", "c1", 3}, {"m2", "c1", 1}, {"m3", "C1", 2}};
    for (auto& [id, conv, h] : msgs) {
        auto row = ChatMessageIsar::fromDomain(
            {.id = id, .conversationId = conv, .senderId = "u", .senderName = "U", .text = "t",
             .sentAt = DateTime::utc(2024, 1, 1, h)});
        col.put(row);
    }
    auto list = col.query().where(ChatMessageIsar::conversationIdEqualTo("c1")).sortBy(ChatMessageIsar::sortBySentAt()).findAll();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].toDomain().id, "m2");
    EXPECT_EQ(list[1].toDomain().id, "m1");
    EXPECT_EQ(ChatMessageIsar::schema().propertyId("text"), 5);
}

}  // namespace
}  // namespace tavrin
