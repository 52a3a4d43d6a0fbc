/*
 * Maps a tax between its domain value and its stored row, and describes the row's columns to the
 * store. The conversions copy field by field and hold the enum as its name. A new field has to be
 * added to both conversions and to the schema, or its value is silently dropped on the way.
 */
#include "core/database/isar_models/facturation/taxe_isar.h"

namespace tavrin {

const store::CollectionSchema<TaxeIsar>& TaxeIsar::schema() {
    using namespace store;
    // Built on the first call and shared afterwards. The replacing unique index on businessId
    // makes a put overwrite the row of the same tax, while the index on code lets several rows
    // share one.
    static const CollectionSchema<TaxeIsar> s("TaxeIsar", &TaxeIsar::id, {
        prop("businessId", &TaxeIsar::businessId, Index::uniqueReplace()),
        prop("code", &TaxeIsar::code, Index::value()),
        prop("nom", &TaxeIsar::nom),
        prop("taux", &TaxeIsar::taux),
        prop("type", &TaxeIsar::type),
        prop("inclus", &TaxeIsar::inclus),
        prop("compteCollecte", &TaxeIsar::compteCollecte),
        prop("compteDeductible", &TaxeIsar::compteDeductible),
        prop("mentionLegale", &TaxeIsar::mentionLegale),
        prop("actif", &TaxeIsar::actif),
        prop("parDefaut", &TaxeIsar::parDefaut),
        prop("createdAt", &TaxeIsar::createdAt),
        prop("updatedAt", &TaxeIsar::updatedAt),
    });
    return s;
}

TaxeIsar TaxeIsar::fromDomain(const facturation::Taxe& t) {
    return TaxeIsar{
        .id = store::kAutoIncrement,
        .businessId = t.id,
        .code = t.code,
        .nom = t.nom,
        .taux = t.taux,
        .type = std::string(enumName(t.type)),
        .inclus = t.inclus,
        .compteCollecte = t.compteCollecte,
        .compteDeductible = t.compteDeductible,
        .mentionLegale = t.mentionLegale,
        .actif = t.actif,
        .parDefaut = t.parDefaut,
        .createdAt = t.createdAt,
        .updatedAt = t.updatedAt,
    };
}

// The row key is left out, since the domain knows a tax by businessId alone. A type text that
// names no enumerator, such as 'TVA', reads as pourcentage instead of failing.
facturation::Taxe TaxeIsar::toDomain() const {
    return facturation::Taxe{
        .id = businessId,
        .code = code,
        .nom = nom,
        .taux = taux,
        .type = enumFromNameOr(type, facturation::TypeTaxe::pourcentage),
        .inclus = inclus,
        .compteCollecte = compteCollecte,
        .compteDeductible = compteDeductible,
        .mentionLegale = mentionLegale,
        .actif = actif,
        .parDefaut = parDefaut,
        .createdAt = createdAt,
        .updatedAt = updatedAt,
    };
}

}  // namespace tavrin
