#include "core/database/isar_models/devis/ligne_devis_isar.h"

namespace tavrin {

const store::EmbeddedSchema<LigneDevisIsar>& LigneDevisIsar::schema() {
    using namespace store;
    using L = LigneDevisIsar;
    static const EmbeddedSchema<L> s("LigneDevisIsar", {
        prop("id", &L::id),
        prop("articleId", &L::articleId),
        prop("varianteId", &L::varianteId),
        prop("code", &L::code),
        prop("description", &L::description),
        prop("quantite", &L::quantite),
        prop("unite", &L::unite),
        prop("prixUnitaireHT", &L::prixUnitaireHT),
        prop("remise", &L::remise),
        prop("remiseType", &L::remiseType),
        prop("taxeId", &L::taxeId),
        prop("tauxTva", &L::tauxTva),
        prop("compteComptable", &L::compteComptable),
    });
    return s;
}

LigneDevisIsar LigneDevisIsar::fromDomain(const devis::LigneDevis& l) {
    return LigneDevisIsar{
        .id = l.id,
        .articleId = l.articleId,
        .varianteId = l.varianteId,
        .code = l.code,
        .description = l.description,
        .quantite = l.quantite,
        .unite = l.unite,
        .prixUnitaireHT = l.prixUnitaireHT,
        .remise = l.remise,
        .remiseType = l.remiseType,
        .taxeId = l.taxeId,
        .tauxTva = l.tauxTva,
        .compteComptable = l.compteComptable,
    };
}

devis::LigneDevis LigneDevisIsar::toDomain() const {
    return devis::LigneDevis{
        .id = id,
        .articleId = articleId,
        .varianteId = varianteId,
        .code = code,
        .description = description,
        .quantite = quantite,
        .unite = unite,
        .prixUnitaireHT = prixUnitaireHT,
        .remise = remise,
        .remiseType = remiseType,
        .taxeId = taxeId,
        .tauxTva = tauxTva,
        .compteComptable = compteComptable,
    };
}

}  // namespace tavrin
