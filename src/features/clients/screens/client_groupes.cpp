/*
 * Builds, searches and stores client groups. groupeFromDraft turns what the dialog holds into a
 * full record, and saveGroupeWithMembers compares the selected clients with the known ones to find
 * who enters and who leaves, then hands record, patch and both lists to one store call. The
 * RecordPatchSession is what carries a refused edit from one press of save to the next.
 */
#include "features/clients/screens/client_groupes.h"

#include <QString>

#include <algorithm>

#include "core/database/isar_database_service_native.h"
#include "features/clients/services/client_directory_lan_operations.h"

namespace tavrin::clients {

namespace {

std::string cgTrim(const std::string& s) { return QString::fromStdString(s).trimmed().toStdString(); }
// Goes through QString so that accented letters fold too: "ZOÉ" becomes "zoé", which a byte by
// byte lowering of UTF-8 would miss.
std::string cgLower(const std::string& s) { return QString::fromStdString(s).toLower().toStdString(); }

}  // namespace

std::string groupeCountText(std::size_t n) { return std::to_string(n) + (n >= 2 ? " clients" : " client"); }

Groupe groupeFromDraft(const std::optional<Groupe>& existing, const GroupeDraft& d, const std::string& userId,
                       const std::string& userName, DateTime now) {
    Groupe g;
    if (existing) {
        // Starting from the stored copy is what keeps the fields the dialog doesn't show; a field
        // added to Groupe later is kept without a change here.
        g = *existing;
        g.updatedBy = userId;
        g.updatedByName = userName;
    } else {
        g.id = d.nouvelId.empty() ? IsarDatabaseService::generateId("grp") : d.nouvelId;
        g.actif = true;
        g.createdAt = now;
        g.createdBy = userId;
        g.createdByName = userName;
    }
    g.nom = cgTrim(d.nom);
    const std::string description = cgTrim(d.description);
    // A description of blanks is stored as none, not as an empty string.
    g.description = description.empty() ? std::nullopt : std::optional<std::string>(description);
    g.couleur = d.couleur;
    g.iconeNom = d.iconeNom;
    g.updatedAt = now;
    return g;
}

std::vector<Client> groupeSuggestions(const std::vector<Client>& clients, const std::vector<Client>& selected,
                                      const std::string& text) {
    std::vector<Client> out;
    // Needed because an empty string is found at position 0 of every name, so the first five
    // clients would all match.
    if (text.empty()) return out;
    const std::string q = cgLower(text);
    for (const auto& c : clients) {
        if (out.size() == 5) break;
        if (std::any_of(selected.begin(), selected.end(), [&](const Client& s) { return s.id == c.id; })) continue;
        if (cgLower(c.nom).find(q) != std::string::npos || cgLower(c.code).find(q) != std::string::npos)
            out.push_back(c);
    }
    return out;
}

void saveGroupeWithMembers(IsarDatabaseService& db, const Groupe& g, const std::optional<Groupe>& base,
                           const std::vector<Client>& selected, const std::vector<Client>& clients,
                           RecordPatchSession& session) {
    std::vector<std::string> entrants;
    // Membership is judged by the groupeId each selected client carries, so one already in the
    // group is not written again.
    for (const auto& c : selected)
        if (c.groupeId != g.id) entrants.push_back(c.id);
    // A member whose chip was removed leaves the group rather than staying in it unseen.
    std::vector<std::string> sortants;
    for (const auto& c : clients) {
        if (c.groupeId != g.id) continue;
        if (std::any_of(selected.begin(), selected.end(), [&](const Client& s) { return s.id == c.id; })) continue;
        sortants.push_back(c.id);
    }
    std::optional<RecordPatch> patch;
    // Without a base the patch stays empty, which marks a new group stored whole.
    if (base) patch = session.vers(patch_collections::kGroupes, g.id, base->toJson(), g.toJson());
    try {
        enregistrerGroupeEtMembres(db, g, patch, entrants, sortants);
    } catch (const RecordPatchConflict& e) {
        // The session must keep the conflict before it is rethrown, since the next press builds
        // its patch through the same session. The caller still gets the exception.
        session.retenir(e);
        throw;
    }
    // Reached only when the store call returned; any exception leaves the session as it is.
    session.oublier();
}

void deleteGroupeFreeingMembers(IsarDatabaseService& db, const std::string& groupeId, const std::vector<Client>&) {
    supprimerGroupeEtLibererMembres(db, groupeId);
}

}  // namespace tavrin::clients
