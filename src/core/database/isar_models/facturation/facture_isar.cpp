/*
 * Declares the invoice columns and converts whole invoices, lines and address included, between
 * record and row. Saving turns enumerations into their names and the address into JSON text, then
 * converts each line in turn; loading reverses these steps. The two directions are not equally
 * strict: saving takes the record as it is, while loading replaces unknown names with fixed
 * defaults and throws on an address it cannot read. Struct, schema and both conversions must be
 * changed together when a field is added.
 */
#include "core/database/isar_models/facturation/facture_isar.h"

namespace tavrin {

// The function-local static is initialised once, even when several threads make the first call
// together, and the same object is returned from then on.
const store::CollectionSchema<FactureIsar>& FactureIsar::schema() {
    using namespace store;
    // The order of this list does not set the property numbers, which follow the sorted names;
    // numero is second here but has number 25. The key id has no number at all. uniqueReplace on
    // businessId turns the saving of an already stored invoice into a replacement.
    static const CollectionSchema<FactureIsar> s("FactureIsar", &FactureIsar::id, {
        prop("businessId", &FactureIsar::businessId, Index::uniqueReplace()),
        prop("numero", &FactureIsar::numero, Index::value()),
        prop("categorie", &FactureIsar::categorie),
        prop("type", &FactureIsar::type),
        prop("origine", &FactureIsar::origine),
        prop("origineId", &FactureIsar::origineId, Index::hash()),
        prop("commandeId", &FactureIsar::commandeId),
        prop("devisId", &FactureIsar::devisId),
        prop("clientId", &FactureIsar::clientId, Index::hash()),
        prop("clientNom", &FactureIsar::clientNom),
        prop("clientAdresseJson", &FactureIsar::clientAdresseJson),
        prop("clientEmail", &FactureIsar::clientEmail),
        prop("clientTelephone", &FactureIsar::clientTelephone),
        prop("clientTva", &FactureIsar::clientTva),
        prop("dateFacture", &FactureIsar::dateFacture, Index::value()),
        prop("dateEcheance", &FactureIsar::dateEcheance),
        prop("conditionPaiementId", &FactureIsar::conditionPaiementId),
        prop("conditionPaiementNom", &FactureIsar::conditionPaiementNom),
        prop("lignes", &FactureIsar::lignes),
        prop("remiseGlobale", &FactureIsar::remiseGlobale),
        prop("remiseGlobaleType", &FactureIsar::remiseGlobaleType),
        prop("montantRegle", &FactureIsar::montantRegle),
        prop("reglementIds", &FactureIsar::reglementIds),
        prop("soldeAutoriseEnTresorerie", &FactureIsar::soldeAutoriseEnTresorerie),
        prop("dateAutorisationSolde", &FactureIsar::dateAutorisationSolde),
        prop("statut", &FactureIsar::statut, Index::hash()),
        prop("devise", &FactureIsar::devise),
        prop("tauxChange", &FactureIsar::tauxChange),
        prop("journalId", &FactureIsar::journalId),
        prop("numeroEcriture", &FactureIsar::numeroEcriture),
        prop("referenceExterne", &FactureIsar::referenceExterne),
        prop("notes", &FactureIsar::notes),
        prop("notesInternes", &FactureIsar::notesInternes),
        prop("mentionsLegales", &FactureIsar::mentionsLegales),
        prop("piecesJointes", &FactureIsar::piecesJointes),
        prop("createdBy", &FactureIsar::createdBy),
        prop("createdByName", &FactureIsar::createdByName),
        prop("createdAt", &FactureIsar::createdAt),
        prop("validatedBy", &FactureIsar::validatedBy),
        prop("validatedByName", &FactureIsar::validatedByName),
        prop("validatedAt", &FactureIsar::validatedAt),
        prop("updatedAt", &FactureIsar::updatedAt),
    });
    return s;
}

// Fields are assigned one by one, so a forgotten one compiles and is stored with its default
// value. The round trip test notices this only when its sample invoice gives that field another
// value.
FactureIsar FactureIsar::fromDomain(const facturation::Facture& f) {
    // The key keeps its auto-increment default, even for an invoice already stored; it is
    // businessId that leads put to the existing row.
    FactureIsar r;
    r.businessId = f.id;
    r.numero = f.numero;
    // The name is copied into an owned string, so the text in the database is the enumerator's
    // name, such as partiellementPayee for a status. Renaming an enumerator would make rows
    // already written fall back to the default on reading.
    r.categorie = std::string(enumName(f.categorie));
    r.type = std::string(enumName(f.type));
    r.origine = std::string(enumName(f.origine));
    r.origineId = f.origineId;
    r.commandeId = f.commandeId;
    r.devisId = f.devisId;
    r.clientId = f.clientId;
    r.clientNom = f.clientNom;
    // Without an address the column stays empty. With only a street and a city the text is
    // {"adresse":"Rue 1","ville":"Douala","codePostal":null,"pays":null}, so absent parts are
    // written as null and read back as absent.
    if (f.clientAdresse) r.clientAdresseJson = json::dumpCompact(f.clientAdresse->toJson());
    r.clientEmail = f.clientEmail;
    r.clientTelephone = f.clientTelephone;
    r.clientTva = f.clientTva;
    r.dateFacture = f.dateFacture;
    r.dateEcheance = f.dateEcheance;
    r.conditionPaiementId = f.conditionPaiementId;
    r.conditionPaiementNom = f.conditionPaiementNom;
    r.lignes.reserve(f.lignes.size());
    // The lines keep their order; they are stored inside the invoice row, so replacing the row
    // replaces all of its lines.
    for (const auto& l : f.lignes) r.lignes.push_back(LigneFactureIsar::fromDomain(l));
    r.remiseGlobale = f.remiseGlobale;
    r.remiseGlobaleType = f.remiseGlobaleType;
    r.montantRegle = f.montantRegle;
    r.reglementIds = f.reglementIds;
    // The authorisation flag and its date are two separate columns, and nothing here makes them
    // agree.
    r.soldeAutoriseEnTresorerie = f.soldeAutoriseEnTresorerie;
    r.dateAutorisationSolde = f.dateAutorisationSolde;
    r.statut = std::string(enumName(f.statut));
    r.devise = f.devise;
    r.tauxChange = f.tauxChange;
    r.journalId = f.journalId;
    r.numeroEcriture = f.numeroEcriture;
    r.referenceExterne = f.referenceExterne;
    r.notes = f.notes;
    r.notesInternes = f.notesInternes;
    r.mentionsLegales = f.mentionsLegales;
    r.piecesJointes = f.piecesJointes;
    r.createdBy = f.createdBy;
    r.createdByName = f.createdByName;
    r.createdAt = f.createdAt;
    r.validatedBy = f.validatedBy;
    r.validatedByName = f.validatedByName;
    r.validatedAt = f.validatedAt;
    r.updatedAt = f.updatedAt;
    return r;
}

// Builds a new record and leaves the row as it was. Address and lines need more than a copy, so
// they are prepared first and then moved into the result.
facturation::Facture FactureIsar::toDomain() const {
    using namespace facturation;
    std::optional<clients::Adresse> adresse;
    // Text that is not JSON, JSON that is no object and a part of the wrong type all throw
    // JsonReadError. This happens before the record is built, so the caller gets no partly filled
    // invoice. An empty column skips the parsing and leaves the address absent.
    if (clientAdresseJson) adresse = clients::Adresse::fromJson(json::parseText(*clientAdresseJson));
    std::vector<LigneFacture> lignesDomaine;
    lignesDomaine.reserve(lignes.size());
    // Each line applies its own conversion, and the order of the stored list is kept.
    for (const auto& l : lignes) lignesDomaine.push_back(l.toDomain());
    // The initialisers must stay in the declaration order of the record. Names are matched
    // exactly, with a fixed fallback for each enumeration: a stored category "autre" gives client,
    // and a status "Payee" gives brouillon.
    return Facture{
        .id = businessId,
        .numero = numero,
        // The stored category never looks at the origin (the JSON reader does).
        .categorie = enumFromNameOr(categorie, CategorieFacture::client),
        .type = enumFromNameOr(type, TypeFacture::facture),
        .origine = enumFromNameOr(origine, OrigineFacture::manuelle),
        .origineId = origineId,
        .commandeId = commandeId,
        .devisId = devisId,
        .clientId = clientId,
        .clientNom = clientNom,
        .clientAdresse = std::move(adresse),
        .clientEmail = clientEmail,
        .clientTelephone = clientTelephone,
        .clientTva = clientTva,
        .dateFacture = dateFacture,
        .dateEcheance = dateEcheance,
        .conditionPaiementId = conditionPaiementId,
        .conditionPaiementNom = conditionPaiementNom,
        .lignes = std::move(lignesDomaine),
        .remiseGlobale = remiseGlobale,
        .remiseGlobaleType = remiseGlobaleType,
        .montantRegle = montantRegle,
        .reglementIds = reglementIds,
        .soldeAutoriseEnTresorerie = soldeAutoriseEnTresorerie,
        .dateAutorisationSolde = dateAutorisationSolde,
        .statut = enumFromNameOr(statut, StatutFacture::brouillon),
        .devise = devise,
        .tauxChange = tauxChange,
        .journalId = journalId,
        .numeroEcriture = numeroEcriture,
        .referenceExterne = referenceExterne,
        .notes = notes,
        .notesInternes = notesInternes,
        .mentionsLegales = mentionsLegales,
        .piecesJointes = piecesJointes,
        .createdBy = createdBy,
        .createdByName = createdByName,
        .createdAt = createdAt,
        .validatedBy = validatedBy,
        .validatedByName = validatedByName,
        .validatedAt = validatedAt,
        .updatedAt = updatedAt,
    };
}

}  // namespace tavrin
