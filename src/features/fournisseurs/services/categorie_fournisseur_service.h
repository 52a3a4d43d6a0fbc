#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/fournisseurs/models/categorie_fournisseur.h"
#include "platform/value_notifier.h"

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::fournisseurs {

inline constexpr const char* kCategorieNomExiste = "Une catégorie avec ce nom existe déjà";
inline constexpr const char* kCategorieNonTrouvee = "Catégorie non trouvée: ";
inline constexpr const char* kCategorieSysteme = "Les catégories système ne peuvent pas être supprimées";

// The supplier categories, read through the local database service (the
// server's document on a client machine) and written as patches (keyed
// operations on a client machine). Keeps nothing in memory; every write
// bumps the change counter on the main thread once it has landed. Blocking:
// screens call it on a worker.
class CategorieFournisseurService {
public:
    // connecte: whether a client machine reaches its server; unset: the
    // process-wide repository's. Unused on the server machine.
    explicit CategorieFournisseurService(IsarDatabaseService& db, std::function<bool()> connecte = {});
    static CategorieFournisseurService& instance();

    static ValueNotifier<std::int64_t>& categorieChangeNotifier();

    // By ordre on the server machine, in the document's order on a client;
    // empty, with a console line, when they cannot be read.
    std::vector<CategorieFournisseurModel> getCategories();
    // Any failure of the lookup reads as none.
    std::optional<CategorieFournisseurModel> getCategorieById(const std::string& id);
    // Refuses a name another category (another id) has, compared in lower case. Made on
    // the server under this thread's operation key: pressed again after a
    // lost answer, the category is made once.
    CategorieFournisseurModel addCategorie(const CategorieFournisseurModel& c);
    // The fields the user changed from the copy the dialog opened (base),
    // applied to the category as stored now: what another machine changed
    // meanwhile stays; a field changed on both sides is a RecordPatchConflict.
    // No name check: a rename to an existing name is accepted.
    CategorieFournisseurModel modifierCategorie(const CategorieFournisseurModel& base,
                                                const CategorieFournisseurModel& edite);
    // Refuses an unknown or a system category.
    void deleteCategorie(const std::string& id);

    // "cat_", the local clock's milliseconds and a random tail.
    static std::string generateId();

private:
    static void notifyChange();
    IsarDatabaseService& db_;
    std::function<bool()> connecte_;
};

}  // namespace tavrin::fournisseurs
