#include "core/database/isar_models/facturation/devis_facturation_isar.h"

namespace tavrin {

const store::CollectionSchema<DevisFacturationIsar>& DevisFacturationIsar::schema() {
    using namespace store;
    static const CollectionSchema<DevisFacturationIsar> s("DevisFacturationIsar", &DevisFacturationIsar::id, {
        prop("businessId", &DevisFacturationIsar::businessId, Index::uniqueReplace()),
        prop("numero", &DevisFacturationIsar::numero, Index::hash()),
        prop("type", &DevisFacturationIsar::type),
        prop("clientId", &DevisFacturationIsar::clientId, Index::hash()),
        prop("clientNom", &DevisFacturationIsar::clientNom),
        prop("clientAdresseJson", &DevisFacturationIsar::clientAdresseJson),
        prop("clientEmail", &DevisFacturationIsar::clientEmail),
        prop("clientTelephone", &DevisFacturationIsar::clientTelephone),
        prop("clientTva", &DevisFacturationIsar::clientTva),
        prop("dateDevis", &DevisFacturationIsar::dateDevis),
        prop("dateValidite", &DevisFacturationIsar::dateValidite),
        prop("dureeValidite", &DevisFacturationIsar::dureeValidite),
        prop("lignes", &DevisFacturationIsar::lignes),
        prop("remiseGlobale", &DevisFacturationIsar::remiseGlobale),
        prop("remiseGlobaleType", &DevisFacturationIsar::remiseGlobaleType),
        prop("statut", &DevisFacturationIsar::statut, Index::hash()),
        prop("factureId", &DevisFacturationIsar::factureId),
        prop("dateConversion", &DevisFacturationIsar::dateConversion),
        prop("raisonRefus", &DevisFacturationIsar::raisonRefus),
        prop("devise", &DevisFacturationIsar::devise),
        prop("tauxChange", &DevisFacturationIsar::tauxChange),
        prop("notes", &DevisFacturationIsar::notes),
        prop("notesInternes", &DevisFacturationIsar::notesInternes),
        prop("mentionsLegales", &DevisFacturationIsar::mentionsLegales),
        prop("piecesJointes", &DevisFacturationIsar::piecesJointes),
        prop("createdBy", &DevisFacturationIsar::createdBy),
        prop("createdByName", &DevisFacturationIsar::createdByName),
        prop("createdAt", &DevisFacturationIsar::createdAt),
        prop("updatedAt", &DevisFacturationIsar::updatedAt),
    });
    return s;
}

DevisFacturationIsar DevisFacturationIsar::fromDomain(const facturation::Devis& d) {
    DevisFacturationIsar r;
    r.businessId = d.id;
    r.numero = d.numero;
    r.type = std::string(enumName(d.type));
    r.clientId = d.clientId;
    r.clientNom = d.clientNom;
    if (d.clientAdresse) r.clientAdresseJson = json::dumpCompact(d.clientAdresse->toJson());
    r.clientEmail = d.clientEmail;
    r.clientTelephone = d.clientTelephone;
    r.clientTva = d.clientTva;
    r.dateDevis = d.dateDevis;
    r.dateValidite = d.dateValidite;
    r.dureeValidite = d.dureeValidite;
    r.lignes.reserve(d.lignes.size());
    for (const auto& l : d.lignes) r.lignes.push_back(LigneDevisFacturationIsar::fromDomain(l));
    r.remiseGlobale = d.remiseGlobale;
    r.remiseGlobaleType = d.remiseGlobaleType;
    r.statut = std::string(enumName(d.statut));
    r.factureId = d.factureId;
    r.dateConversion = d.dateConversion;
    r.raisonRefus = d.raisonRefus;
    r.devise = d.devise;
    r.tauxChange = d.tauxChange;
    r.notes = d.notes;
    r.notesInternes = d.notesInternes;
    r.mentionsLegales = d.mentionsLegales;
    r.piecesJointes = d.piecesJointes;
    r.createdBy = d.createdBy;
    r.createdByName = d.createdByName;
    r.createdAt = d.createdAt;
    r.updatedAt = d.updatedAt;
    return r;
}

facturation::Devis DevisFacturationIsar::toDomain() const {
    using namespace facturation;
    std::optional<clients::Adresse> adresse;
    if (clientAdresseJson) adresse = clients::Adresse::fromJson(json::parseText(*clientAdresseJson));
    std::vector<LigneDevis> lignesDomaine;
    lignesDomaine.reserve(lignes.size());
    for (const auto& l : lignes) lignesDomaine.push_back(l.toDomain());
    return Devis{
        .id = businessId,
        .numero = numero,
        .type = enumFromNameOr(type, TypeDevis::devis),
        .clientId = clientId,
        .clientNom = clientNom,
        .clientAdresse = std::move(adresse),
        .clientEmail = clientEmail,
        .clientTelephone = clientTelephone,
        .clientTva = clientTva,
        .dateDevis = dateDevis,
        .dateValidite = dateValidite,
        .dureeValidite = dureeValidite,
        .lignes = std::move(lignesDomaine),
        .remiseGlobale = remiseGlobale,
        .remiseGlobaleType = remiseGlobaleType,
        .statut = enumFromNameOr(statut, StatutDevis::brouillon),
        .factureId = factureId,
        .dateConversion = dateConversion,
        .raisonRefus = raisonRefus,
        .devise = devise,
        .tauxChange = tauxChange,
        .notes = notes,
        .notesInternes = notesInternes,
        .mentionsLegales = mentionsLegales,
        .piecesJointes = piecesJointes,
        .createdBy = createdBy,
        .createdByName = createdByName,
        .createdAt = createdAt,
        .updatedAt = updatedAt,
    };
}

}  // namespace tavrin
