/*
 * Writes a quote to JSON and builds one from JSON, for a type that has the field names used here.
 * The line, detail and enumeration types are taken from the quote type itself, so the code serves
 * two modules whose types are distinct. Writing adds derived amounts and validity values to the
 * stored fields, and reading ignores them because they are computed again. The caller checks that
 * the input is an object before reading, and sets the two stamps.
 */
#pragma once

#include "features/clients/models/adresse.h"
#include "features/facturation/models/montants_document.h"
#include "platform/json.h"

namespace tavrin::facturation::devis_document {

// The one JSON form of a quote, shared key for key by the quotes module's
// quote and the invoicing copy of it (distinct types with the same fields).
template <class Devis>
Json toJson(const Devis& d) {
    using Ligne = typename decltype(d.lignes)::value_type;
    using Detail = typename decltype(d.detailTva())::value_type;
    // The subtotal, discount and totals written below come from this one calculation and so agree
    // with each other.
    const montants::Totaux<Ligne> t(d.lignes, d.remiseGlobale, d.remiseGlobaleType);
    Json j = Json::object();
    // A stored field needs a key here and a matching entry in the reader below. With one and not
    // the other, a write followed by a read loses it without an error.
    j["id"] = json::value(d.id);
    j["numero"] = json::value(d.numero);
    j["type"] = json::value(d.type);
    j["clientId"] = json::value(d.clientId);
    j["clientNom"] = json::value(d.clientNom);
    j["clientAdresse"] = json::optValue(d.clientAdresse, [](const clients::Adresse& a) { return a.toJson(); });
    j["clientEmail"] = json::value(d.clientEmail);
    j["clientTelephone"] = json::value(d.clientTelephone);
    j["clientTva"] = json::value(d.clientTva);
    j["dateDevis"] = json::value(d.dateDevis);
    j["dateValidite"] = json::value(d.dateValidite);
    j["dureeValidite"] = json::value(d.dureeValidite);
    j["lignes"] = json::listValue(d.lignes, [](const Ligne& l) { return l.toJson(); });
    // From here on, derived amounts are mixed with stored fields. Changing sousTotalHT in a
    // document has no effect on the quote read from it, while changing remiseGlobale does.
    j["sousTotalHT"] = json::value(t.sousTotalHT);
    j["remiseGlobale"] = json::value(d.remiseGlobale);
    j["remiseGlobaleType"] = json::value(d.remiseGlobaleType);
    j["montantRemiseGlobale"] = json::value(t.montantRemiseGlobale);
    j["totalHT"] = json::value(t.totalHT());
    // The breakdown comes from the quote's own method, which makes its own calculation from the
    // same fields.
    j["detailTva"] = json::listValue(d.detailTva(), [](const Detail& x) { return x.toJson(); });
    j["totalTVA"] = json::value(t.totalTVA);
    j["totalTTC"] = json::value(t.totalTTC());
    j["statut"] = json::value(d.statut);
    j["factureId"] = json::value(d.factureId);
    j["dateConversion"] = json::value(d.dateConversion);
    j["raisonRefus"] = json::value(d.raisonRefus);
    j["devise"] = json::value(d.devise);
    j["tauxChange"] = json::value(d.tauxChange);
    j["notes"] = json::value(d.notes);
    j["notesInternes"] = json::value(d.notesInternes);
    j["mentionsLegales"] = json::value(d.mentionsLegales);
    j["piecesJointes"] = json::value(d.piecesJointes);
    j["createdBy"] = json::value(d.createdBy);
    j["createdByName"] = json::value(d.createdByName);
    j["createdAt"] = json::value(d.createdAt);
    j["updatedAt"] = json::value(d.updatedAt);
    // For the invoicing quote these two values follow the device clock, so two writes of an
    // unchanged quote can differ. Comparing written documents needs a fixed clock.
    j["estExpire"] = json::value(d.estExpire());
    j["joursRestants"] = json::value(d.joursRestants());
    return j;
}

// Every field but the two stamps, read from an object the caller has checked;
// each type reads its stamps its own way, before or after these fields.
template <class Devis>
Devis fromJsonSansDates(const Json& j) {
    using Type = decltype(Devis::type);
    using Statut = decltype(Devis::statut);
    using Ligne = typename decltype(Devis::lignes)::value_type;
    // Designated initialisers must follow the order in which the fields are declared, in both
    // quote types, or the template does not compile. They are also evaluated in that order, so the
    // first key that fails to read ends the whole read. The two stamps stay empty until the caller
    // fills them.
    return Devis{
        .id = json::requireString(j, "id"),
        .numero = json::requireString(j, "numero"),
        .type = json::enumOr(j, "type", Type::devis),
        .clientId = json::requireString(j, "clientId"),
        .clientNom = json::requireString(j, "clientNom"),
        .clientAdresse = json::optRecordOf(j, "clientAdresse", &clients::Adresse::fromJson),
        .clientEmail = json::optString(j, "clientEmail"),
        .clientTelephone = json::optString(j, "clientTelephone"),
        .clientTva = json::optString(j, "clientTva"),
        .dateDevis = json::requireDate(j, "dateDevis"),
        .dateValidite = json::requireDate(j, "dateValidite"),
        .dureeValidite = json::intTruncatedOr(j, "dureeValidite", 30),
        .lignes = json::listOf(j, "lignes", &Ligne::fromJson),
        .remiseGlobale = json::doubleOr(j, "remiseGlobale", 0),
        .remiseGlobaleType = json::stringOr(j, "remiseGlobaleType", "pourcentage"),
        .statut = json::enumOr(j, "statut", Statut::brouillon),
        .factureId = json::optString(j, "factureId"),
        .dateConversion = json::optDate(j, "dateConversion"),
        .raisonRefus = json::optString(j, "raisonRefus"),
        .devise = json::stringOr(j, "devise", "XAF"),
        .tauxChange = json::doubleOr(j, "tauxChange", 1),
        .notes = json::optString(j, "notes"),
        .notesInternes = json::optString(j, "notesInternes"),
        .mentionsLegales = json::optString(j, "mentionsLegales"),
        .piecesJointes = json::stringList(j, "piecesJointes"),
        .createdBy = json::createdBy(j),
        .createdByName = json::createdByName(j),
        .createdAt = {},
        .updatedAt = {},
    };
}

}  // namespace tavrin::facturation::devis_document
