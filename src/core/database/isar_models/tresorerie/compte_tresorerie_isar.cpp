#include "core/database/isar_models/tresorerie/compte_tresorerie_isar.h"

namespace tavrin {

const store::CollectionSchema<CompteTresorerieIsar>& CompteTresorerieIsar::schema() {
    using namespace store;
    using R = CompteTresorerieIsar;
    // Built on the first call and shared afterwards. Entries stand in name order, matching the
    // property ids: banque is 0, type 17, updatedAt 18. The last argument on statut and type is
    // what a null or unknown text reads as.
    static const CollectionSchema<R> s("CompteTresorerieIsar", &R::id, {
        prop("banque", &R::banque),
        prop("businessId", &R::businessId, Index::uniqueReplace()),
        prop("createdAt", &R::createdAt),
        prop("description", &R::description),
        prop("devise", &R::devise),
        prop("estActif", &R::estActif, Index::value()),
        prop("estParDefaut", &R::estParDefaut, Index::value()),
        prop("nom", &R::nom),
        prop("numero", &R::numero, Index::uniqueHash()),
        prop("numeroCompte", &R::numeroCompte),
        prop("numeroTelephone", &R::numeroTelephone),
        prop("operateurMobile", &R::operateurMobile),
        prop("peutDecaisser", &R::peutDecaisser),
        prop("peutEncaisser", &R::peutEncaisser),
        prop("soldeCourant", &R::soldeCourant),
        prop("soldeInitial", &R::soldeInitial),
        prop("statut", &R::statut, Index::none(), tresorerie::StatutCompte::actif),
        prop("type", &R::type, Index::hash(), tresorerie::TypeCompte::banque),
        prop("updatedAt", &R::updatedAt),
    });
    return s;
}

// The key is left at auto-increment, so an edit finds its old row only through businessId. Nothing
// is checked here; a duplicate numero comes to light at the put.
CompteTresorerieIsar CompteTresorerieIsar::fromDomain(const tresorerie::CompteTresorerie& c) {
    return CompteTresorerieIsar{
        .businessId = c.id,
        .numero = c.numero,
        .nom = c.nom,
        .type = c.type,
        .banque = c.banque,
        .numeroCompte = c.numeroCompte,
        .operateurMobile = c.operateurMobile,
        .numeroTelephone = c.numeroTelephone,
        .soldeInitial = c.soldeInitial,
        .soldeCourant = c.soldeCourant,
        .devise = c.devise,
        .statut = c.statut,
        .estActif = c.estActif,
        .peutEncaisser = c.peutEncaisser,
        .peutDecaisser = c.peutDecaisser,
        .description = c.description,
        .estParDefaut = c.estParDefaut,
        .createdAt = c.createdAt,
        .updatedAt = c.updatedAt,
    };
}

// The store's own key is dropped. The enums need no check, since their fallbacks were applied when
// the row was read.
tresorerie::CompteTresorerie CompteTresorerieIsar::toDomain() const {
    return tresorerie::CompteTresorerie{
        .id = businessId,
        .numero = numero,
        .nom = nom,
        .type = type,
        .banque = banque,
        .numeroCompte = numeroCompte,
        .operateurMobile = operateurMobile,
        .numeroTelephone = numeroTelephone,
        .soldeInitial = soldeInitial,
        .soldeCourant = soldeCourant,
        .devise = devise,
        .statut = statut,
        .estActif = estActif,
        .peutEncaisser = peutEncaisser,
        .peutDecaisser = peutDecaisser,
        .description = description,
        .estParDefaut = estParDefaut,
        .createdAt = createdAt,
        .updatedAt = updatedAt,
    };
}

}  // namespace tavrin
