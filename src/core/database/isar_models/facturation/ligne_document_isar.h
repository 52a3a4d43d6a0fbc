#pragma once

#include <string>
#include <utility>

#include "core/database/store/schema.h"

namespace tavrin::ligne_document_isar {

// The stored lines priced before VAT (quote lines of either module, invoice
// lines) share their thirteen properties and their copy to and from the
// domain line field for field; only the names of the types differ.

template <class L>
store::EmbeddedSchema<L> schema(std::string nom) {
    using store::prop;
    std::vector<store::PropertyPtr<L>> props{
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
    };
    // A sale's invoice line keeps what the client paid for it; a row
    // written before it was kept reads without it.
    if constexpr (requires { &L::montantTTCVente; }) props.push_back(prop("montantTTCVente", &L::montantTTCVente));
    return store::EmbeddedSchema<L>(std::move(nom), std::move(props));
}

// Copies one line form into the other (domain to stored, or back).
template <class Vers, class De>
Vers copie(const De& l) {
    Vers v{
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
    if constexpr (requires { v.montantTTCVente = l.montantTTCVente; }) v.montantTTCVente = l.montantTTCVente;
    return v;
}

}  // namespace tavrin::ligne_document_isar
