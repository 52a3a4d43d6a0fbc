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

// The supplier categories, wholly through the local database service (the
// server's document on a client machine). Keeps nothing in memory; every
// write bumps the change counter on the main thread once it has landed.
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
    // Refuses a name another category has, compared in lower case.
    CategorieFournisseurModel addCategorie(const CategorieFournisseurModel& c);
    // No name check: a rename to an existing name is accepted.
    CategorieFournisseurModel updateCategorie(const CategorieFournisseurModel& c);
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
