#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/clients/models/champ_personnalise.h"
#include "features/clients/models/client.h"
#include "features/clients/models/groupe.h"
#include "platform/json.h"

namespace tavrin::parametres {
struct ParametresModules;
}

namespace tavrin::clients {

// The directory's views, in index order, and their stored names under
// "affichage" of the "clients" module settings.
enum class ViewMode { grid, list, kanban, tables };
std::string viewModeStored(ViewMode m);
// "liste", "kanban", "grille"; anything else (also "tables" and none) is the list.
ViewMode viewModeFromStored(std::string_view stored);

// The one order the directory uses: the name in lower case.
enum class ClientSort { nom };

inline constexpr const char* kSansGroupe = "sans_groupe";
inline constexpr const char* kChampGrille = "__grille__";
inline constexpr const char* kChampAchats = "__achats__";

// What the search bar and the filter drop-down edit, and the visible list reads.
struct ClientFilterState {
    std::string searchQuery;
    bool filterActif = false;
    bool filterAbonne = false;  // switched and shown as a tag; narrows nothing
    std::optional<std::string> selectedGroupe;  // none, kSansGroupe or a group id
    std::vector<std::string> selectedGroupes;   // ticked ids, in ticking order, no repeats
    ClientSort sortBy = ClientSort::nom;
    bool sortAscending = true;

    bool operator==(const ClientFilterState&) const = default;
    // Nothing typed and no filter: there is nothing to save.
    bool isEmpty() const;
    // Ticks the id, or unticks it when ticked; the single choice goes.
    void toggleGroupe(const std::string& id);
    // Every filter off; the typed text stays.
    void clearFilters();
};

// The clients as loaded, with what the search reads of each prepared once
// per list: the lower-cased name, first phone, e-mail entry and code, and
// the positions in name order. The visible list is recomputed from it at
// each keystroke without lower-casing or sorting again.
class ClientDirectoryIndex {
public:
    explicit ClientDirectoryIndex(std::vector<Client> clients);
    const std::vector<Client>& clients() const { return clients_; }
    // Positions of `clients()` by lower-cased name, by character codes.
    const std::vector<std::uint32_t>& byNom() const { return byNom_; }
    // "nom \x1f first phone \x1f e-mails \x1f code", lower-cased.
    const std::string& searchKey(std::size_t i) const { return keys_[i]; }

private:
    std::vector<Client> clients_;
    std::vector<std::string> keys_;
    std::vector<std::uint32_t> byNom_;
};

// The visible list: the group filter (ticked groups first, else the single
// choice), the search (neither trimmed nor accent-folded), the active
// filter, in name order.
std::vector<const Client*> filterClients(const ClientDirectoryIndex& index, const ClientFilterState& f);

// Counts: "total", "actifs", "fideles", "sans_groupe", "abonnes" (always 0:
// no client field marks a subscriber) and "groupe_<id>" per given group.
std::map<std::string, std::int64_t> computeClientStats(const std::vector<Client>& clients,
                                                       const std::vector<Groupe>& groupes);

// The active custom fields of the "clients" module settings, by ordre; none
// when the module or its list is missing (the caller keeps what it had).
// Elements that are not maps or do not read are skipped.
std::optional<std::vector<ChampPersonnalise>> champsFromModules(const parametres::ParametresModules* modules);

// A display field the user may choose: its title and its key.
struct SelectableField {
    std::string displayLabel;
    std::string label;
};
std::vector<SelectableField> selectableFields(const std::vector<ChampPersonnalise>& champs);
// The title of a kept key: the offered field's title, else the key itself.
std::string fieldTitle(const std::vector<SelectableField>& fields, const std::string& key);
// The text a view shows for a client's display field ("" when missing).
std::string fieldValue(const Client& c, const std::string& key, const std::vector<Groupe>& groupes,
                       const std::vector<ChampPersonnalise>& champs);
// A custom-field value as text: lists as "[a, b]", maps as "{k: v}".
std::string valeurTexte(const ValeurChamp& v);

// A search the user named, kept in the preferences under
// "clients_saved_searches_" + the user's id, one JSON text per search.
struct ClientSavedSearch {
    std::string name;
    ClientFilterState filters;  // the text and the four filter fields
};
std::string clientSavedSearchesKey(const std::optional<std::string>& userId);
std::string clientSavedSearchToText(const ClientSavedSearch& s);
// None for a text that does not hold a readable search.
std::optional<ClientSavedSearch> clientSavedSearchFromText(const std::string& text);

}  // namespace tavrin::clients
