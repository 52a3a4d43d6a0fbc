/*
 * Describes a payment to the store and copies it between its embedded and domain forms without
 * changing any value.
 */
#include "core/database/isar_models/embedded/paiement_embedded.h"

namespace tavrin {

const store::EmbeddedSchema<PaiementEmbedded>& PaiementEmbedded::schema() {
    using namespace store;
    using P = PaiementEmbedded;
    // type is given especes as its default, the same value as the field's own initialiser; the two
    // should stay equal. Index::none() is there to reach that argument.
    static const EmbeddedSchema<P> s("PaiementEmbedded", {
        prop("id", &P::id),
        prop("type", &P::type, Index::none(), ventes::TypePaiement::especes),
        prop("montant", &P::montant),
        prop("reference", &P::reference),
        prop("date", &P::date),
        prop("nomMode", &P::nomMode),
        prop("sessionCaisseId", &P::sessionCaisseId),
    });
    return s;
}

PaiementEmbedded PaiementEmbedded::fromDomain(const ventes::Paiement& p) {
    return PaiementEmbedded{
        .id = p.id,
        .type = p.type,
        .montant = p.montant,
        .reference = p.reference,
        .date = p.date,
        .nomMode = p.nomMode,
        .sessionCaisseId = p.sessionCaisseId,
    };
}

ventes::Paiement PaiementEmbedded::toDomain() const {
    // nomMode comes third here and sixth in the embedded type, because initialisers must follow
    // each type's own declaration order.
    return ventes::Paiement{
        .id = id,
        .type = type,
        .nomMode = nomMode,
        .montant = montant,
        .reference = reference,
        .date = date,
        .sessionCaisseId = sessionCaisseId,
    };
}

}  // namespace tavrin
