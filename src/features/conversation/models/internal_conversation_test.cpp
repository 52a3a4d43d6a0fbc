/*
 * Checks how the two chat models read, write and copy their values, with JSON text as input and
 * GoogleTest as the runner. Conversations are parsed from literals, queried through their methods
 * and written back, and the compact text is searched for exact fragments. Bad input is checked
 * through the key that JsonReadError carries, not just the fact that it throws. The message model
 * gets one round trip and one failure.
 */
#include "features/conversation/models/internal_conversation.h"

#include <gtest/gtest.h>

#include "features/conversation/models/internal_message.h"

namespace tavrin::conversation {
namespace {

// Mixed on purpose: names that are a number, a null and an object, and counts with a zero
// fraction, a real fraction and a size beyond 64 bits. "updatedAt" and the last message are
// absent.
const char* kConversationJson = R"({
  "id": "conv-1", "participantIds": ["u1", "u2"],
  "participantNames": {"u1": "Awa", "u2": 5, "u3": null, "u4": {"a": 1}},
  "unreadCounts": {"u1": 2.0, "u2": -3.7, "u3": 1e300},
  "createdAt": "2024-03-01T10:00:00.000Z"
})";

TEST(InternalConversationTest, ReaderTakesTextFormsTruncatesAndClampsCounts) {
    auto c = InternalConversation::fromJson(Json::parse(kConversationJson));
    EXPECT_EQ(c.participantNames["u2"], "5");
    EXPECT_EQ(c.participantNames["u3"], "null");
    EXPECT_EQ(c.participantNames["u4"], R"({"a":1})");
    EXPECT_EQ(c.getUnreadCount("u1"), 2);
    // Truncation goes toward zero: -3.7 gives -3, where rounding down would give -4.
    EXPECT_EQ(c.getUnreadCount("u2"), -3);
    EXPECT_EQ(c.getUnreadCount("u3"), INT64_MAX);
    EXPECT_EQ(c.getUnreadCount("nobody"), 0);
    EXPECT_EQ(c.updatedAt, c.createdAt) << "a missing updatedAt takes createdAt";
    EXPECT_TRUE(c.createdAt.isUtc());
    EXPECT_FALSE(c.lastMessageAt);

    // Written back: every key, nulls for no last message, order of the maps kept.
    auto out = json::dumpCompact(c.toJson());
    EXPECT_NE(out.find(R"("lastMessageText":null,"lastMessageAt":null,"lastSenderId":null)"), std::string::npos);
    EXPECT_NE(out.find(R"("participantNames":{"u1":"Awa","u2":"5")"), std::string::npos);
    EXPECT_NE(out.find(R"("createdAt":"2024-03-01T10:00:00.000Z")"), std::string::npos);
}

// Each case pairs a JSON text with the key the error must name. Nested places are spelled out: the
// number at index 1 gives "participantIds[1]", the text under "a" gives "unreadCounts.a". The last
// case also lacks "createdAt", so it fixes that the names are checked first.
TEST(InternalConversationTest, ReaderFailures) {
    std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"participantIds": [], "participantNames": {}, "createdAt": "2024-01-01"})", "id"},
        {R"({"id": "c", "participantIds": ["a", 3], "participantNames": {}, "createdAt": "2024-01-01"})", "participantIds[1]"},
        {R"({"id": "c", "participantIds": [], "createdAt": "2024-01-01"})", "participantNames"},
        {R"({"id": "c", "participantIds": [], "participantNames": {}, "unreadCounts": {"a": "2"}, "createdAt": "2024-01-01"})", "unreadCounts.a"},
        {R"({"id": "c", "participantIds": [], "participantNames": {}, "createdAt": "hier"})", "createdAt"},
        {R"({"id": "c", "participantIds": [], "participantNames": []})", "participantNames"},
    };
    for (const auto& [text, key] : cases) {
        try {
            InternalConversation::fromJson(Json::parse(text));
            ADD_FAILURE() << text;
        } catch (const JsonReadError& e) {
            EXPECT_EQ(e.key(), key) << text;
        }
    }
}

TEST(InternalConversationTest, ParticipantsCountsAndCopy) {
    InternalConversation c{.id = "c", .participantIds = {"A", "B"}, .participantNames = {{"A", "Awa"}, {"B", "Bio"}}};
    EXPECT_EQ(c.otherParticipantId("A"), "B");
    EXPECT_EQ(c.otherParticipantId("B"), "A");
    // "C" takes no part, so the first participant already differs and is returned.
    EXPECT_EQ(c.otherParticipantId("C"), "A");
    EXPECT_EQ(c.otherParticipantName("A"), "Bio");
    // Both entries equal the user, so no other participant exists and the fallbacks apply.
    InternalConversation alone{.id = "c", .participantIds = {"A", "A"}};
    EXPECT_EQ(alone.otherParticipantId("A"), "");
    EXPECT_EQ(alone.otherParticipantName("A"), "Utilisateur");

    auto t = DateTime::utc(2024, 1, 2);
    auto withLast = c.copyWith({{"B", 1}}, {.lastMessageText = "salut", .lastMessageAt = t, .lastSenderId = "A", .updatedAt = t});
    EXPECT_EQ(withLast.getUnreadCount("B"), 1);
    // Empty counts still replace the old ones, so "B" falls back to 0.
    auto onlyCounts = withLast.copyWith({});
    EXPECT_EQ(onlyCounts.lastMessageText, "salut");
    EXPECT_EQ(onlyCounts.lastSenderId, "A");
    EXPECT_EQ(onlyCounts.updatedAt, t);
    EXPECT_EQ(onlyCounts.getUnreadCount("B"), 0);
}

TEST(InternalMessageTest, SenderNameIsOptionalAndSentAtRequired) {
    auto m = InternalMessage::fromJson(Json::parse(
        R"({"id": "m", "conversationId": "c", "senderId": "u", "text": "t", "sentAt": "2024-01-01T08:00:00"})"));
    EXPECT_EQ(m.senderName, "");
    // A date without "Z" stays local and is written back without it.
    EXPECT_FALSE(m.sentAt.isUtc());
    EXPECT_EQ(json::dumpCompact(m.toJson()),
              R"({"id":"m","conversationId":"c","senderId":"u","senderName":"","text":"t","sentAt":"2024-01-01T08:00:00.000"})");
    EXPECT_THROW(InternalMessage::fromJson(Json::parse(R"({"id": "m", "conversationId": "c", "senderId": "u", "text": "t"})")),
                 JsonReadError);
}

}  // namespace
}  // namespace tavrin::conversation
