/*
 * Describes the four address fields to the store and copies them between the embedded and the
 * domain address.
 */
#include "core/database/isar_models/embedded/adresse_embedded.h"

namespace tavrin {

const store::EmbeddedSchema<AdresseEmbedded>& AdresseEmbedded::schema() {
    using namespace store;
    static const EmbeddedSchema<AdresseEmbedded> s("AdresseEmbedded", {
        prop("adresse", &AdresseEmbedded::adresse),
        prop("ville", &AdresseEmbedded::ville),
        prop("codePostal", &AdresseEmbedded::codePostal),
        prop("pays", &AdresseEmbedded::pays),
    });
    return s;
}

AdresseEmbedded AdresseEmbedded::fromDomain(const clients::Adresse& a) {
    return AdresseEmbedded{.adresse = a.adresse, .ville = a.ville, .codePostal = a.codePostal, .pays = a.pays};
}

clients::Adresse AdresseEmbedded::toDomain() const {
    return clients::Adresse{.adresse = adresse, .ville = ville, .codePostal = codePostal, .pays = pays};
}

}  // namespace tavrin
