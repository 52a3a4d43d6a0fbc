/*
 * Checks how a campaign is read from JSON, written back and marked as sent. Most cases take one
 * minimal valid document and change a key or two, so a failure points at that key. The lenient
 * side (defaults for channel and status) and the strict side (wrong types, missing dates) are
 * tested apart, and whole documents are compared where no field may change unnoticed.
 */
#include "features/messagerie/models/campagne.h"

#include <gtest/gtest.h>

namespace tavrin::messagerie {
namespace {

// Holds just the six required keys. Each call builds a new object, so a test may alter its copy
// freely.
Json campagneSampleJson() {
    return Json{{"id", "c1"},
                {"nom", "Soldes"},
                {"objet", "Soldes d'été"},
                {"message", "Bonjour {nom}"},
                {"createdAt", "2024-06-01T08:00:00.000Z"},
                {"updatedAt", "2024-06-01T08:00:00.000Z"}};
}

TEST(CampagneTest, MinimalDocumentFallsBack) {
    Campagne c = Campagne::fromJson(campagneSampleJson());
    EXPECT_EQ(c.canal, CanalDiffusion::whatsapp);
    EXPECT_EQ(c.statut, StatutCampagne::brouillon);
    EXPECT_FALSE(c.groupeId);
    EXPECT_TRUE(c.clientIds.empty());
    EXPECT_EQ(c.envoyesCount, 0);
    EXPECT_EQ(c.erreursCount, 0);
    EXPECT_FALSE(c.dateEnvoi || c.dateProgrammee);

    // An explicit null counts as absent for these keys: the list comes out empty and nothing is
    // thrown.
    Json j = campagneSampleJson();
    j["clientIds"] = nullptr;
    j["dateProgrammee"] = nullptr;
    EXPECT_TRUE(Campagne::fromJson(j).clientIds.empty());
}

TEST(CampagneTest, ChannelAndStatusMatchExactlyOrFallBack) {
    struct Case {
        const char* canal;
        CanalDiffusion expected;
    };
    // "SMS" is the label and not the name, so it falls back to whatsapp. Each text goes through
    // both fromJson and the bare function, which must agree.
    for (auto c : std::vector<Case>{{"sms", CanalDiffusion::sms},
                                    {"SMS", CanalDiffusion::whatsapp},
                                    {"email", CanalDiffusion::email},
                                    {"notification", CanalDiffusion::notification},
                                    {"", CanalDiffusion::whatsapp}}) {
        Json j = campagneSampleJson();
        j["canal"] = c.canal;
        EXPECT_EQ(Campagne::fromJson(j).canal, c.expected) << c.canal;
        EXPECT_EQ(canalDiffusionFromString(c.canal), c.expected);
    }
    // The accent makes this a different text from the name "envoyee", so the campaign is read as a
    // draft and not as sent.
    EXPECT_EQ(statutCampagneFromString("envoyée"), StatutCampagne::brouillon);
    EXPECT_EQ(statutCampagneFromString("programmee"), StatutCampagne::programmee);
    Json j = campagneSampleJson();
    j["statut"] = "envoyée";
    EXPECT_EQ(Campagne::fromJson(j).statut, StatutCampagne::brouillon);
    EXPECT_EQ(enumToString(CanalDiffusion::sms), "CanalDiffusion.sms");
}

TEST(CampagneTest, StrictKeysFail) {
    struct Case {
        const char* key;
        Json value;
    };
    // Counts must be integers, so even 2.0 is refused. One non-text element spoils the whole list
    // of clients, an empty text is not a date, and a channel of 5 fails where an unknown channel
    // name would fall back.
    const std::vector<Case> cases = {
        {"envoyesCount", 2.0},  {"erreursCount", 2.5},  {"envoyesCount", "2"},
        {"clientIds", Json::array({"cl1", 3})}, {"clientIds", "cl1"}, {"objet", nullptr},
        {"createdAt", nullptr}, {"updatedAt", nullptr}, {"dateProgrammee", ""},
        {"dateEnvoi", "hier"},  {"canal", 5},           {"statut", true},
        {"groupeId", 3},        {"nom", 1},
    };
    for (const auto& c : cases) {
        Json j = campagneSampleJson();
        j[c.key] = c.value;
        EXPECT_THROW(Campagne::fromJson(j), JsonReadError) << c.key << " = " << c.value.dump();
    }
}

TEST(CampagneTest, WriterOrderNullsAndRoundTrip) {
    Campagne c = Campagne::fromJson(campagneSampleJson());
    Json j = c.toJson();
    // Compares the keys in the order they come out; sorted keys would fail, as "canal" would then
    // precede "id".
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "nom", "objet", "message", "canal", "statut", "groupeId",
                                               "clientIds", "envoyesCount", "erreursCount", "dateEnvoi",
                                               "dateProgrammee", "createdAt", "updatedAt"}));
    EXPECT_TRUE(j["groupeId"].is_null());
    EXPECT_TRUE(j["dateEnvoi"].is_null());
    EXPECT_TRUE(j["dateProgrammee"].is_null());
    EXPECT_EQ(j["clientIds"], Json::array());
    EXPECT_EQ(j["createdAt"], "2024-06-01T08:00:00.000Z");

    j["canal"] = "email";
    j["clientIds"] = Json::array({"cl1", "cl2"});
    j["envoyesCount"] = 2;
    // Carries no zone mark, unlike the creation date, and must come back without one for the round
    // trip to be equal.
    j["dateProgrammee"] = "2024-06-02T10:00:00.000";
    EXPECT_EQ(Campagne::fromJson(j).toJson(), j);
}

TEST(CampagneTest, CopyPutsTheCampaignInTheSentState) {
    Json j = campagneSampleJson();
    j["groupeId"] = "g1";
    j["clientIds"] = Json::array({"cl1"});
    j["dateProgrammee"] = "2024-06-02T10:00:00.000";
    Campagne draft = Campagne::fromJson(j);
    // One local time and one in UTC, so the copy is seen to keep each date in its own kind.
    const DateTime sent = DateTime::local(2024, 6, 2, 10, 5);
    const DateTime stamp = DateTime::utc(2024, 6, 2, 8, 5, 1);
    Campagne done = draft.copyWith({.dateEnvoi = sent, .envoyesCount = 7, .erreursCount = 2, .updatedAt = stamp});
    EXPECT_EQ(done.statut, StatutCampagne::envoyee);
    EXPECT_EQ(done.dateEnvoi, sent);
    EXPECT_EQ(done.envoyesCount, 7);
    EXPECT_EQ(done.erreursCount, 2);
    EXPECT_EQ(done.updatedAt, stamp);
    // The expected document is the draft's own with five keys changed. Comparing it whole also
    // catches a group, client list or planned date lost in the copy.
    Json expected = draft.toJson();
    expected["statut"] = "envoyee";
    expected["envoyesCount"] = 7;
    expected["erreursCount"] = 2;
    expected["dateEnvoi"] = sent.toIso8601String();
    expected["updatedAt"] = stamp.toIso8601String();
    EXPECT_EQ(done.toJson(), expected);
}

TEST(CampagneTest, ChannelLabels) {
    EXPECT_EQ(Campagne{.canal = CanalDiffusion::whatsapp}.canalLabel(), "WhatsApp");
    EXPECT_EQ(Campagne{.canal = CanalDiffusion::email}.canalLabel(), "Email");
    EXPECT_EQ(Campagne{.canal = CanalDiffusion::sms}.canalLabel(), "SMS");
    EXPECT_EQ(Campagne{.canal = CanalDiffusion::notification}.canalLabel(), "Notification");
}

}  // namespace
}  // namespace tavrin::messagerie
