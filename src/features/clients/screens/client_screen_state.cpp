/*
 * Computes what the client directory shows, apart from any widget. Loaded clients are indexed
 * once, and filterClients then reads that index with the current filter state and returns pointers
 * into the index's own list, so the index must outlive the result. The module settings supply the
 * active custom fields, which become the keys offered to the user and later resolved to text for
 * each client. Search keys and displayed values share valeurTexte, so a change to its format
 * alters both. Saved searches turn the filter state into JSON text and back.
 */
#include "features/clients/screens/client_screen_state.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <sstream>

#include "core/currency/app_constants.h"
#include "features/parametres/models/parametres_modules.h"
#include "platform/text.h"

namespace tavrin::clients {

// These texts are stored, so changing one makes settings already saved fall back to the list. The
// way back is not symmetric: "tables" is written here but read as the list.
std::string viewModeStored(ViewMode m) {
    switch (m) {
    case ViewMode::grid: return "grille";
    case ViewMode::list: return "liste";
    case ViewMode::kanban: return "kanban";
    case ViewMode::tables: return "tables";
    }
    return "liste";
}

ViewMode viewModeFromStored(std::string_view stored) {
    if (stored == "kanban") return ViewMode::kanban;
    if (stored == "grille") return ViewMode::grid;
    return ViewMode::list;
}

// The subscriber switch counts here although it narrows nothing, and the sort fields do not count.
bool ClientFilterState::isEmpty() const {
    return searchQuery.empty() && !filterActif && !filterAbonne && !selectedGroupe && selectedGroupes.empty();
}

// Ticking g1, g2, then g1 again leaves only g2. The single choice is dropped on unticking too;
// otherwise it would take effect again once the last tick is gone, since filterClients ignores it
// while groups are ticked.
void ClientFilterState::toggleGroupe(const std::string& id) {
    const auto it = std::find(selectedGroupes.begin(), selectedGroupes.end(), id);
    if (it == selectedGroupes.end())
        selectedGroupes.push_back(id);
    else
        selectedGroupes.erase(it);
    selectedGroupe.reset();
}

void ClientFilterState::clearFilters() {
    filterActif = false;
    filterAbonne = false;
    selectedGroupe.reset();
    selectedGroupes.clear();
}

namespace {

// Whole numbers keep one decimal: 5 gives "5.0". The finite test and the 1e15 bound keep the cast
// within the range of long long. Other values use the stream's default six significant digits, so
// 1234.5678 gives "1234.57".
void cdsNumber(std::ostringstream& out, double d) {
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 1e15) {
        out << static_cast<long long>(d) << ".0";
        return;
    }
    out << d;
}

// Calls itself for lists and maps, so nesting is written in place: a list of the integer 1 and a
// null gives "[1, null]". Strings are neither quoted nor escaped, so the text is for showing and
// searching and cannot be read back reliably.
void cdsWrite(std::ostringstream& out, const ValeurChamp& v) {
    const auto& var = v.variant();
    if (std::holds_alternative<std::nullptr_t>(var)) {
        out << "null";
    } else if (const bool* b = std::get_if<bool>(&var)) {
        out << (*b ? "true" : "false");
    } else if (const auto* i = std::get_if<std::int64_t>(&var)) {
        out << *i;
    } else if (const double* d = std::get_if<double>(&var)) {
        cdsNumber(out, *d);
    } else if (const auto* s = std::get_if<std::string>(&var)) {
        out << *s;
    } else if (const auto* t = std::get_if<DateTime>(&var)) {
        out << t->toIso8601String();
    } else if (const auto* l = std::get_if<ValeurChamp::Liste>(&var)) {
        out << '[';
        for (std::size_t k = 0; k < l->size(); ++k) {
            if (k) out << ", ";
            cdsWrite(out, (*l)[k]);
        }
        out << ']';
    } else if (const auto* m = std::get_if<MapChamps>(&var)) {
        out << '{';
        bool first = true;
        for (const auto& [key, value] : *m) {
            if (!first) out << ", ";
            first = false;
            out << key << ": ";
            cdsWrite(out, value);
        }
        out << '}';
    }
}

// The first value of the client's phone map, as text; none without one.
std::optional<std::string> cdsFirstPhone(const Client& c) {
    const ValeurChamp* tel = c.champsPersonnalises.find("telephones");
    const MapChamps* m = tel ? tel->asMap() : nullptr;
    // A missing entry, a value that is not a map and an empty map all end here, so begin() below
    // is valid.
    if (!m || m->empty()) return std::nullopt;
    return valeurTexte(m->begin()->second);
}

}  // namespace

std::string valeurTexte(const ValeurChamp& v) {
    // Only a null at the top becomes blank; one inside a list or map is still written as "null".
    if (v.isNull()) return "";
    std::ostringstream out;
    cdsWrite(out, v);
    return out.str();
}

ClientDirectoryIndex::ClientDirectoryIndex(std::vector<Client> clients) : clients_(std::move(clients)) {
    const std::size_t n = clients_.size();
    keys_.reserve(n);
    std::vector<std::string> noms;
    noms.reserve(n);
    for (const Client& c : clients_) {
        std::string nom = text::toLower(c.nom);
        std::string k = nom;
        // The separators are written even when a part is missing, so each part keeps its place and
        // a typed query cannot match across two of them.
        k += '\x1f';
        if (auto tel = cdsFirstPhone(c)) k += text::toLower(*tel);
        k += '\x1f';
        if (const ValeurChamp* e = c.champsPersonnalises.find("emails")) k += text::toLower(valeurTexte(*e));
        k += '\x1f';
        k += text::toLower(c.code);
        keys_.push_back(std::move(k));
        noms.push_back(std::move(nom));
    }
    // Sorts positions, not clients, so clients_ and keys_ stay aligned under the same index. Names
    // "Zoe" and "awa" give the order 1, 0. Equal names keep their loaded order.
    byNom_.resize(n);
    std::iota(byNom_.begin(), byNom_.end(), 0u);
    // Character codes: accented letters come after z.
    std::stable_sort(byNom_.begin(), byNom_.end(), [&](std::uint32_t a, std::uint32_t b) { return noms[a] < noms[b]; });
}

std::vector<const Client*> filterClients(const ClientDirectoryIndex& index, const ClientFilterState& f) {
    const std::string query = text::toLower(f.searchQuery);
    const auto& all = index.clients();
    std::vector<const Client*> out;
    out.reserve(all.size());
    // Walking the positions in name order makes the result sorted without another sort.
    for (std::uint32_t i : index.byNom()) {
        const Client& c = all[i];
        // Once a group is ticked, a client without a group is dropped, and the single choice is
        // not looked at.
        if (!f.selectedGroupes.empty()) {
            if (!c.groupeId ||
                std::find(f.selectedGroupes.begin(), f.selectedGroupes.end(), *c.groupeId) == f.selectedGroupes.end())
                continue;
        } else if (f.selectedGroupe) {
            // The reserved word selects clients without a group. Otherwise two optionals are
            // compared, so a client without a group differs from the chosen id and is dropped.
            if (*f.selectedGroupe == kSansGroupe) {
                if (c.groupeId) continue;
            } else if (c.groupeId != f.selectedGroupe) {
                continue;
            }
        }
        // The query is lower-cased by the same function as the keys, and may match anywhere in the
        // name, first phone, e-mails or code.
        if (!query.empty() && index.searchKey(i).find(query) == std::string::npos) continue;
        if (f.filterActif && !c.actif) continue;
        out.push_back(&c);
    }
    return out;
}

std::map<std::string, std::int64_t> computeClientStats(const std::vector<Client>& clients,
                                                       const std::vector<Groupe>& groupes) {
    // The fixed entries start at 0, so they exist even for an empty client list.
    std::map<std::string, std::int64_t> s{{"total", static_cast<std::int64_t>(clients.size())},
                                          {"actifs", 0},
                                          {"abonnes", 0},
                                          {"fideles", 0},
                                          {"sans_groupe", 0}};
    std::map<std::string, std::int64_t> parGroupe;
    for (const Client& c : clients) {
        if (c.actif) ++s["actifs"];
        if (c.pointsFidelite > 0 || c.numeroCarteFidelite) ++s["fideles"];
        if (!c.groupeId)
            ++s["sans_groupe"];
        else
            ++parGroupe[*c.groupeId];
    }
    // Given groups without clients get 0. With clients in g1, g1 and g9 and groups g1 and g2, the
    // result has groupe_g1 = 2 and groupe_g2 = 0; the g9 client appears in neither a group count
    // nor "sans_groupe".
    for (const Groupe& g : groupes) {
        const auto it = parGroupe.find(g.id);
        s["groupe_" + g.id] = it == parGroupe.end() ? 0 : it->second;
    }
    return s;
}

std::optional<std::vector<ChampPersonnalise>> champsFromModules(const parametres::ParametresModules* modules) {
    if (!modules) return std::nullopt;
    const auto it = std::find_if(modules->modules.begin(), modules->modules.end(),
                                 [](const parametres::ParametreModule& m) { return m.id == "clients"; });
    if (it == modules->modules.end()) return std::nullopt;
    const Json& specifiques = it->parametresSpecifiques;
    if (!specifiques.is_object()) return std::nullopt;
    const auto list = specifiques.find("champsPersonnalises");
    // An empty array passes and gives an empty list, which differs from none: it says there are no
    // custom fields, while none says the settings do not tell.
    if (list == specifiques.end() || !list->is_array()) return std::nullopt;
    std::vector<ChampPersonnalise> champs;
    for (const Json& e : *list) {
        if (!e.is_object()) continue;
        try {
            ChampPersonnalise c = ChampPersonnalise::fromJson(e);
            if (c.actif) champs.push_back(std::move(c));
        } catch (const std::exception&) {
            // An unreadable definition is left out; the others still show.
        }
    }
    // Fields with the same ordre keep their order from the settings.
    std::stable_sort(champs.begin(), champs.end(),
                     [](const ChampPersonnalise& a, const ChampPersonnalise& b) { return a.ordre < b.ordre; });
    return champs;
}

// A custom field's label serves as both title and key, so renaming a field makes a key kept
// earlier point to nothing.
std::vector<SelectableField> selectableFields(const std::vector<ChampPersonnalise>& champs) {
    std::vector<SelectableField> out{{"Grille tarifaire", kChampGrille}, {"Achats", kChampAchats}};
    for (const auto& c : champs) out.push_back({c.label, c.label});
    return out;
}

std::string fieldTitle(const std::vector<SelectableField>& fields, const std::string& key) {
    for (const auto& f : fields)
        if (f.label == key) return f.displayLabel;
    return key;
}

std::string fieldValue(const Client& c, const std::string& key, const std::vector<Groupe>& groupes,
                       const std::vector<ChampPersonnalise>& champs) {
    if (key == kChampGrille) {
        // A client without a group and a group id not among the given groups both show "-",
        // whereas missing custom values show empty text.
        if (!c.groupeId) return "-";
        for (const auto& g : groupes)
            if (g.id == *c.groupeId) return g.nom;
        return "-";
    }
    if (key == kChampAchats) return AppConstants::formatCurrency(c.totalAchats);
    const auto it = std::find_if(champs.begin(), champs.end(), [&](const ChampPersonnalise& ch) { return ch.label == key; });
    if (it == champs.end()) return "";
    // Phones, e-mails and addresses sit one level deeper, in a shared map keyed by label: a phone
    // field "Mobile" is read from "telephones", then "Mobile". Other types are read directly under
    // their label.
    const char* group = nullptr;
    switch (it->type) {
    case TypeChamp::telephone: group = "telephones"; break;
    case TypeChamp::email: group = "emails"; break;
    case TypeChamp::adresse: group = "adresses"; break;
    default: break;
    }
    const ValeurChamp* v = nullptr;
    if (group) {
        const ValeurChamp* sub = c.champsPersonnalises.find(group);
        const MapChamps* m = sub ? sub->asMap() : nullptr;
        if (!m) return "";
        v = m->find(it->label);
    } else {
        v = c.champsPersonnalises.find(it->label);
    }
    return v ? valeurTexte(*v) : "";
}

std::string clientSavedSearchesKey(const std::optional<std::string>& userId) {
    return "clients_saved_searches_" + (userId ? *userId : std::string("default"));
}

// The sort fields are not written, so a search read back has their defaults. No single group is
// written as null, which the reader takes as none.
std::string clientSavedSearchToText(const ClientSavedSearch& s) {
    Json j = Json::object();
    j["name"] = s.name;
    j["searchQuery"] = s.filters.searchQuery;
    j["filterActif"] = s.filters.filterActif;
    j["filterAbonne"] = s.filters.filterAbonne;
    j["selectedGroupe"] = s.filters.selectedGroupe ? Json(*s.filters.selectedGroupe) : Json(nullptr);
    j["selectedGroupes"] = s.filters.selectedGroupes;
    return j.dump();
}

std::optional<ClientSavedSearch> clientSavedSearchFromText(const std::string& text) {
    // Parsing with exceptions off turns malformed text into a discarded value, handled like any
    // other unreadable search.
    const Json j = Json::parse(text, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    auto str = [&](const char* k) -> const Json* {
        const auto it = j.find(k);
        return it != j.end() && it->is_string() ? &*it : nullptr;
    };
    // Three outcomes: a missing flag is false, a boolean is itself, and another type is none. The
    // check below therefore tests whether a flag was readable, not whether it is on.
    auto flag = [&](const char* k) -> std::optional<bool> {
        const auto it = j.find(k);
        if (it == j.end()) return false;
        if (!it->is_boolean()) return std::nullopt;
        return it->get<bool>();
    };
    const Json* name = str("name");
    const auto actif = flag("filterActif");
    const auto abonne = flag("filterAbonne");
    if (!name || !actif || !abonne) return std::nullopt;
    ClientSavedSearch s{.name = name->get<std::string>()};
    if (const Json* q = str("searchQuery")) s.filters.searchQuery = q->get<std::string>();
    s.filters.filterActif = *actif;
    s.filters.filterAbonne = *abonne;
    if (const Json* g = str("selectedGroupe")) s.filters.selectedGroupe = g->get<std::string>();
    if (const auto it = j.find("selectedGroupes"); it != j.end()) {
        if (!it->is_array()) return std::nullopt;
        for (const Json& id : *it) {
            if (!id.is_string()) return std::nullopt;
            const auto v = id.get<std::string>();
            // Repeats are dropped, so "g1", "g2", "g1" loads as g1, g2. toggleGroupe relies on
            // this: it erases one entry, and a second copy would leave the group ticked.
            if (std::find(s.filters.selectedGroupes.begin(), s.filters.selectedGroupes.end(), v) ==
                s.filters.selectedGroupes.end())
                s.filters.selectedGroupes.push_back(v);
        }
    }
    return s;
}

}  // namespace tavrin::clients
