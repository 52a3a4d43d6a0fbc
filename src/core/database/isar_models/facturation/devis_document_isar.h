/*
 * Converts quotes between domain and stored form for two modules whose types are distinct but
 * share their member names. depuisDomaine builds the row and versDomaine rebuilds the quote; the
 * caller names the result type and the argument type is deduced. A field added to the quotes must
 * appear in both functions and in both modules' types, or it is lost on the way or does not
 * compile.
 */
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "features/clients/models/adresse.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::devis_document_isar {

// The stored quotes of both modules (distinct types, distinct collections)
// copy to and from their domain quote the same way: the address as its
// compact JSON text, the type and status as their value names.

template <class Isar, class Devis>
Isar depuisDomaine(const Devis& d) {
    using LigneIsar = typename decltype(Isar::lignes)::value_type;
    // The line type above comes from the element type of the row's own list, so each module
    // converts its lines with its own fromDomain. The row's key is not set here.
    Isar r;
    r.businessId = d.id;
    r.numero = d.numero;
    r.type = std::string(enumName(d.type));
    r.clientId = d.clientId;
    r.clientNom = d.clientNom;
    // Without an address the column stays absent, which versDomaine reads back as no address.
    if (d.clientAdresse) r.clientAdresseJson = json::dumpCompact(d.clientAdresse->toJson());
    r.clientEmail = d.clientEmail;
    r.clientTelephone = d.clientTelephone;
    r.clientTva = d.clientTva;
    r.dateDevis = d.dateDevis;
    r.dateValidite = d.dateValidite;
    r.dureeValidite = d.dureeValidite;
    r.lignes.reserve(d.lignes.size());
    for (const auto& l : d.lignes) r.lignes.push_back(LigneIsar::fromDomain(l));
    r.remiseGlobale = d.remiseGlobale;
    r.remiseGlobaleType = d.remiseGlobaleType;
    // The name is stored, not the number, so reordering the enumerators does not change the
    // meaning of existing rows.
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

// Throws JsonReadError when the stored address is not an address object.
template <class Devis, class Isar>
Devis versDomaine(const Isar& r) {
    using Type = decltype(Devis::type);
    using Statut = decltype(Devis::statut);
    // Stays empty when the column is absent. A text that is present gets parsed, even an empty
    // one, so a bad address makes the whole quote fail to read instead of being dropped.
    std::optional<clients::Adresse> adresse;
    if (r.clientAdresseJson) adresse = clients::Adresse::fromJson(json::parseText(*r.clientAdresseJson));
    // Takes its type from the quote, so the lines become those of the module being read.
    decltype(Devis::lignes) lignes;
    lignes.reserve(r.lignes.size());
    for (const auto& l : r.lignes) lignes.push_back(l.toDomain());
    // The order of the initialisers must match the declaration order in both modules' quotes. Both
    // also need a type value named devis and a status value named brouillon, the fallbacks for
    // unknown names: a stored status "Brouillon2", for instance, would read as a draft without an
    // error.
    return Devis{
        .id = r.businessId,
        .numero = r.numero,
        .type = enumFromNameOr(r.type, Type::devis),
        .clientId = r.clientId,
        .clientNom = r.clientNom,
        .clientAdresse = std::move(adresse),
        .clientEmail = r.clientEmail,
        .clientTelephone = r.clientTelephone,
        .clientTva = r.clientTva,
        .dateDevis = r.dateDevis,
        .dateValidite = r.dateValidite,
        .dureeValidite = r.dureeValidite,
        .lignes = std::move(lignes),
        .remiseGlobale = r.remiseGlobale,
        .remiseGlobaleType = r.remiseGlobaleType,
        .statut = enumFromNameOr(r.statut, Statut::brouillon),
        .factureId = r.factureId,
        .dateConversion = r.dateConversion,
        .raisonRefus = r.raisonRefus,
        .devise = r.devise,
        .tauxChange = r.tauxChange,
        .notes = r.notes,
        .notesInternes = r.notesInternes,
        .mentionsLegales = r.mentionsLegales,
        .piecesJointes = r.piecesJointes,
        .createdBy = r.createdBy,
        .createdByName = r.createdByName,
        .createdAt = r.createdAt,
        .updatedAt = r.updatedAt,
    };
}

}  // namespace tavrin::devis_document_isar
