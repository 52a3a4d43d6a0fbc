#include "features/clients/models/message.h"

#include <gtest/gtest.h>

namespace tavrin::clients {
namespace {

Json messageMinimal() {
    return Json::parse(R"({"id":"msg-1","clientId":"c1","contenu":"Bonjour","dateEnvoi":"2024-03-01T10:00:00.000Z"})");
}

TEST(MessageTest, EnumerationsReadExactNamesWithFallbacks) {
    struct Case {
        Json type;
        MessageType expected;
    };
    for (const auto& c : std::vector<Case>{{"email", MessageType::email},
                                           {"Email", MessageType::notification},
                                           {"mail", MessageType::notification},
                                           {"whatsapp", MessageType::whatsapp},
                                           {3, MessageType::notification},
                                           {nullptr, MessageType::notification}}) {
        Json j = messageMinimal();
        j["type"] = c.type;
        EXPECT_EQ(Message::fromJson(j).type, c.expected) << c.type.dump();
    }
    Json j = messageMinimal();
    EXPECT_EQ(Message::fromJson(j).statut, MessageStatut::envoye);
    j["statut"] = "lu";
    EXPECT_EQ(Message::fromJson(j).statut, MessageStatut::lu);
    EXPECT_EQ(enumToString(MessageType::sms), "MessageType.sms");
    EXPECT_EQ(enumToString(MessageStatut::lu), "MessageStatut.lu");
}

TEST(MessageTest, WritesEightKeysAndReadsBack) {
    Message m = Message::fromJson(messageMinimal());
    EXPECT_FALSE(m.objet);
    EXPECT_FALSE(m.dateLecture);
    EXPECT_EQ(json::dumpCompact(m.toJson()),
              R"({"id":"msg-1","clientId":"c1","objet":null,"contenu":"Bonjour","type":"notification",)"
              R"("statut":"envoye","dateEnvoi":"2024-03-01T10:00:00.000Z","dateLecture":null})");

    m.objet = "Relance";
    m.type = MessageType::sms;
    m.statut = MessageStatut::lu;
    m.dateLecture = DateTime::local(2024, 3, 2, 8, 30);
    Json j = m.toJson();
    EXPECT_EQ(j["dateLecture"], "2024-03-02T08:30:00.000");
    Message back = Message::fromJson(j);
    EXPECT_EQ(back.objet, "Relance");
    EXPECT_EQ(back.type, MessageType::sms);
    EXPECT_EQ(back.dateLecture, m.dateLecture);
    EXPECT_EQ(back.dateEnvoi, DateTime::utc(2024, 3, 1, 10));
}

TEST(MessageTest, StrictKeysFailTheRead) {
    for (const char* patch : {R"({"dateEnvoi":null})", R"({"dateEnvoi":"hier"})", R"({"contenu":null})",
                              R"({"id":5})", R"({"objet":1})", R"({"dateLecture":12})",
                              R"({"dateLecture":"pas une date"})"}) {
        Json j = messageMinimal();
        j.merge_patch(Json::parse(patch));
        EXPECT_THROW(Message::fromJson(j), JsonReadError) << patch;
    }
}

}  // namespace
}  // namespace tavrin::clients
