#include "core/database/isar_models/facturation/ligne_facture_isar.h"

namespace tavrin {

const store::EmbeddedSchema<LigneFactureIsar>& LigneFactureIsar::schema() {
    using namespace store;
    static const EmbeddedSchema<LigneFactureIsar> s("LigneFactureIsar", {
        prop("id", &LigneFactureIsar::id),
        prop("articleId", &LigneFactureIsar::articleId),
        prop("varianteId", &LigneFactureIsar::varianteId),
        prop("code", &LigneFactureIsar::code),
        prop("description", &LigneFactureIsar::description),
        prop("quantite", &LigneFactureIsar::quantite),
        prop("unite", &LigneFactureIsar::unite),
        prop("prixUnitaireHT", &LigneFactureIsar::prixUnitaireHT),
        prop("remise", &LigneFactureIsar::remise),
        prop("remiseType", &LigneFactureIsar::remiseType),
        prop("taxeId", &LigneFactureIsar::taxeId),
        prop("tauxTva", &LigneFactureIsar::tauxTva),
        prop("compteComptable", &LigneFactureIsar::compteComptable),
    });
    return s;
}

LigneFactureIsar LigneFactureIsar::fromDomain(const facturation::LigneFacture& l) {
    return LigneFactureIsar{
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

facturation::LigneFacture LigneFactureIsar::toDomain() const {
    return facturation::LigneFacture{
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
