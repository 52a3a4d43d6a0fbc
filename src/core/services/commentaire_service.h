#pragma once

#include <string>
#include <vector>

#include "core/models/commentaire.h"

namespace tavrin {

class IsarDatabaseService;
class LanOperationRegistry;

// The comments beside records, on this machine's database or, on a client
// machine, by the server machine: it keeps the comments, names their author
// after the asking account and applies each publication once for its key.
namespace commentaires {

inline constexpr const char* kOpLire = "commentaires.lire";
inline constexpr const char* kOpPublier = "commentaires.publier";
inline constexpr const char* kOpSupprimer = "commentaires.supprimer";
void registerCommentaireLanOperations(LanOperationRegistry& registry);

// The record's comments, newest first, the deleted ones left out.
std::vector<Commentaire> lire(IsarDatabaseService& db, const std::string& targetId, const std::string& targetType);

// Stores the comment and answers it as stored. Its id is the user's action:
// one already stored under it (a first try whose answer was lost) is
// answered as stored, never posted twice. On a client machine the author and
// the time are the server's (the account asking, its clock).
Commentaire publier(IsarDatabaseService& db, const Commentaire& commentaire);

// Deletes the comment when userId wrote it (the asking account on a client
// machine); throws "Commentaire introuvable" or "Seul l'auteur peut
// supprimer ce commentaire".
void supprimer(IsarDatabaseService& db, const std::string& targetId, const std::string& targetType,
               const std::string& commentaireId, const std::string& userId);

}  // namespace commentaires

}  // namespace tavrin
