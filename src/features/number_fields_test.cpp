// Every field where a user types an amount, a price, a rate or a quantity is
// the number field kit, and no screen reads a typed number another way. The
// fields and the readings are found in the sources themselves, so that a
// screen added tomorrow is walked too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tavrin::testing {
namespace {

namespace fs = std::filesystem;

fs::path sourceRoot() { return fs::path(__FILE__).parent_path().parent_path(); }

std::vector<std::pair<std::string, std::string>> productionSources() {
    std::vector<std::pair<std::string, std::string>> out;
    for (const char* area : {"core", "features"}) {
        for (const auto& e : fs::recursive_directory_iterator(sourceRoot() / area)) {
            if (!e.is_regular_file() || e.path().extension() != ".cpp") continue;
            const std::string name = e.path().filename().string();
            if (name.ends_with("_test.cpp") || name.ends_with("_bench.cpp")) continue;
            // Typed text is read where fields are: the screens and widgets.
            const std::string where = e.path().generic_string();
            if (where.find("/screens/") == std::string::npos && where.find("/widgets/") == std::string::npos) continue;
            std::ifstream in(e.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            out.emplace_back(fs::relative(e.path(), sourceRoot()).generic_string(), text.str());
        }
    }
    return out;
}

// Where a text becomes a number without the kit, and why that text is not
// typed by a user in a field.
const std::map<std::string, std::string>& readingsThatAreNotTypedNumbers() {
    static const std::map<std::string, std::string> m{
        {"features/analytiques/screens/parts/analytiques_tabs_rh_mixin.cpp", "a count read from the database"},
        {"features/catalogue/screens/catalogue_filter.cpp", "a stored colour"},
        {"features/ventes/widgets/commande_details_modal.cpp", "a stored colour"},
        {"features/catalogue/widgets/catalogue_form_frame.cpp", "a stored colour"},
        {"features/clients/screens/client_detail_info_tab.cpp", "a custom value as stored, shown"},
        {"features/tpe/screens/tpe_settings_dialog.cpp", "a terminal's port and timeout"},
    };
    return m;
}

TEST(NumberFields, NoScreenReadsATypedNumberOutsideTheKit) {
    // A QString or std::string parsed to a number, a comma swapped for a
    // point, a C parse: every way a screen has read a typed number by hand.
    const std::regex road(
        R"(\.to(Double|Float|Int|UInt|LongLong|ULongLong)\(\s*&|replace\(\s*(QLatin1Char\(|QChar\()?','|std::sto[dfil]\b|std::strto|\bstrtod\(|\batof\(|\bsscanf\(|from_chars\(|\bparseDouble\(|\bparseInt\()");
    std::vector<std::string> found;
    std::set<std::string> allowedSeen;
    for (const auto& [path, text] : productionSources()) {
        std::istringstream lines(text);
        std::string line;
        for (int n = 1; std::getline(lines, line); ++n) {
            if (!std::regex_search(line, road)) continue;
            if (readingsThatAreNotTypedNumbers().contains(path)) {
                allowedSeen.insert(path);
                continue;
            }
            found.push_back(path + ":" + std::to_string(n) + ": " + line);
        }
    }
    std::string list;
    for (const auto& f : found) list += "\n  " + f;
    EXPECT_TRUE(found.empty()) << "typed numbers read outside NumberField / readTypedNumber:" << list;
    for (const auto& [path, why] : readingsThatAreNotTypedNumbers())
        EXPECT_TRUE(allowedSeen.contains(path)) << path << " (" << why << ") no longer reads a number: drop it";
}

TEST(NumberFields, EveryAmountOrQuantityFieldIsTheKit) {
    // A plain line edit named for a number: by its variable or its object name.
    const std::regex plainEdit(R"((\w+)\s*=\s*new\s+QLineEdit\b)");
    const std::regex numberWord(
        R"(montant|prix|price|quantit|qty|qte|taux|remise|salaire|solde|fond|cout|budget|duree|poids|tarif|seuil|capacit|pourcent|acompte|verse|amount|cash|valeur|tva|delai|nombre)",
        std::regex::icase);
    std::vector<std::string> found;
    int kitFields = 0;
    for (const auto& [path, text] : productionSources()) {
        std::istringstream lines(text);
        std::vector<std::string> all;
        for (std::string l; std::getline(lines, l);) all.push_back(l);
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (all[i].find("new NumberField") != std::string::npos) ++kitFields;
            std::smatch m;
            if (!std::regex_search(all[i], m, plainEdit)) continue;
            const std::string var = m[1];
            std::string named = var;
            // The object name given on the next lines names the field too.
            for (std::size_t j = i; j < std::min(all.size(), i + 4); ++j)
                if (const auto at = all[j].find(var + "->setObjectName("); at != std::string::npos) named += " " + all[j];
            if (std::regex_search(named, numberWord)) found.push_back(path + ":" + std::to_string(i + 1) + ": " + all[i]);
        }
    }
    std::string list;
    for (const auto& f : found) list += "\n  " + f;
    EXPECT_TRUE(found.empty()) << "amount or quantity fields that are not NumberField:" << list;
    EXPECT_GT(kitFields, 30) << "the walk found the kit's fields";
}

}  // namespace
}  // namespace tavrin::testing
