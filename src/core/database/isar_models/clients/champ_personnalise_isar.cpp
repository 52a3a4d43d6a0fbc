/*
 * Converts custom-field definitions to and from stored rows and declares their columns. The two
 * directions mirror each other except for options, which is an optional list in the domain and a
 * plain list in the row.
 */
#include "core/database/isar_models/clients/champ_personnalise_isar.h"

namespace tavrin {

const store::CollectionSchema<ChampPersonnaliseIsar>& ChampPersonnaliseIsar::schema() {
    using namespace store;
    using C = ChampPersonnaliseIsar;
    // The unique index on businessId keeps one row per definition, and ordre, the column
    // sortByOrdre uses, is indexed by value.
    static const CollectionSchema<C> s("ChampPersonnaliseIsar", &C::id, {
        prop("businessId", &C::businessId, Index::uniqueReplace()),
        prop("label", &C::label),
        // Stored by name; an unknown name reads texte, anything but "half" full.
        prop("type", &C::type, Index::none(), clients::TypeChamp::texte),
        prop("valeurDefaut", &C::valeurDefaut),
        prop("obligatoire", &C::obligatoire),
        prop("options", &C::options),
        prop("ordre", &C::ordre, Index::value()),
        prop("actif", &C::actif),
        prop("largeur", &C::largeur, Index::none(), clients::LargeurChamp::full),
        prop("createdAt", &C::createdAt),
        prop("updatedAt", &C::updatedAt),
    });
    return s;
}

ChampPersonnaliseIsar ChampPersonnaliseIsar::fromDomain(const clients::ChampPersonnalise& c) {
    ChampPersonnaliseIsar r;
    r.businessId = c.id;
    r.label = c.label;
    r.type = c.type;
    r.valeurDefaut = c.valeurDefaut;
    r.obligatoire = c.obligatoire;
    // The row's list has no absent state, so a missing list must become a value here; ["a", "b"]
    // passes unchanged.
    r.options = c.options.value_or(std::vector<std::string>{});
    r.ordre = c.ordre;
    r.actif = c.actif;
    r.largeur = c.largeur;
    r.createdAt = c.createdAt;
    r.updatedAt = c.updatedAt;
    return r;
}

clients::ChampPersonnalise ChampPersonnaliseIsar::toDomain() const {
    // Designated initializers must follow the member order of ChampPersonnalise. The explicit
    // optional for options gives both branches a common type; nullopt beside a bare vector would
    // not compile.
    return clients::ChampPersonnalise{
        .id = businessId,
        .label = label,
        .type = type,
        .valeurDefaut = valeurDefaut,
        .obligatoire = obligatoire,
        .options = options.empty() ? std::nullopt : std::optional<std::vector<std::string>>(options),
        .ordre = ordre,
        .actif = actif,
        .largeur = largeur,
        .createdAt = createdAt,
        .updatedAt = updatedAt,
    };
}

}  // namespace tavrin
