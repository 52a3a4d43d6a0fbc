#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/database/record_patch.h"
#include "features/clients/models/client.h"
#include "features/clients/models/groupe.h"
#include "platform/date_time.h"

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::clients {

// What the group dialog edits.
struct GroupeDraft {
    std::string nom;
    std::string description;
    std::string couleur = "#006699";
    std::string iconeNom = "group";
    std::vector<Client> selected;  // in the order they were added
    // The id a new group takes, drawn when its dialog opens: a press again
    // after a lost answer meets the group the first press stored. Empty:
    // drawn by the save.
    std::string nouvelId;
};

// "0 client", "1 client", "2 clients".
std::string groupeCountText(std::size_t n);

// The record a save writes: a new one ("grp" id, active, pricing at zero,
// created now by the user), or the stored one with only its name,
// description, colour, icon and last editor changed; the pricing the
// price-grid screen edits is left as stored. Whether the trimmed name is
// empty is the caller's check.
Groupe groupeFromDraft(const std::optional<Groupe>& existing, const GroupeDraft& d, const std::string& userId,
                       const std::string& userName, DateTime now);

// The first five clients, in list order, not selected, whose name or code
// holds the text, case ignored; none for an empty text.
std::vector<Client> groupeSuggestions(const std::vector<Client>& clients, const std::vector<Client>& selected,
                                      const std::string& text);

// Stores the group and its members: the selected clients not yet in it move
// in, and the clients of `clients` that were in it but are no longer
// selected leave it for no group. Each client keeps every other field.
// An edited group (base: the copy its dialog opened) writes only what the
// dialog changed, through session so that a field refused as changed on both
// sides is applied by the next press.
void saveGroupeWithMembers(IsarDatabaseService& db, const Groupe& g, const std::optional<Groupe>& base,
                           const std::vector<Client>& selected, const std::vector<Client>& clients,
                           RecordPatchSession& session);

// Frees the group's members (no group) and deletes the group.
void deleteGroupeFreeingMembers(IsarDatabaseService& db, const std::string& groupeId, const std::vector<Client>& clients);

}  // namespace tavrin::clients
