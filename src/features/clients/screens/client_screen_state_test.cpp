/*
 * Checks the logic behind the client directory without opening a widget: statistics, filtering and
 * sorting, field values, view names and the text form of saved searches. Two helpers keep the
 * tests short, one building a client from a few strings and the other turning a filter result into
 * names. Filtering runs on a ClientDirectoryIndex and yields client pointers, so the index stays
 * in scope while the names are read. Expected lists are compared in order, which means every
 * filter case checks the sorting as well.
 */
#include "features/clients/screens/client_screen_state.h"

#include <gtest/gtest.h>

#include "core/currency/app_constants.h"
#include "features/parametres/models/parametres_modules.h"

namespace tavrin::clients {
namespace {

// An absent group (nullopt) and the id of a group that no longer exists are different cases, and
// tests below depend on telling them apart.
Client cssClient(std::string id, std::string nom, std::string code = "", std::optional<std::string> groupe = std::nullopt) {
    return Client{.id = std::move(id), .code = std::move(code), .nom = std::move(nom), .groupeId = std::move(groupe)};
}

// Keeps the order of the list, and dereferences each pointer without a null check.
std::vector<std::string> cssNames(const std::vector<const Client*>& list) {
    std::vector<std::string> out;
    for (const Client* c : list) out.push_back(c->nom);
    return out;
}

TEST(ClientDirectoryStats, CountsTotalsLoyaltyAndGroups) {
    // at() throws on a missing key, so these lines also require the counters to exist when there
    // are no clients.
    const auto none = computeClientStats({}, {});
    EXPECT_EQ(none.at("total"), 0);
    EXPECT_EQ(none.at("actifs"), 0);
    EXPECT_EQ(none.at("abonnes"), 0);

    Client fidele = cssClient("c1", "A", "", "g1");
    fidele.numeroCarteFidelite = "";  // an empty card number still counts
    Client points = cssClient("c2", "B");
    points.pointsFidelite = 3;
    points.actif = false;
    Client orphan = cssClient("c3", "C", "", "gone");  // its group was deleted
    // Of four clients, one is inactive, so actifs is 3. fideles is 2: one has a card number,
    // though empty, and one has 3 points. Only B and D lack a group id; C still names "gone", so
    // it counts neither as sans_groupe nor under any group key.
    const auto s = computeClientStats({fidele, points, orphan, cssClient("c4", "D")}, {Groupe{.id = "g1", .nom = "VIP"}});
    EXPECT_EQ(s.at("total"), 4);
    EXPECT_EQ(s.at("actifs"), 3);
    EXPECT_EQ(s.at("fideles"), 2);
    EXPECT_EQ(s.at("sans_groupe"), 2);
    EXPECT_EQ(s.at("groupe_g1"), 1);
    EXPECT_FALSE(s.contains("groupe_gone"));
}

TEST(ClientDirectoryFilter, NarrowsByGroupSearchAndActivity) {
    // Zed can match "ab" only through the code CLI_AB01, in upper case, which shows that case is
    // ignored on the client's side too.
    Client byCode = cssClient("c1", "Zed", "CLI_AB01", "g1");
    Client byName = cssClient("c2", "Abel", "X2", "g2");
    Client byMailLabel = cssClient("c3", "Marc", "X3");
    // "ab" occurs in the label "Labo" and not in the address, so a hit on Marc proves that labels
    // are searched.
    byMailLabel.champsPersonnalises.set("emails", MapChamps{{"Labo", "m@x.fr"}});
    Client secondPhone = cssClient("c4", "Nina", "X4", "g3");
    secondPhone.champsPersonnalises.set("telephones", MapChamps{{"Fixe", "0102"}, {"Mobile", "ab77"}});
    Client firstPhone = cssClient("c5", "Omar", "X5");
    // The blank inside this number is what lets a search for a single space find Omar.
    firstPhone.champsPersonnalises.set("telephones", MapChamps{{"Mobile", "+22 99"}});
    firstPhone.actif = false;
    const ClientDirectoryIndex index({byCode, byName, byMailLabel, secondPhone, firstPhone});

    struct Case {
        const char* name;
        ClientFilterState filters;
        std::vector<std::string> expected;
    };
    // Expected names are in sorted order, not in the order the index received them. Groups combine
    // as "either of them": g1 and g2 together give Abel and Zed.
    const std::vector<Case> cases = {
        {"nothing", {}, {"Abel", "Marc", "Nina", "Omar", "Zed"}},
        {"ab on code, name and e-mail label", {.searchQuery = "ab"}, {"Abel", "Marc", "Zed"}},
        {"upper-case text", {.searchQuery = "AB"}, {"Abel", "Marc", "Zed"}},
        {"the first phone only", {.searchQuery = "0102"}, {"Nina"}},
        {"a phone beyond the first", {.searchQuery = "ab77"}, {}},
        {"a lone blank: the e-mail entry as text holds one", {.searchQuery = " "}, {"Marc", "Omar"}},
        {"two ticked groups", {.selectedGroupes = {"g1", "g2"}}, {"Abel", "Zed"}},
        {"ticked groups win over the single choice",
         {.selectedGroupe = std::string(kSansGroupe), .selectedGroupes = {"g3"}},
         {"Nina"}},
        {"without group", {.selectedGroupe = std::string(kSansGroupe)}, {"Marc", "Omar"}},
        {"one group", {.selectedGroupe = std::string("g2")}, {"Abel"}},
        {"a deleted group keeps filtering", {.selectedGroupes = {"gone"}}, {}},
        {"active only", {.filterActif = true}, {"Abel", "Marc", "Nina", "Zed"}},
        {"subscribers narrow nothing", {.filterAbonne = true}, {"Abel", "Marc", "Nina", "Omar", "Zed"}},
    };
    for (const auto& c : cases) EXPECT_EQ(cssNames(filterClients(index, c.filters)), c.expected) << c.name;
}

TEST(ClientDirectoryFilter, SortsByCharacterCodesOfTheLowerCasedName) {
    const ClientDirectoryIndex index({cssClient("1", "émile"), cssClient("2", "Zoé"), cssClient("3", "alain")});
    // Lower-casing comes first, or "Zoé" would precede "alain" because capitals have smaller
    // codes. "é" has a code above "z", so "émile" ends up last.
    EXPECT_EQ(cssNames(filterClients(index, {})), (std::vector<std::string>{"alain", "Zoé", "émile"}));
    // Accents are not folded: "e" does not find "é".
    EXPECT_EQ(cssNames(filterClients(index, {.searchQuery = "emile"})), std::vector<std::string>{});
}

TEST(ClientDirectoryFilter, TogglingAGroupDropsTheSingleChoice) {
    ClientFilterState f{.searchQuery = "x", .filterActif = true, .selectedGroupe = std::string(kSansGroupe)};
    // Ticking a group resets the single choice, here "without group"; ticking the same group again
    // removes it instead of adding a duplicate.
    f.toggleGroupe("g1");
    EXPECT_FALSE(f.selectedGroupe);
    EXPECT_EQ(f.selectedGroupes, std::vector<std::string>{"g1"});
    f.toggleGroupe("g1");
    EXPECT_TRUE(f.selectedGroupes.empty());
    f.clearFilters();
    EXPECT_EQ(f.searchQuery, "x");
    EXPECT_FALSE(f.filterActif);
    // clearFilters() keeps the search text, and that text alone makes the state non-empty.
    EXPECT_FALSE(f.isEmpty());
    EXPECT_TRUE(ClientFilterState{}.isEmpty());
}

TEST(ClientDirectoryFields, ValuesByKeyAndType) {
    // The amount expected below is formatted through the shared AppConstants, so it starts from
    // the defaults whatever ran before.
    AppConstants::resetToDefaults();
    const std::vector<ChampPersonnalise> champs = {
        ChampPersonnalise{.id = "1", .label = "Mobile", .type = TypeChamp::telephone},
        ChampPersonnalise{.id = "2", .label = "Ville", .type = TypeChamp::texte},
        ChampPersonnalise{.id = "3", .label = "Pro", .type = TypeChamp::email},
        ChampPersonnalise{.id = "4", .label = "Tags", .type = TypeChamp::liste},
    };
    Client c = cssClient("c1", "Awa", "", "gone");
    c.totalAchats = 12500;
    c.champsPersonnalises.set("Mobile", "top-level, not shown");
    // A telephone field is looked up by label inside the "telephones" map. The top-level value
    // with the same label must lose, hence "0700".
    c.champsPersonnalises.set("telephones", MapChamps{{"Mobile", "0700"}});
    c.champsPersonnalises.set("Ville", "Lomé");
    // An e-mail field expects a map here; plain text gives an empty value rather than an error.
    c.champsPersonnalises.set("emails", "not a map");
    c.champsPersonnalises.set("Tags", ValeurChamp::Liste{"a", "b"});
    const std::vector<Groupe> groupes{Groupe{.id = "g1", .nom = "VIP"}};
    EXPECT_EQ(fieldValue(c, "Mobile", groupes, champs), "0700");
    EXPECT_EQ(fieldValue(c, "Ville", groupes, champs), "Lomé");
    EXPECT_EQ(fieldValue(c, "Pro", groupes, champs), "");
    EXPECT_EQ(fieldValue(c, "Tags", groupes, champs), "[a, b]");
    // The client's group "gone" is not in the list, so the result is the same dash as for a client
    // without a group.
    EXPECT_EQ(fieldValue(c, kChampGrille, groupes, champs), "-");
    EXPECT_EQ(fieldValue(cssClient("c2", "B", "", "g1"), kChampGrille, groupes, champs), "VIP");
    EXPECT_EQ(fieldValue(cssClient("c3", "C"), kChampGrille, groupes, champs), "-");
    EXPECT_EQ(fieldValue(c, kChampAchats, groupes, champs), AppConstants::formatCurrency(12500));
    // A field removed from the settings but still chosen.
    EXPECT_EQ(fieldValue(c, "Ancien", groupes, champs), "");
    const auto fields = selectableFields(champs);
    // Two built-in fields come first, then the four custom ones: 2 + 4 = 6, with "Mobile" at index
    // 2.
    ASSERT_EQ(fields.size(), 6u);
    EXPECT_EQ(fields[0].displayLabel, "Grille tarifaire");
    EXPECT_EQ(fields[2].label, "Mobile");
    EXPECT_EQ(fieldTitle(fields, kChampAchats), "Achats");
    EXPECT_EQ(fieldTitle(fields, "Ancien"), "Ancien");
}

TEST(ClientDirectoryFields, DefinitionsFromTheModuleSettings) {
    EXPECT_FALSE(champsFromModules(nullptr));
    parametres::ParametresModules modules;
    // Settings that exist but hold no clients module also give no value, as opposed to an empty
    // list.
    EXPECT_FALSE(champsFromModules(&modules));
    Json list = Json::array();
    list.push_back(ChampPersonnalise{.id = "b", .label = "B", .ordre = 2}.toJson());
    list.push_back("a text, not a definition");
    list.push_back(ChampPersonnalise{.id = "a", .label = "A", .ordre = 1}.toJson());
    // With ordre 0 this one would come first if inactive definitions were kept.
    list.push_back(ChampPersonnalise{.id = "off", .label = "Off", .ordre = 0, .actif = false}.toJson());
    list.push_back(Json{{"type", 42}});
    modules.modules.push_back({.id = "clients", .parametresSpecifiques = Json{{"champsPersonnalises", list}}});
    const auto champs = champsFromModules(&modules);
    // Five entries go in and two come out: the text, the inactive one and the one with a numeric
    // type are dropped, and the rest are sorted by ordre.
    ASSERT_TRUE(champs);
    ASSERT_EQ(champs->size(), 2u);
    EXPECT_EQ((*champs)[0].label, "A");
    EXPECT_EQ((*champs)[1].label, "B");
}

TEST(ClientDirectoryViews, StoredNames) {
    for (auto [stored, mode] : std::vector<std::pair<const char*, ViewMode>>{
             {"liste", ViewMode::list}, {"grille", ViewMode::grid}, {"kanban", ViewMode::kanban},
             {"tables", ViewMode::list}, {"", ViewMode::list}, {"autre", ViewMode::list}})
        EXPECT_EQ(viewModeFromStored(stored), mode) << stored;
    EXPECT_EQ(viewModeStored(ViewMode::tables), "tables");
    EXPECT_EQ(viewModeStored(ViewMode::grid), "grille");
}

TEST(ClientSavedSearches, RoundTripAndUnreadableTexts) {
    const ClientSavedSearch s{.name = "  ",
                              .filters = {.searchQuery = "ab", .filterActif = true, .selectedGroupe = std::string("g9"),
                                          .selectedGroupes = {"g1", "g2"}}};
    // A name made of blanks must survive untrimmed.
    const auto back = clientSavedSearchFromText(clientSavedSearchToText(s));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->name, "  ");
    EXPECT_EQ(back->filters, s.filters);
    // Each text fails at another point: nothing to parse, an array instead of an object, a numeric
    // name, a non-text group id, and invalid JSON. All must give no value without throwing.
    for (const char* bad : {"", "[1]", "{\"name\": 3}", "{\"name\": \"x\", \"selectedGroupes\": [1]}", "not json"})
        EXPECT_FALSE(clientSavedSearchFromText(bad)) << bad;
    // The key ends with the user id, which keeps one user's searches apart from another's.
    EXPECT_EQ(clientSavedSearchesKey(std::string("u1")), "clients_saved_searches_u1");
}

}  // namespace
}  // namespace tavrin::clients
