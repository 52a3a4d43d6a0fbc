/*
 * Describes a sale line to the store and copies it field by field between its embedded and domain
 * forms. The two conversions mirror each other, so a new field has to be added to the schema and
 * to both of them to survive a save and a reload.
 */
#include "core/database/isar_models/embedded/ligne_vente_embedded.h"

namespace tavrin {

const store::EmbeddedSchema<LigneVenteEmbedded>& LigneVenteEmbedded::schema() {
    using namespace store;
    using L = LigneVenteEmbedded;
    // Built once, on the first call; later calls return the same object.
    static const EmbeddedSchema<L> s("LigneVenteEmbedded", {
        prop("id", &L::id),
        prop("articleId", &L::articleId),
        prop("varianteId", &L::varianteId),
        prop("articleCode", &L::articleCode),
        prop("articleNom", &L::articleNom),
        prop("articleImage", &L::articleImage),
        prop("quantite", &L::quantite),
        prop("prixUnitaireHT", &L::prixUnitaireHT),
        prop("tva", &L::tva),
        prop("remise", &L::remise),
        prop("prestataireId", &L::prestataireId),
        prop("prestataireNom", &L::prestataireNom),
        prop("zoneImpressionId", &L::zoneImpressionId),
        prop("prixAchat", &L::prixAchat),
        prop("emplacementId", &L::emplacementId),
        prop("emplacementNom", &L::emplacementNom),
        prop("formuleId", &L::formuleId),
    });
    return s;
}

LigneVenteEmbedded LigneVenteEmbedded::fromDomain(const ventes::LigneVente& l) {
    // Fields are matched by name. One left out here would still compile and silently take its
    // default, for instance no value for prixAchat.
    return LigneVenteEmbedded{
        .id = l.id,
        .articleId = l.articleId,
        .varianteId = l.varianteId,
        .articleCode = l.articleCode,
        .articleNom = l.articleNom,
        .articleImage = l.articleImage,
        .quantite = l.quantite,
        .prixUnitaireHT = l.prixUnitaireHT,
        .tva = l.tva,
        .remise = l.remise,
        .prestataireId = l.prestataireId,
        .prestataireNom = l.prestataireNom,
        .zoneImpressionId = l.zoneImpressionId,
        .prixAchat = l.prixAchat,
        .emplacementId = l.emplacementId,
        .emplacementNom = l.emplacementNom,
        .formuleId = l.formuleId,
    };
}

ventes::LigneVente LigneVenteEmbedded::toDomain() const {
    // Designated initialisers must follow the declaration order of the type being built. The
    // domain line declares prixAchat right after prixUnitaireHT, while the embedded one has it
    // after zoneImpressionId, so this list can't simply be copied from fromDomain.
    return ventes::LigneVente{
        .id = id,
        .articleId = articleId,
        .varianteId = varianteId,
        .articleCode = articleCode,
        .articleNom = articleNom,
        .articleImage = articleImage,
        .quantite = quantite,
        .prixUnitaireHT = prixUnitaireHT,
        .prixAchat = prixAchat,
        .tva = tva,
        .remise = remise,
        .prestataireId = prestataireId,
        .prestataireNom = prestataireNom,
        .zoneImpressionId = zoneImpressionId,
        .emplacementId = emplacementId,
        .emplacementNom = emplacementNom,
        .formuleId = formuleId,
    };
}

}  // namespace tavrin
