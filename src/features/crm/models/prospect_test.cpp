/*
 * Pins the lenient reading of Prospect, the limits of that leniency and the written form. Small
 * inline documents carry just the key under test, since no key is required. The default dates are
 * checked against a ManualClock set as the shared Clock for a single read.
 */
#include "features/crm/models/prospect.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace tavrin::crm {
namespace {

TEST(ProspectTest, DocumentWithOnlyANameReadsDefaultsAtTheLocalNow) {
    Clock::setInstance(std::make_shared<ManualClock>(DateTime::utc(2024, 6, 1, 12)));
    Prospect p = Prospect::fromJson(Json{{"nom", "Durand"}});
    // The clock is needed during fromJson alone; the dates are already stored in p.
    Clock::setInstance(nullptr);
    EXPECT_EQ(p.nom, "Durand");
    for (const std::string* s : {&p.id, &p.prenom, &p.entreprise, &p.email, &p.telephone, &p.source})
        EXPECT_EQ(*s, "");
    EXPECT_EQ(p.statut, ProspectStatut::froid);
    EXPECT_EQ(p.valeurEstimee, 0.0);
    EXPECT_EQ(p.noteQualification, 0);
    EXPECT_FALSE(p.adresse || p.ville || p.pays || p.secteurActivite || p.notes);
    for (const DateTime* d : {&p.dateCreation, &p.derniereActivite}) {
        // The clock was given a UTC time, yet the defaults must be held as local time while naming
        // the same instant.
        EXPECT_FALSE(d->isUtc());
        EXPECT_TRUE(d->isAtSameMomentAs(DateTime::utc(2024, 6, 1, 12)));
    }
}

TEST(ProspectTest, StatusIsAnyValueLowerCasedUntrimmed) {
    struct Case {
        Json value;
        ProspectStatut expected;
    };
    // Case and accents are forgiven, spaces are not: " chaud" falls to cold. Null, numbers,
    // booleans and arrays must give cold without throwing.
    const std::vector<Case> cases = {
        {"chaud", ProspectStatut::chaud},     {"Chaud", ProspectStatut::chaud},
        {"Tiède", ProspectStatut::tiede},     {"TIÈDE", ProspectStatut::tiede},
        {"tiede", ProspectStatut::tiede},     {"Qualifié", ProspectStatut::qualifie},
        {"QUALIFIE", ProspectStatut::qualifie}, {"froid", ProspectStatut::froid},
        {" chaud", ProspectStatut::froid},    {"chaud ", ProspectStatut::froid},
        {1, ProspectStatut::froid},           {true, ProspectStatut::froid},
        {nullptr, ProspectStatut::froid},     {Json::array({"chaud"}), ProspectStatut::froid},
        {"", ProspectStatut::froid},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Prospect::fromJson(Json{{"statut", c.value}}).statut, c.expected) << c.value.dump();
    }
    // Writing normalises: the accented spelling goes in, the plain value name comes out.
    EXPECT_EQ(Prospect::fromJson(Json{{"statut", "Qualifié"}}).toJson()["statut"], "qualifie");
}

TEST(ProspectTest, WrongKindsFail) {
    // The leniency covers missing keys, not wrong kinds. 80.0 is refused for the integer note, and
    // an empty date fails instead of reading as now.
    for (const char* text : {R"({"nom": 3})", R"({"id": true})", R"({"valeurEstimee": "12"})",
                             R"({"noteQualification": 80.0})", R"({"noteQualification": "80"})",
                             R"({"dateCreation": ""})", R"({"derniereActivite": "hier"})", R"({"notes": 1})"}) {
        EXPECT_THROW(Prospect::fromJson(Json::parse(text)), JsonReadError) << text;
    }
    EXPECT_THROW(Prospect::fromJson(Json::array()), JsonReadError);
}

TEST(ProspectTest, WriterKeepsOrderAndRoundTrips) {
    Prospect p{.id = "p1", .nom = "Durand", .prenom = "Élise", .entreprise = "Durand SARL", .email = "e@d.fr",
               .telephone = "0600", .statut = ProspectStatut::tiede, .source = "Salon",
               .dateCreation = DateTime::utc(2024, 1, 2, 3, 4, 5), .derniereActivite = DateTime::local(2024, 2, 1, 9),
               .valeurEstimee = 12000, .noteQualification = 80, .ville = "Lyon"};
    Json j = p.toJson();
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "nom", "prenom", "entreprise", "email", "telephone", "statut",
                                               "source", "dateCreation", "derniereActivite", "valeurEstimee",
                                               "noteQualification", "adresse", "ville", "pays", "secteurActivite",
                                               "notes"}));
    // The Z suffix appears for the date held in UTC and is absent for the local one, so the round
    // trip keeps both kinds apart.
    EXPECT_EQ(j["dateCreation"], "2024-01-02T03:04:05.000Z");
    EXPECT_EQ(j["derniereActivite"], "2024-02-01T09:00:00.000");
    // 12000 must stay a floating-point number in the JSON although it is whole; below, an integer
    // is accepted on reading.
    EXPECT_TRUE(j["valeurEstimee"].is_number_float());
    EXPECT_TRUE(j["adresse"].is_null());
    Prospect back = Prospect::fromJson(j);
    EXPECT_EQ(back.toJson(), j);
    EXPECT_EQ(back.dateCreation, p.dateCreation);

    EXPECT_EQ(Prospect::fromJson(Json{{"valeurEstimee", 12000}}).valeurEstimee, 12000.0);
    EXPECT_EQ(p.fullName(), "Élise Durand");
    // The space is kept even when prenom is empty.
    EXPECT_EQ(Prospect{.nom = "Durand"}.fullName(), " Durand");
    EXPECT_EQ(enumToString(ProspectStatut::qualifie), "ProspectStatut.qualifie");
}

}  // namespace
}  // namespace tavrin::crm
