#include "core/database/isar_models/fournisseurs/fournisseur_isar.h"

namespace tavrin {

const store::CollectionSchema<FournisseurIsar>& FournisseurIsar::schema() {
    using namespace store;
    using F = FournisseurIsar;
    // Created once, on the first call, and returned by reference from then on. The replacing
    // unique index on businessId is the sole index here, so lookups by code, nom or categorieId
    // have none to use. Declaration order is free, as the schema numbers its columns by sorted
    // name.
    static const CollectionSchema<F> s("FournisseurIsar", &F::id, {
        prop("businessId", &F::businessId, Index::uniqueReplace()),
        prop("code", &F::code),
        prop("nom", &F::nom),
        prop("contact", &F::contact),
        prop("telephone1", &F::telephone1),
        prop("telephone2", &F::telephone2),
        prop("email", &F::email),
        prop("siteWeb", &F::siteWeb),
        prop("adresse", &F::adresse),
        prop("ville", &F::ville),
        prop("pays", &F::pays),
        prop("codePostal", &F::codePostal),
        prop("categorieId", &F::categorieId),
        prop("conditionPaiement", &F::conditionPaiement, Index::none(), fournisseurs::ConditionPaiement::comptant),
        prop("delaiLivraisonJours", &F::delaiLivraisonJours),
        prop("remiseDefaut", &F::remiseDefaut),
        prop("numeroCompte", &F::numeroCompte),
        prop("banque", &F::banque),
        prop("rib", &F::rib),
        prop("numeroFiscal", &F::numeroFiscal),
        prop("registreCommerce", &F::registreCommerce),
        prop("notes", &F::notes),
        prop("logo", &F::logo),
        prop("actif", &F::actif),
        prop("canauxCommunicationJson", &F::canauxCommunicationJson),
        prop("totalAchats", &F::totalAchats),
        prop("nombreCommandes", &F::nombreCommandes),
        prop("derniereCommande", &F::derniereCommande),
        prop("createdAt", &F::createdAt),
        prop("updatedAt", &F::updatedAt),
        prop("createdBy", &F::createdBy),
        prop("createdByName", &F::createdByName),
    });
    return s;
}

// The key stays at kAutoIncrement, so saving the same supplier twice relies on the unique
// businessId to end up with one row. A field forgotten here keeps the row's default and raises no
// error.
FournisseurIsar FournisseurIsar::fromDomain(const fournisseurs::Fournisseur& f) {
    FournisseurIsar r;
    r.businessId = f.id;
    r.code = f.code;
    r.nom = f.nom;
    r.contact = f.contact;
    r.telephone1 = f.telephone1;
    r.telephone2 = f.telephone2;
    r.email = f.email;
    r.siteWeb = f.siteWeb;
    r.adresse = f.adresse;
    r.ville = f.ville;
    r.pays = f.pays;
    r.codePostal = f.codePostal;
    r.categorieId = f.categorieId;
    r.conditionPaiement = f.conditionPaiement;
    r.delaiLivraisonJours = f.delaiLivraisonJours;
    r.remiseDefaut = f.remiseDefaut;
    r.numeroCompte = f.numeroCompte;
    r.banque = f.banque;
    r.rib = f.rib;
    r.numeroFiscal = f.numeroFiscal;
    r.registreCommerce = f.registreCommerce;
    r.notes = f.notes;
    r.logo = f.logo;
    r.actif = f.actif;
    // Order and duplicates are kept: whatsapp, sms, whatsapp becomes
    // ["whatsapp","sms","whatsapp"], and an empty list becomes [].
    r.canauxCommunicationJson = json::dumpCompact(json::value(f.canauxCommunicationAcceptes));
    r.totalAchats = f.totalAchats;
    r.nombreCommandes = f.nombreCommandes;
    r.derniereCommande = f.derniereCommande;
    r.createdAt = f.createdAt;
    r.updatedAt = f.updatedAt;
    r.createdBy = f.createdBy;
    r.createdByName = f.createdByName;
    return r;
}

// Parses the channels before copying anything, so a row with unusable text yields an exception and
// no half-filled supplier.
fournisseurs::Fournisseur FournisseurIsar::toDomain() const {
    const Json canaux = json::parseText(canauxCommunicationJson);
    // Valid JSON is not enough: an object such as {"a":1} parses but is refused here. The content
    // of the array is left to canauxFromJson.
    if (!canaux.is_array()) throw JsonReadError::expected("canauxCommunicationJson", "liste attendue");
    fournisseurs::Fournisseur f;
    f.id = businessId;
    f.code = code;
    f.nom = nom;
    f.contact = contact;
    f.telephone1 = telephone1;
    f.telephone2 = telephone2;
    f.email = email;
    f.siteWeb = siteWeb;
    f.adresse = adresse;
    f.ville = ville;
    f.pays = pays;
    f.codePostal = codePostal;
    f.categorieId = categorieId;
    // Needs no name lookup, unlike the enums other rows keep as strings: the schema has already
    // turned the text into the enum, with comptant as its fallback.
    f.conditionPaiement = conditionPaiement;
    f.delaiLivraisonJours = delaiLivraisonJours;
    f.remiseDefaut = remiseDefaut;
    f.numeroCompte = numeroCompte;
    f.banque = banque;
    f.rib = rib;
    f.numeroFiscal = numeroFiscal;
    f.registreCommerce = registreCommerce;
    f.notes = notes;
    f.logo = logo;
    f.actif = actif;
    // Unknown entries do not throw: ["bogus"] and [5] both read as a single whatsapp.
    f.canauxCommunicationAcceptes = fournisseurs::Fournisseur::canauxFromJson(canaux);
    f.totalAchats = totalAchats;
    f.nombreCommandes = nombreCommandes;
    f.derniereCommande = derniereCommande;
    f.createdAt = createdAt;
    f.updatedAt = updatedAt;
    f.createdBy = createdBy;
    f.createdByName = createdByName;
    return f;
}

}  // namespace tavrin
