#include "core/database/isar_models/facturation/ligne_devis_facturation_isar.h"

namespace tavrin {

const store::EmbeddedSchema<LigneDevisFacturationIsar>& LigneDevisFacturationIsar::schema() {
    using namespace store;
    static const EmbeddedSchema<LigneDevisFacturationIsar> s("LigneDevisFacturationIsar", {
        prop("id", &LigneDevisFacturationIsar::id),
        prop("articleId", &LigneDevisFacturationIsar::articleId),
        prop("varianteId", &LigneDevisFacturationIsar::varianteId),
        prop("code", &LigneDevisFacturationIsar::code),
        prop("description", &LigneDevisFacturationIsar::description),
        prop("quantite", &LigneDevisFacturationIsar::quantite),
        prop("unite", &LigneDevisFacturationIsar::unite),
        prop("prixUnitaireHT", &LigneDevisFacturationIsar::prixUnitaireHT),
        prop("remise", &LigneDevisFacturationIsar::remise),
        prop("remiseType", &LigneDevisFacturationIsar::remiseType),
        prop("taxeId", &LigneDevisFacturationIsar::taxeId),
        prop("tauxTva", &LigneDevisFacturationIsar::tauxTva),
        prop("compteComptable", &LigneDevisFacturationIsar::compteComptable),
    });
    return s;
}

LigneDevisFacturationIsar LigneDevisFacturationIsar::fromDomain(const facturation::LigneDevis& l) {
    return LigneDevisFacturationIsar{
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

facturation::LigneDevis LigneDevisFacturationIsar::toDomain() const {
    return facturation::LigneDevis{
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
