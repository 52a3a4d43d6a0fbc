#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "features/ventes/models/session_caisse.h"
#include "platform/date_time.h"

namespace tavrin {

// The cash sessions of the local database, one object per session (by businessId).
struct SessionCaisseIsar {
    std::int64_t id = store::kAutoIncrement;
    std::string businessId{};
    std::string reference{};
    DateTime dateOuverture{};
    double fondCaisseInitial = 0;
    std::string caissierId{};
    std::string caissierNom{};
    std::optional<std::string> noteOuverture{};
    std::optional<DateTime> dateFermeture{};
    std::optional<double> fondCaisseFinal{};
    std::optional<double> ecartCaisse{};
    std::optional<std::string> noteFermeture{};
    std::optional<std::string> fermeParId{};
    std::optional<std::string> fermeParNom{};
    std::optional<std::string> compteVersementId{};
    std::optional<double> montantVerse{};
    std::optional<double> montantReportANouveau{};
    double totalVentesTTC = 0;
    std::int64_t nombreVentes = 0;
    double totalEspeces = 0;
    double totalCB = 0;
    double totalMobileMoney = 0;
    double totalCheques = 0;
    double totalVirements = 0;
    double totalAvoirs = 0;
    // The StatutCaisse name as text ("ouverte", "fermee"); queries compare the text.
    std::string statut = "ouverte";
    std::optional<DateTime> updatedAt{};

    static const store::CollectionSchema<SessionCaisseIsar>& schema();
    static SessionCaisseIsar fromDomain(const ventes::SessionCaisse& s);
    // A status text that names no value (the empty text included) reads as open.
    ventes::SessionCaisse toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& value) {
        return store::Filter::equalTo("businessId", value);
    }
    static store::Filter statutEqualTo(const std::string& value) { return store::Filter::equalTo("statut", value); }
    static store::Filter caissierIdEqualTo(const std::string& value) {
        return store::Filter::equalTo("caissierId", value);
    }
    // Both bounds included, compared as instants.
    static store::Filter dateOuvertureBetween(const DateTime& lower, const DateTime& upper) {
        return store::Filter::between("dateOuverture", lower, upper);
    }
    static store::Sort sortByDateOuvertureDesc() { return store::Sort::desc("dateOuverture"); }
};

}  // namespace tavrin
