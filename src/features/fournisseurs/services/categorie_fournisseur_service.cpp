/*
 * Reads supplier categories straight from the database service and writes them as record patches,
 * one per call. Each write follows the same path: checks where it has some, then
 * appliquerModifications, then notifyChange, so a write that throws announces nothing. Reads turn
 * failures into an empty result, while writes let exceptions reach the caller.
 */
#include "features/fournisseurs/services/categorie_fournisseur_service.h"

#include <exception>
#include <stdexcept>

#include "core/database/isar_database_service_native.h"
#include "core/database/record_patch.h"
#include "core/repository/data_repository.h"
#include "platform/dispatcher.h"
#include "platform/log.h"
#include "platform/text.h"
#include "platform/timed_id.h"

namespace tavrin::fournisseurs {

CategorieFournisseurService::CategorieFournisseurService(IsarDatabaseService& db, std::function<bool()> connecte)
    : db_(db), connecte_(std::move(connecte)) {
    // getCategories calls connecte_ without testing it, and calling an empty std::function throws,
    // so a default is always put in place.
    if (!connecte_) connecte_ = [] { return DataRepository::instance().isConnected(); };
}

CategorieFournisseurService& CategorieFournisseurService::instance() {
    static CategorieFournisseurService service(IsarDatabaseService::instance());
    return service;
}

ValueNotifier<std::int64_t>& CategorieFournisseurService::categorieChangeNotifier() {
    static ValueNotifier<std::int64_t> notifier(0);
    return notifier;
}

void CategorieFournisseurService::notifyChange() {
    // The counter is read and raised inside the posted task, so two writes from different workers
    // give two steps, 5 to 6 to 7, and neither is lost.
    Dispatcher::main().post([] {
        auto& n = categorieChangeNotifier();
        n.set(n.value() + 1);
    });
}

std::vector<CategorieFournisseurModel> CategorieFournisseurService::getCategories() {
    try {
        // Thrown inside the try on purpose: being offline ends in the same log line and empty list
        // as a failed read.
        if (!db_.hasDatabase() && !connecte_()) throw std::runtime_error(DataRepositoryCore::kNotConnected);
        return db_.getCategoriesFournisseurs();
    } catch (const std::exception& e) {
        log::error(std::string("Erreur lecture catégories fournisseurs: ") + e.what());
        return {};
    }
}

std::optional<CategorieFournisseurModel> CategorieFournisseurService::getCategorieById(const std::string& id) {
    try {
        return db_.getCategorieFournisseurById(id);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

CategorieFournisseurModel CategorieFournisseurService::addCategorie(const CategorieFournisseurModel& c) {
    // "Boissons" and "boissons" count as the same name.
    const std::string nom = text::toLower(c.nom);
    for (const auto& autre : getCategories())
        // The same id is this creation's own, made by a press whose answer was lost.
        if (autre.id != c.id && text::toLower(autre.nom) == nom) throw std::runtime_error(kCategorieNomExiste);
    const auto ecrits = appliquerModifications(
        db_, {RecordPatch::creation(patch_collections::kCategoriesFournisseurs, c.id, c.toJson())});
    notifyChange();
    // A retry after a lost answer hears the category the first press made.
    return ecrits.empty() || !ecrits[0].is_object() ? c : CategorieFournisseurModel::fromJson(ecrits[0]);
}

CategorieFournisseurModel CategorieFournisseurService::modifierCategorie(const CategorieFournisseurModel& base,
                                                                         const CategorieFournisseurModel& edite) {
    const auto& spec = RecordPatchKinds::instance().spec(patch_collections::kCategoriesFournisseurs);
    // The patch is made from the difference between base and edite, so base must be the copy as it
    // was read, before any edit.
    const auto ecrits = appliquerModifications(
        db_, {RecordPatch::entre(patch_collections::kCategoriesFournisseurs, base.id, base.toJson(), edite.toJson(), spec)});
    notifyChange();
    // The stored record is returned when the write gives one back, as it may hold changes from
    // elsewhere; otherwise the edited copy stands.
    return ecrits.empty() || !ecrits[0].is_object() ? edite : CategorieFournisseurModel::fromJson(ecrits[0]);
}

void CategorieFournisseurService::deleteCategorie(const std::string& id) {
    const auto c = getCategorieById(id);
    // A lookup that failed also ends here, since getCategorieById gives none in both cases.
    if (!c) throw std::runtime_error(kCategorieNonTrouvee + id);
    if (c->estSysteme) throw std::runtime_error(kCategorieSysteme);
    appliquerModifications(db_, {RecordPatch::suppression(patch_collections::kCategoriesFournisseurs, id)});
    notifyChange();
}

std::string CategorieFournisseurService::generateId() { return timedId("cat", DateTime::now()); }

}  // namespace tavrin::fournisseurs
