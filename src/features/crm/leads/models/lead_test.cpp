/*
 * Checks how a Lead is read from JSON, written back and copied. The tests start from
 * leadTestJson(), a valid document that leaves out updatedAt and terminee, so defaults show up.
 * One test covers defaults and output, a table varies single keys to find what the reader refuses,
 * and the last covers partial copies.
 */
#include "features/crm/leads/models/lead.h"

#include <gtest/gtest.h>

namespace tavrin::crm {
namespace {

Json leadTestJson() {
    return Json::parse(R"({
      "id": "lead-1", "titre": "Équipement", "montantEstime": 1500, "status": "negociation",
      "priorite": "haute", "source": "salon", "dateCreation": "2024-04-02T09:00:00.000Z", "probabilite": 50,
      "tags": ["b2b"],
      "activites": [{"id": "a1", "type": "appel", "titre": "Relance", "date": "2024-04-03T10:00:00", "description": null}],
      "history": [{"id": "h1", "action": "status_changed", "description": "x", "date": "2024-04-04T10:00:00",
                   "metadata": {"oldStatus": "qualifie", "newStatus": "negociation"}}]
    })");
}

TEST(LeadTest, ReaderDefaultsAndWriterForms) {
    auto l = Lead::fromJson(leadTestJson());
    EXPECT_EQ(l.montantEstime, 1500.0);
    EXPECT_EQ(l.updatedAt, l.dateCreation) << "a missing updatedAt takes dateCreation";
    ASSERT_EQ(l.activites.size(), 1u);
    EXPECT_FALSE(l.activites[0].terminee);
    EXPECT_FALSE(l.activites[0].description);
    EXPECT_EQ(l.history[0].metadata->at("newStatus"), "negociation");
    auto out = l.toJson();
    EXPECT_TRUE(out["montantEstime"].is_number_float());
    EXPECT_TRUE(out["dateCloture"].is_null());
    EXPECT_TRUE(out["activites"][0]["description"].is_null());
    // Reading the written form and writing it again must give the same text, so nothing is lost or
    // reshaped after the first pass.
    EXPECT_EQ(json::dumpCompact(Lead::fromJson(out).toJson()), json::dumpCompact(out));
    EXPECT_TRUE(leadStatusPeutAccepterDevis(LeadStatus::negociation));
    for (auto s : {LeadStatus::qualifie, LeadStatus::factureEmise, LeadStatus::gagne})
        EXPECT_FALSE(leadStatusPeutAccepterDevis(s));
    EXPECT_EQ(enumToString(LeadStatus::negociation), "LeadStatus.negociation");
}

TEST(LeadTest, StrictReadingTable) {
    struct Case {
        const char* key;
        Json value;
        bool fails;
    };
    // Each row replaces one top-level key. Names are case-sensitive, 50.0 is refused where 50
    // passes, and null fails for titre but falls back to dateCreation for updatedAt.
    std::vector<Case> cases = {
        {"status", "Gagne", true},           {"status", "gagne", false},
        {"priorite", "Haute", true},         {"source", "Web", true},
        {"probabilite", 50.0, true},         {"probabilite", 50, false},
        {"montantEstime", "1500", true},     {"dateCreation", "", true},
        {"tags", Json::array({1}), true},    {"titre", nullptr, true},
        {"updatedAt", nullptr, false},
    };
    for (const auto& c : cases) {
        // A fresh document per row keeps one replacement from leaking into the next.
        Json j = leadTestJson();
        j[c.key] = c.value;
        if (c.fails) EXPECT_THROW(Lead::fromJson(j), JsonReadError) << c.key << " " << c.value;
        else EXPECT_NO_THROW(Lead::fromJson(j)) << c.key << " " << c.value;
    }
    Json badActivity = leadTestJson();
    badActivity["activites"][0]["type"] = "Appel";
    try {
        Lead::fromJson(badActivity);
        ADD_FAILURE();
    } catch (const JsonReadError& e) {
        // The error carries the full path with the list index, not just "type".
        EXPECT_EQ(e.key(), "activites[0].type");
    }
}

TEST(LeadTest, CopiesKeepWhatIsNotGiven) {
    auto l = Lead::fromJson(leadTestJson());
    auto withQuote = l.copyWith({.devisId = "dev-1"});
    EXPECT_EQ(withQuote.devisId, "dev-1");
    EXPECT_EQ(withQuote.status, l.status);
    EXPECT_EQ(withQuote.activites.size(), 1u);
    EXPECT_EQ(withQuote.updatedAt, l.updatedAt);
    // An engaged optional holding an empty vector differs from an absent one: the first replaces
    // the list, the second keeps it.
    auto emptied = l.copyWith({.activites = std::vector<LeadActivity>{}});
    EXPECT_TRUE(emptied.activites.empty()) << "an empty list replaces";
    auto done = l.activites[0].copyWith(true);
    EXPECT_TRUE(done.terminee);
    EXPECT_EQ(done.titre, "Relance");
}

}  // namespace
}  // namespace tavrin::crm
