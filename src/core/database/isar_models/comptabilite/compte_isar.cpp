/*
 * Converts accounts of the chart between the domain and the store. The two enums are written as
 * their names and looked up again on reading, so renaming an enum value changes how existing rows
 * read: their old text no longer matches and gives the fallback.
 */
#include "core/database/isar_models/comptabilite/compte_isar.h"

namespace tavrin {

const store::CollectionSchema<CompteIsar>& CompteIsar::schema() {
    using namespace store;
    using R = CompteIsar;
    // Kept in name order, since the tests expect numbers such as classe 2 and updatedAt 9. actif
    // and numero are indexed, matching actifEqualTo and sortByNumero.
    static const CollectionSchema<R> s("CompteIsar", &R::id, {
        prop("actif", &R::actif, Index::value()),
        prop("businessId", &R::businessId, Index::uniqueReplace()),
        prop("classe", &R::classe),
        prop("compteParentId", &R::compteParentId),
        prop("createdAt", &R::createdAt, Index::value()),
        prop("lettrable", &R::lettrable),
        prop("libelle", &R::libelle, Index::value()),
        prop("numero", &R::numero, Index::value()),
        prop("type", &R::type),
        prop("updatedAt", &R::updatedAt),
    });
    return s;
}

// id is not listed and so keeps its kAutoIncrement default; an account already stored is
// recognised by businessId.
CompteIsar CompteIsar::fromDomain(const comptabilite::Compte& c) {
    return CompteIsar{
        .businessId = c.id,
        .numero = c.numero,
        .libelle = c.libelle,
        .classe = std::string(enumName(c.classe)),
        .type = std::string(enumName(c.type)),
        .compteParentId = c.compteParentId,
        .actif = c.actif,
        .lettrable = c.lettrable,
        .createdAt = c.createdAt,
        .updatedAt = c.updatedAt,
    };
}

// Unknown text does not fail the read, but saving the result again replaces that text with the
// name of the fallback.
comptabilite::Compte CompteIsar::toDomain() const {
    return comptabilite::Compte{
        .id = businessId,
        .numero = numero,
        .libelle = libelle,
        .classe = enumFromNameOr(classe, comptabilite::ClasseCompte::classe4_tiers),
        .type = enumFromNameOr(type, comptabilite::TypeCompte::detail),
        .compteParentId = compteParentId,
        .actif = actif,
        .lettrable = lettrable,
        .createdAt = createdAt,
        .updatedAt = updatedAt,
    };
}

}  // namespace tavrin
