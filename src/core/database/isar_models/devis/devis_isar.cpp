#include "core/database/isar_models/devis/devis_isar.h"

#include "platform/json.h"

namespace tavrin {

const store::CollectionSchema<DevisIsar>& DevisIsar::schema() {
    using namespace store;
    using D = DevisIsar;
    static const CollectionSchema<D> s("DevisIsar", &D::id, {
        prop("businessId", &D::businessId, Index::uniqueReplace()),
        prop("numero", &D::numero, Index::value()),
        prop("type", &D::type),
        prop("clientId", &D::clientId),
        prop("clientNom", &D::clientNom),
        prop("clientAdresseJson", &D::clientAdresseJson),
        prop("clientEmail", &D::clientEmail),
        prop("clientTelephone", &D::clientTelephone),
        prop("clientTva", &D::clientTva),
        prop("dateDevis", &D::dateDevis),
        prop("dateValidite", &D::dateValidite),
        prop("dureeValidite", &D::dureeValidite),
        prop("lignes", &D::lignes),
        prop("remiseGlobale", &D::remiseGlobale),
        prop("remiseGlobaleType", &D::remiseGlobaleType),
        prop("statut", &D::statut),
        prop("factureId", &D::factureId),
        prop("dateConversion", &D::dateConversion),
        prop("raisonRefus", &D::raisonRefus),
        prop("devise", &D::devise),
        prop("tauxChange", &D::tauxChange),
        prop("notes", &D::notes),
        prop("notesInternes", &D::notesInternes),
        prop("mentionsLegales", &D::mentionsLegales),
        prop("piecesJointes", &D::piecesJointes),
        prop("createdBy", &D::createdBy),
        prop("createdByName", &D::createdByName),
        prop("createdAt", &D::createdAt),
        prop("updatedAt", &D::updatedAt),
    });
    return s;
}

DevisIsar DevisIsar::fromDomain(const devis::Devis& d) {
    DevisIsar o{
        .businessId = d.id,
        .numero = d.numero,
        .type = std::string(enumName(d.type)),
        .clientId = d.clientId,
        .clientNom = d.clientNom,
        .clientAdresseJson = d.clientAdresse ? std::optional<std::string>(json::dumpCompact(d.clientAdresse->toJson()))
                                             : std::nullopt,
        .clientEmail = d.clientEmail,
        .clientTelephone = d.clientTelephone,
        .clientTva = d.clientTva,
        .dateDevis = d.dateDevis,
        .dateValidite = d.dateValidite,
        .dureeValidite = d.dureeValidite,
        .remiseGlobale = d.remiseGlobale,
        .remiseGlobaleType = d.remiseGlobaleType,
        .statut = std::string(enumName(d.statut)),
        .factureId = d.factureId,
        .dateConversion = d.dateConversion,
        .raisonRefus = d.raisonRefus,
        .devise = d.devise,
        .tauxChange = d.tauxChange,
        .notes = d.notes,
        .notesInternes = d.notesInternes,
        .mentionsLegales = d.mentionsLegales,
        .piecesJointes = d.piecesJointes,
        .createdBy = d.createdBy,
        .createdByName = d.createdByName,
        .createdAt = d.createdAt,
        .updatedAt = d.updatedAt,
    };
    o.lignes.reserve(d.lignes.size());
    for (const auto& l : d.lignes) o.lignes.push_back(LigneDevisIsar::fromDomain(l));
    return o;
}

devis::Devis DevisIsar::toDomain() const {
    std::optional<clients::Adresse> adresse;
    if (clientAdresseJson) adresse = clients::Adresse::fromJson(json::parseText(*clientAdresseJson));
    devis::Devis d{
        .id = businessId,
        .numero = numero,
        .type = enumFromNameOr(type, devis::TypeDevis::devis),
        .clientId = clientId,
        .clientNom = clientNom,
        .clientAdresse = std::move(adresse),
        .clientEmail = clientEmail,
        .clientTelephone = clientTelephone,
        .clientTva = clientTva,
        .dateDevis = dateDevis,
        .dateValidite = dateValidite,
        .dureeValidite = dureeValidite,
        .remiseGlobale = remiseGlobale,
        .remiseGlobaleType = remiseGlobaleType,
        .statut = enumFromNameOr(statut, devis::StatutDevis::brouillon),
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
    d.lignes.reserve(lignes.size());
    for (const auto& l : lignes) d.lignes.push_back(l.toDomain());
    return d;
}

bool DevisIsar::deleteByBusinessId(const store::Collection<DevisIsar>& collection, const std::string& businessId) {
    return collection.query().where(businessIdEqualTo(businessId)).deleteAll() == 1;
}

}  // namespace tavrin
