/*
 * Checks the pipeline screen's figures, texts and filtering on small hand-made lists, with no
 * database or widget. Leads come from one sample builder, and filter results are compared as
 * ordered lists of ids, so one comparison covers both which leads were kept and how they were
 * sorted.
 */
#include "features/crm/leads/screens/lead_presentation.h"

#include <gtest/gtest.h>

namespace tavrin::crm::lead_presentation_testing {
namespace {

// The day sets the creation date in January 2026, which is what the default sort compares; tests
// that ignore order leave it at 1.
Lead leadPresSample(std::string id, LeadStatus s, double montant, LeadPriority p = LeadPriority::moyenne, int jour = 1) {
    return Lead{.id = std::move(id), .titre = "Lead", .montantEstime = montant, .status = s, .priorite = p,
                .dateCreation = DateTime::local(2026, 1, jour, 9, 0)};
}

std::vector<std::string> leadPresIds(const std::vector<Lead>& v) {
    std::vector<std::string> out;
    for (const auto& l : v) out.push_back(l.id);
    return out;
}

TEST(LeadPresentation, StatisticsAndAmounts) {
    const auto none = calculateLeadStats({});
    EXPECT_EQ(none.total, 0);
    EXPECT_EQ(none.tauxConversion, 0);
    EXPECT_EQ(leadStatsValeurText(none.valeurTotale), "0K");
    // One won out of three gives 100 / 3 = 33. The invoiced lead counts as in progress, and the
    // amounts add up to 2500, which is 2.5 thousand.
    const auto un = calculateLeadStats({leadPresSample("a", LeadStatus::gagne, 1500), leadPresSample("b", LeadStatus::perdu, 1000),
                                        leadPresSample("c", LeadStatus::factureEmise, 0)});
    EXPECT_EQ(un.tauxConversion, 33);
    EXPECT_EQ(un.enCours, 1);
    EXPECT_EQ(leadStatsValeurText(un.valeurTotale), "3K") << "2 500 rounds half up";
    // A postponed lead still weighs in the total, hence 200 / 3, yet is not in progress.
    const auto deux = calculateLeadStats({leadPresSample("a", LeadStatus::gagne, 0), leadPresSample("b", LeadStatus::gagne, 0),
                                          leadPresSample("c", LeadStatus::reporte, 0)});
    EXPECT_EQ(deux.tauxConversion, 66) << "truncated, not rounded";
    EXPECT_EQ(deux.enCours, 0);
    EXPECT_EQ(leadStatsValeurText(1500), "2K");
    EXPECT_EQ(leadAmountText(1500), "2K €");
    EXPECT_EQ(leadAmountText(499), "0K €");
    EXPECT_EQ(leadAmountText(-1500), "-2K €") << "halves away from zero";
    EXPECT_EQ(leadStatsValeurText(-1500), "-1K") << "halves up";
    EXPECT_TRUE(leadBadgeHighlighted(70));
    EXPECT_FALSE(leadBadgeHighlighted(69));
    EXPECT_EQ(leadActivitiesText(1), "1 activité");
    EXPECT_EQ(leadActivitiesText(2), "2 activités");
}

// The three leads differ in amount, priority and day, so no sort case depends on how ties fall.
TEST(LeadPresentation, SearchFiltersChipAndSorts) {
    Lead a = leadPresSample("a", LeadStatus::nouveau, 10, LeadPriority::basse, 1);
    a.titre = "Dépôt";
    a.prospectNom = "Élodie Mbarga";
    Lead b = leadPresSample("b", LeadStatus::negociation, 30, LeadPriority::urgente, 2);
    b.titre = "Boutique";
    b.description = "Caisses";
    Lead c = leadPresSample("c", LeadStatus::negociation, 20, LeadPriority::haute, 3);
    c.titre = "Entrepôt mbarga";
    const std::vector<Lead> all{a, b, c};
    struct Cas {
        LeadFilter filter;
        std::vector<std::string> ids;
    };
    // The upper-case accented search checks that case folding goes beyond ASCII. The search with
    // an inner space must match as one piece: the prospect name has that "e" before the space,
    // while the third lead's title has a "t" there. Where two leads match, the later day comes
    // first.
    for (const auto& [f, ids] : std::vector<Cas>{
             {{}, {"c", "b", "a"}},
             {{.search = "ÉLODIE"}, {"a"}},
             {{.search = "caisses"}, {"b"}},
             {{.search = "MBARGA"}, {"c", "a"}},
             {{.search = "e mbarga"}, {"a"}},
             {{.status = LeadStatus::negociation}, {"c", "b"}},
             {{.status = LeadStatus::negociation, .priorite = LeadPriority::haute}, {"c"}},
             {{.sort = LeadSortKey::montant}, {"b", "c", "a"}},
             {{.sort = LeadSortKey::priorite}, {"b", "c", "a"}},
         })
        EXPECT_EQ(leadPresIds(filterLeads(all, f)), ids) << f.search;
    EXPECT_FALSE(leadFilterChipText({}));
    EXPECT_EQ(leadFilterChipText({.priorite = LeadPriority::haute}), std::string(leadPriorityLabel(LeadPriority::haute)));
    // With both filters set, the status label wins.
    EXPECT_EQ(leadFilterChipText({.status = LeadStatus::gagne, .priorite = LeadPriority::haute}),
              std::string(leadStatusLabel(LeadStatus::gagne)));
}

}  // namespace
}  // namespace tavrin::crm::lead_presentation_testing
