// The texts the screens show as their own (titles, subtitles, tile and column
// names) stand as they are written, English or unaccented words included: a
// rewording of the French elsewhere must not replace them. Each text is
// looked for, whole and quoted, in the source of the screen that builds it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tavrin::testing {
namespace {

namespace fs = std::filesystem;

// Two steps up from this file: the first drops the file name and leaves src/features, the second
// leaves src. The test therefore needs the source tree to be present at the path it was compiled
// from.
fs::path sourceRoot() { return fs::path(__FILE__).parent_path().parent_path(); }

// A file that can't be opened gives an empty string rather than an error, which the test turns
// into a failure. Binary mode keeps the bytes as stored, so accented texts are compared byte for
// byte.
std::string sourceOf(const std::string& relative) {
    std::ifstream in(sourceRoot() / relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct QuotedText {
    const char* screen;  // the file that builds it, under src/
    const char* text;
};

// Each text must stand in its screen as one literal, with the same case: "Valeur Pipeline" and
// "Valeur pipeline" are two separate entries for the same file. A text that the screen splits over
// two adjacent literals would be reported as missing.
const QuotedText kQuotedTexts[] = {
    {"features/crm/leads/screens/lead_screen.cpp", "Pipeline commercial"},
    {"features/crm/dashboard/screens/dashboard_screen.cpp", "Leads & Ventes"},
    {"features/crm/dashboard/screens/dashboard_screen.cpp", "Total Leads"},
    {"features/crm/dashboard/screens/dashboard_screen.cpp", "Leads convertis"},
    {"features/crm/dashboard/screens/dashboard_screen.cpp", "CA Gagné"},
    {"features/parametres/widgets/interface_section.cpp", "KPIs + accès rapide en vedette"},
    {"features/analytiques/screens/parts/analytiques_export_mixin.cpp", "Résumé & KPIs globaux"},
    {"features/analytiques/screens/parts/analytiques_export_mixin.cpp", "Valeur Pipeline"},
    {"features/analytiques/screens/parts/analytiques_export_mixin.cpp", "Pipeline"},
    {"features/analytiques/screens/parts/analytiques_export_mixin.cpp", "Répartition Leads par Statut"},
    {"features/analytiques/screens/parts/analytiques_tabs_crm_mixin.cpp", "Valeur Pipeline"},
    {"features/analytiques/screens/parts/analytiques_tabs_crm_mixin.cpp", "Valeur pipeline"},
    {"features/analytiques/screens/parts/analytiques_tabs_crm_mixin.cpp", "Prospects par Agent"},
    {"features/analytiques/screens/parts/analytiques_tabs_crm_mixin.cpp", "Leads assignés"},
    {"features/analytiques/screens/parts/analytiques_tabs_crm_mixin.cpp", "Statuts Leads"},
    {"features/analytiques/screens/parts/analytiques_tabs_crm_mixin.cpp", "Répartition pipeline"},
    {"features/analytiques/screens/parts/analytiques_tabs_crm_mixin.cpp", "Statuts Leads — pipeline"},
    {"features/analytiques/screens/parts/analytiques_tabs_crm_mixin.cpp", "Nb Leads"},
    {"features/analytiques/screens/parts/analytiques_tabs_crm_mixin.cpp", " prospects · Pipeline CRM"},
    {"features/analytiques/screens/parts/analytiques_tabs_crm_mixin.cpp", "Agents CRM"},
    {"features/analytiques/screens/parts/analytiques_tabs_crm_mixin.cpp", "Tapez un agent pour voir son pipeline"},
    {"features/analytiques/screens/parts/analytiques_tabs_crm_mixin.cpp", "Pipeline prospects"},
    {"features/analytiques/screens/parts/analytiques_tabs_crm_mixin.cpp", "Répartition par statut"},
    {"features/analytiques/screens/parts/analytiques_tabs_ventes_mixin.cpp", "MRR Estimé"},
    {"features/analytiques/screens/parts/analytiques_tabs_ventes_mixin.cpp", "Chiffre d'Affaires"},
    {"features/analytiques/screens/parts/analytiques_tabs_ventes_mixin.cpp", "Marge Brute"},
    {"features/analytiques/screens/parts/analytiques_export_mixin.cpp", "MRR Estimé"},
    {"features/analytiques/screens/parts/analytiques_tabs_clients_mixin.cpp", "CLV Estimé"},
    {"features/analytiques/screens/parts/analytiques_tabs_clients_mixin.cpp", "Funnel Conversion"},
    {"features/analytiques/screens/parts/analytiques_tabs_clients_mixin.cpp", "Funnel Conversion Devis"},
    {"features/analytiques/screens/parts/analytiques_widgets.cpp", "Analytiques & KPIs"},
    {"features/clients/screens/client_detail_info_tab.cpp", "Tavrin Timeline"},
    {"features/catalogue/screens/article_detail_cards.cpp", "Tavrin Timeline"},
};

TEST(ScreenQuotedTexts, EachScreenShowsItsOwnTextsAsWritten) {
    // Gathered over the whole table, so a single run lists each absent text instead of stopping at
    // the first.
    std::vector<std::string> missing;
    for (const auto& q : kQuotedTexts) {
        const std::string source = sourceOf(q.screen);
        // Stops the test at a file that is moved, renamed or empty, so that it is reported by its
        // path and not as a reworded text.
        ASSERT_FALSE(source.empty()) << q.screen;
        // The surrounding quotes make the match whole: "Pipeline" is not found inside "Valeur
        // Pipeline", because a space and not a quote comes before the word there.
        if (source.find('"' + std::string(q.text) + '"') == std::string::npos)
            missing.push_back(std::string(q.screen) + ": \"" + q.text + "\"");
    }
    // The lambda runs only when the expectation fails, and joins the entries one per line.
    EXPECT_TRUE(missing.empty()) << [&] {
        std::string all;
        for (const auto& m : missing) all += m + "\n";
        return all;
    }();
}

}  // namespace
}  // namespace tavrin::testing
