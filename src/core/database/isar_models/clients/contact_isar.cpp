#include "core/database/isar_models/clients/contact_isar.h"

namespace tavrin {

// The description is a function-local static: built on the first call, in a thread-safe way, and
// shared afterwards. Callers may keep its address, as a store opened with &ContactIsar::schema()
// does.
const store::CollectionSchema<ContactIsar>& ContactIsar::schema() {
    using namespace store;
    using C = ContactIsar;
    // The storage key is passed apart from the list, so the 45 properties get ids 0 to 44. Ids
    // follow name order, not the order written here: aUneAdresse is 0 because 'U' sorts before the
    // 'c' of accepteMail. uniqueReplace on businessId makes a put with a known id replace the
    // stored row. The last argument of type is what unknown text reads as, so 'entreprise' gives
    // individu; Index::none() is spelled out to reach that position. The filters in the header use
    // these names as text.
    static const CollectionSchema<C> s("ContactIsar", &C::id, {
        prop("businessId", &C::businessId, Index::uniqueReplace()),
        prop("code", &C::code),
        prop("type", &C::type, Index::none(), clients::ContactType::individu),
        prop("titre", &C::titre),
        prop("nom", &C::nom, Index::value()),
        prop("prenom", &C::prenom),
        prop("fonction", &C::fonction),
        prop("parentId", &C::parentId),
        prop("telephone1", &C::telephone1),
        prop("telephone2", &C::telephone2),
        prop("email", &C::email),
        prop("siteWeb", &C::siteWeb),
        prop("dateNaissance", &C::dateNaissance),
        prop("photo", &C::photo),
        prop("tva", &C::tva),
        prop("tags", &C::tags),
        prop("langue", &C::langue),
        prop("vendeurId", &C::vendeurId),
        prop("estTiersPayant", &C::estTiersPayant),
        prop("tiersPayantId", &C::tiersPayantId),
        prop("couvertureTiers", &C::couvertureTiers),
        prop("groupeTiersId", &C::groupeTiersId),
        prop("adresseFacturation", &C::adresseFacturation),
        prop("adresseLivraison", &C::adresseLivraison),
        prop("aUneAdresse", &C::aUneAdresse),
        prop("adresseLivraisonDifferente", &C::adresseLivraisonDifferente),
        prop("accepteSMS", &C::accepteSMS),
        prop("accepteWhatsApp", &C::accepteWhatsApp),
        prop("accepteMail", &C::accepteMail),
        prop("utiliseEcommerce", &C::utiliseEcommerce),
        prop("estAbonne", &C::estAbonne),
        prop("estClient", &C::estClient, Index::hash()),
        prop("estFournisseur", &C::estFournisseur),
        prop("numeroCarteFidelite", &C::numeroCarteFidelite),
        prop("totalAchats", &C::totalAchats),
        prop("nombreCommandes", &C::nombreCommandes),
        prop("pointsFidelite", &C::pointsFidelite),
        prop("groupeId", &C::groupeId),
        prop("remise", &C::remise),
        prop("noteInterne", &C::noteInterne),
        prop("actif", &C::actif),
        prop("createdAt", &C::createdAt),
        prop("updatedAt", &C::updatedAt),
        prop("syncPending", &C::syncPending),
        prop("deletePending", &C::deletePending),
    });
    return s;
}

// Starts from a default row, so the result has no storage key yet and both push flags are down. A
// caller that wants the row pushed sets syncPending or deletePending on it before the put.
ContactIsar ContactIsar::fromDomain(const clients::Contact& c) {
    ContactIsar r;
    // The record's id becomes businessId; the row's own id stays kAutoIncrement until the store
    // assigns one.
    r.businessId = c.id;
    r.code = c.code;
    r.type = c.type;
    r.titre = c.titre;
    r.nom = c.nom;
    r.prenom = c.prenom;
    r.fonction = c.fonction;
    r.parentId = c.parentId;
    r.telephone1 = c.telephone1;
    r.telephone2 = c.telephone2;
    r.email = c.email;
    r.siteWeb = c.siteWeb;
    r.dateNaissance = c.dateNaissance;
    r.photo = c.photo;
    r.tva = c.tva;
    // Copies the list, so later changes to the contact's tags do not reach the row.
    r.tags = c.tags;
    r.langue = c.langue;
    r.vendeurId = c.vendeurId;
    r.estTiersPayant = c.estTiersPayant;
    r.tiersPayantId = c.tiersPayantId;
    r.couvertureTiers = c.couvertureTiers;
    r.groupeTiersId = c.groupeTiersId;
    // The test is for presence, not content: an address with nothing filled in is still stored as
    // an address, and a missing one stays missing. Dereferencing without the test would be
    // undefined for a contact with no address.
    if (c.adresseFacturation) r.adresseFacturation = AdresseEmbedded::fromDomain(*c.adresseFacturation);
    if (c.adresseLivraison) r.adresseLivraison = AdresseEmbedded::fromDomain(*c.adresseLivraison);
    r.aUneAdresse = c.aUneAdresse;
    r.adresseLivraisonDifferente = c.adresseLivraisonDifferente;
    r.accepteSMS = c.accepteSMS;
    r.accepteWhatsApp = c.accepteWhatsApp;
    r.accepteMail = c.accepteMail;
    r.utiliseEcommerce = c.utiliseEcommerce;
    r.estAbonne = c.estAbonne;
    r.estClient = c.estClient;
    r.estFournisseur = c.estFournisseur;
    r.numeroCarteFidelite = c.numeroCarteFidelite;
    r.totalAchats = c.totalAchats;
    r.nombreCommandes = c.nombreCommandes;
    r.pointsFidelite = c.pointsFidelite;
    r.groupeId = c.groupeId;
    // Kept, so that a card stored here and served or pushed again does not
    // lose its discount everywhere.
    r.remise = c.remise;
    r.noteInterne = c.noteInterne;
    r.actif = c.actif;
    // Copied as given, UTC or local; it is the trip through the store that turns dates into local
    // values of the same instant.
    r.createdAt = c.createdAt;
    r.updatedAt = c.updatedAt;
    return r;
}

// Reverse of fromDomain, field by field. The storage key and the push flags have no counterpart in
// the record and stop here, so converting a row and saving the result again starts with both flags
// down.
clients::Contact ContactIsar::toDomain() const {
    clients::Contact c;
    // Callers get the business id, not the numeric storage key.
    c.id = businessId;
    c.code = code;
    c.type = type;
    c.titre = titre;
    c.nom = nom;
    c.prenom = prenom;
    c.fonction = fonction;
    c.parentId = parentId;
    c.telephone1 = telephone1;
    c.telephone2 = telephone2;
    c.email = email;
    c.siteWeb = siteWeb;
    c.dateNaissance = dateNaissance;
    c.photo = photo;
    c.tva = tva;
    c.tags = tags;
    c.langue = langue;
    c.vendeurId = vendeurId;
    c.estTiersPayant = estTiersPayant;
    c.tiersPayantId = tiersPayantId;
    c.couvertureTiers = couvertureTiers;
    c.groupeTiersId = groupeTiersId;
    // Keeps the difference between no address and an empty one, as on the way in.
    if (adresseFacturation) c.adresseFacturation = adresseFacturation->toDomain();
    if (adresseLivraison) c.adresseLivraison = adresseLivraison->toDomain();
    c.aUneAdresse = aUneAdresse;
    c.adresseLivraisonDifferente = adresseLivraisonDifferente;
    c.accepteSMS = accepteSMS;
    c.accepteWhatsApp = accepteWhatsApp;
    c.accepteMail = accepteMail;
    c.utiliseEcommerce = utiliseEcommerce;
    c.estAbonne = estAbonne;
    c.estClient = estClient;
    c.estFournisseur = estFournisseur;
    c.numeroCarteFidelite = numeroCarteFidelite;
    c.totalAchats = totalAchats;
    c.nombreCommandes = nombreCommandes;
    c.pointsFidelite = pointsFidelite;
    c.groupeId = groupeId;
    // Optional on both sides: a row without a discount gives a contact without one, not a discount
    // of 0.
    c.remise = remise;
    c.noteInterne = noteInterne;
    c.actif = actif;
    c.createdAt = createdAt;
    c.updatedAt = updatedAt;
    return c;
}

}  // namespace tavrin
