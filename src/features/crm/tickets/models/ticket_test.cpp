/*
 * Checks the reader's fallbacks and refusals, the hour counts behind lateness and resolution time,
 * and what a copy keeps. The cases start from a small JSON ticket or from one built in place.
 * Times are passed in explicitly, so no result depends on the machine clock.
 */
#include "features/crm/tickets/models/ticket.h"

#include <gtest/gtest.h>

namespace tavrin::crm {
namespace {

// Leaves out typeId, type, tags, the optional dates and the message's estPublic, and gives the
// message a kind that TypeMessage does not have, so the plain fixture already exercises the
// fallbacks.
Json ticketTestJson() {
    return Json::parse(R"({
      "id": "t1", "numero": "TCK-1", "sujet": "Panne", "description": "", "priorite": "normal", "statut": "nouveau",
      "dateCreation": "2024-01-01T00:00:00.000Z", "dateModification": "2024-01-01T00:00:00.000Z",
      "messages": [{"id": "m1", "date": "2024-01-01T01:00:00", "auteurId": "u", "auteurNom": "U", "contenu": "c",
                    "type": "note"}]
    })");
}

TEST(TicketTest, ReaderFallbacksAndStrictness) {
    auto t = Ticket::fromJson(ticketTestJson());
    EXPECT_EQ(t.typeId, "default_question");
    EXPECT_TRUE(t.messages[0].estPublic) << "a message without estPublic is public";
    EXPECT_EQ(t.messages[0].type, TypeMessage::message) << "an unknown message type reads message";

    Json j = ticketTestJson();
    j["type"] = "incident";
    EXPECT_EQ(Ticket::fromJson(j).typeId, "incident");
    // A null is read like a missing key, so both sources of the type are passed over and the
    // default is reached.
    j["typeId"] = nullptr;
    j["type"] = nullptr;
    EXPECT_EQ(Ticket::fromJson(j).typeId, "default_question");

    // Each entry spoils one key of a fresh ticket: "Urgent" and "Ferme" differ from real names
    // only by the capital, a null description is refused although an empty one is accepted, and 2
    // is not a string.
    for (auto [key, value] : std::vector<std::pair<const char*, Json>>{
             {"priorite", "Urgent"}, {"statut", "Ferme"}, {"description", nullptr}, {"tags", Json::array({2})}}) {
        Json bad = ticketTestJson();
        bad[key] = value;
        EXPECT_THROW(Ticket::fromJson(bad), JsonReadError) << key;
    }
    auto out = t.toJson();
    EXPECT_TRUE(out["dateResolution"].is_null());
    EXPECT_TRUE(out["dateFermeture"].is_null());
    EXPECT_EQ(out["messages"][0]["type"], "message");
}

TEST(TicketTest, LatenessAndResolutionTimes) {
    auto created = DateTime::utc(2024, 1, 1);
    Ticket t{.priorite = PrioriteTicket::normal, .statut = StatutTicket::enAttente, .dateCreation = created};
    auto at = [&](int h, int m) { return created + std::chrono::hours(h) + std::chrono::minutes(m); };
    EXPECT_FALSE(t.estEnRetard(at(48, 59)));
    EXPECT_TRUE(t.estEnRetard(at(49, 0)));
    t.priorite = PrioriteTicket::critique;
    EXPECT_FALSE(t.estEnRetard(at(4, 59)));
    EXPECT_TRUE(t.estEnRetard(at(5, 0)));
    t.priorite = PrioriteTicket::faible;
    EXPECT_FALSE(t.estEnRetard(at(120, 59)));
    EXPECT_TRUE(t.estEnRetard(at(121, 0)));
    for (auto s : {StatutTicket::resolu, StatutTicket::ferme, StatutTicket::annule}) {
        t.statut = s;
        EXPECT_FALSE(t.estEnRetard(at(1000, 0)));
    }
    // Half an hour early truncates to 0, and an hour and a half early to -1, where rounding down
    // would give -1 and -2.
    EXPECT_EQ(t.heuresDepuisCreation(created - std::chrono::minutes(30)), 0);
    EXPECT_EQ(t.heuresDepuisCreation(created - std::chrono::minutes(90)), -1);

    EXPECT_FALSE(t.tempsResolution());
    t.dateResolution = at(0, 59);
    EXPECT_EQ(t.tempsResolution(), 0);
    t.dateResolution = at(1, 30);
    EXPECT_EQ(t.tempsResolution(), 1);
    t.dateResolution = created - std::chrono::minutes(90);
    EXPECT_EQ(t.tempsResolution(), -1);
}

TEST(TicketTest, CopyKeepsFieldsNotGiven) {
    auto t = Ticket::fromJson(ticketTestJson());
    t.agentId = "ag";
    t.agentNom = "Agent";
    // Comparing the serialised forms covers every field that toJson writes in a single check.
    auto same = t.copyWith({});
    EXPECT_EQ(json::dumpCompact(same.toJson()), json::dumpCompact(t.toJson()));
    auto changed = t.copyWith({.statut = StatutTicket::enCours, .tags = std::vector<std::string>{"x"}});
    EXPECT_EQ(changed.statut, StatutTicket::enCours);
    EXPECT_EQ(changed.agentId, "ag");
    EXPECT_EQ(changed.tags, std::vector<std::string>{"x"});
    EXPECT_TRUE(statutTicketEstActif(StatutTicket::enAttente));
    EXPECT_EQ(prioriteTicketNiveau(PrioriteTicket::critique), 5);
    EXPECT_EQ(enumToString(StatutTicket::enCours), "StatutTicket.enCours");
}

}  // namespace
}  // namespace tavrin::crm
