/*
 * Checks how order steps are read from JSON, merged with the built-in steps, copied and written
 * back. Most cases pass a short step list through rdvReadSteps, so they exercise the document
 * reader and its merge together rather than the merge alone. Expected lists are compared by
 * identifier and position, because the merge both fills in absent built-in steps and sorts the
 * result. The remaining cases cover partial copies and the icon lookup.
 */
#include "features/parametres/models/parametres_commandes_rdv.h"

#include <gtest/gtest.h>

namespace tavrin::parametres {
namespace {

std::vector<std::string> rdvStepIds(const std::vector<StepCommande>& l) {
    std::vector<std::string> out;
    for (const auto& s : l) out.push_back(s.id);
    return out;
}

// The text is pasted in unescaped as the value of "stepsCommande", so it must be one complete JSON
// value. The vector is moved out of the temporary document, so the result does not depend on that
// document's lifetime.
std::vector<StepCommande> rdvReadSteps(const char* stepsJson) {
    return ParametresCommandesRDV::fromJson(Json::parse(std::string(R"({"stepsCommande": )") + stepsJson + "}"))
        .stepsCommande;
}

TEST(ParametresCommandesRdvTest, MissingOrEmptyStepsGiveTheBuiltins) {
    const std::vector<std::string> ids = {"brouillon", "confirmee", "enPreparation", "prete", "livree"};
    EXPECT_EQ(rdvStepIds(ParametresCommandesRDV::fromJson(Json::object()).stepsCommande), ids);
    // A stored empty list does not mean "no steps": the merge supplies all five built-in ones.
    EXPECT_EQ(rdvReadSteps("[]"), StepCommande::builtins());
    const auto& b = StepCommande::builtins();
    EXPECT_EQ(b[1].libelle, "Confirmée");
    EXPECT_EQ(b[3].couleur, "#9C27B0");
    EXPECT_TRUE(b[3].peutEncaisser);
    EXPECT_FALSE(b[2].peutEncaisser);
    const auto d = ParametresCommandesRDV::defaut();
    EXPECT_TRUE(d.gestionCommandes && d.agendaRDV && d.notificationsInternes);
    EXPECT_FALSE(d.commandeObligatoireAvantFacture);
}

TEST(ParametresCommandesRdvTest, MergeCases) {
    // A stored built-in moved to the end, renamed and off.
    auto steps = rdvReadSteps(R"([{"id": "prete", "libelle": "Servie", "ordre": 9, "actif": false, "estBuiltin": true}])");
    // Only prete was stored, so the other four come from the built-in list; ordre 9 then sorts
    // prete behind livree.
    EXPECT_EQ(rdvStepIds(steps), (std::vector<std::string>{"brouillon", "confirmee", "enPreparation", "livree", "prete"}));
    EXPECT_EQ(steps.back().libelle, "Servie");
    EXPECT_FALSE(steps.back().actif);

    // A custom step of equal ordre comes after the built-in one (stable sort).
    steps = rdvReadSteps(R"([{"id": "controle", "ordre": 2}])");
    // With ordre 2, controle ties with enPreparation and lands between it and prete. An unstable
    // sort could swap the tied pair.
    EXPECT_EQ(rdvStepIds(steps),
              (std::vector<std::string>{"brouillon", "confirmee", "enPreparation", "controle", "prete", "livree"}));
    EXPECT_EQ(steps[3].libelle, "controle");  // the identifier stands in for a missing name
    EXPECT_EQ(steps[3].couleur, "#9E9E9E");
    EXPECT_EQ(steps[3].icone, "circle");

    // Flagged built-in under an unknown identifier: dropped.
    steps = rdvReadSteps(R"([{"id": "fantome", "estBuiltin": true}])");
    EXPECT_EQ(steps.size(), 5u);

    // A built-in identifier without the flag takes the built-in's place, once,
    // and the later of two duplicates wins.
    steps = rdvReadSteps(R"([{"id": "confirmee", "libelle": "A", "ordre": 1},
                             {"id": "confirmee", "libelle": "B", "ordre": 1}])");
    ASSERT_EQ(steps.size(), 5u);
    // Both records carry ordre 1 and the same identifier, so one slot is filled and "B" replaces
    // "A".
    EXPECT_EQ(steps[1].libelle, "B");
    // The stored record is taken whole, including its missing flag, which reads as false. The
    // identifier decides the place, not the flag.
    EXPECT_FALSE(steps[1].estBuiltin);
    ParametresCommandesRDV doc{.stepsCommande = steps};
    // Merging an already merged list must change nothing, otherwise each save and reload would add
    // or move steps.
    const auto again = ParametresCommandesRDV::fromJson(doc.toJson());
    EXPECT_EQ(again.stepsCommande, steps);
}

TEST(ParametresCommandesRdvTest, StepRoundTripWithZonesAndSubSteps) {
    const auto steps = rdvReadSteps(R"([{"id": "cuisson", "ordre": 5, "zonesImpressionIds": ["z1"],
        "zoneWorkflows": [{"zoneId": "z1", "steps": [{"id": "b", "ordre": 2}, {"id": "a", "ordre": 1}]}]}])");
    // Five built-in steps plus cuisson, whose ordre 5 puts it last, which is why back() finds it
    // below.
    ASSERT_EQ(steps.size(), 6u);
    const auto& s = steps.back();
    ASSERT_EQ(s.zoneWorkflows.size(), 1u);
    // Sub-steps keep their stored order.
    EXPECT_EQ(s.zoneWorkflows[0].steps[0].id, "b");
    // Sub-step "a" gives only an identifier and an ordre, so its colour and active flag come from
    // the member initialisers.
    EXPECT_EQ(s.zoneWorkflows[0].steps[1].couleur, "#9E9E9E");
    EXPECT_TRUE(s.zoneWorkflows[0].steps[1].actif);
    // This reads the step directly, without the merge, so a field lost by the writer shows up
    // here.
    EXPECT_EQ(StepCommande::fromJson(s.toJson()), s);

    // One bad step fails the whole read instead of being skipped. The cases are a missing
    // identifier, a number among the zone identifiers, text in place of a sub-step and text in
    // place of a step.
    EXPECT_THROW(rdvReadSteps(R"([{"libelle": "sans id"}])"), JsonReadError);
    EXPECT_THROW(rdvReadSteps(R"([{"id": "x", "zonesImpressionIds": [1]}])"), JsonReadError);
    EXPECT_THROW(rdvReadSteps(R"([{"id": "x", "zoneWorkflows": [{"steps": ["a"]}]}])"), JsonReadError);
    EXPECT_THROW(rdvReadSteps(R"(["brouillon"])"), JsonReadError);
}

TEST(ParametresCommandesRdvTest, CopiesAndIcons) {
    const auto& b = StepCommande::builtins()[0];
    // Fields left unset in Changes keep the source's value. The designators must follow the
    // declaration order, actif before ordre.
    const auto c = b.copyWith({.actif = false, .ordre = 7});
    EXPECT_FALSE(c.actif);
    EXPECT_EQ(c.ordre, 7);
    EXPECT_EQ(c.libelle, b.libelle);
    EXPECT_TRUE(c.estBuiltin);
    ZoneWorkflowConfig z{.zoneId = "z", .steps = {}};
    // The given list replaces the old one as a whole; zoneId has no entry in Changes, so a copy
    // keeps it.
    EXPECT_EQ(z.copyWith({.steps = std::vector<ZoneStepCommande>{{.id = "s"}}}).steps.size(), 1u);
    EXPECT_EQ(z.copyWith({.steps = std::vector<ZoneStepCommande>{{.id = "s"}}}).zoneId, "z");

    EXPECT_EQ(StepCommande::iconDataFromName("edit_note"), "edit_note");
    // A known name need not map to itself, so the stored name and the icon shown can differ.
    EXPECT_EQ(StepCommande::iconDataFromName("check_circle"), "check_circle_outline");
    EXPECT_EQ(StepCommande::iconDataFromName("circle"), "circle_outlined");
    EXPECT_EQ(StepCommande::iconDataFromName("inconnu"), "circle_outlined");
    EXPECT_EQ(StepCommande::iconDataFromName(""), "circle_outlined");
}

}  // namespace
}  // namespace tavrin::parametres
