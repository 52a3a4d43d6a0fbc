#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::ventes {

enum class StatutCaisse { ouverte, fermee };

constexpr auto enumTable(StatutCaisse) { return EnumTable<StatutCaisse, 2>{"StatutCaisse", {"ouverte", "fermee"}}; }

// One cash-desk session, from the opening float to the closing count.
struct SessionCaisse {
    std::string id{};
    std::string reference{};
    DateTime dateOuverture{};
    double fondCaisseInitial = 0;
    std::string caissierId{};
    std::string caissierNom{};
    std::optional<std::string> noteOuverture{};
    std::optional<DateTime> dateFermeture{};
    std::optional<double> fondCaisseFinal{};
    // Counted cash minus expected cash (float plus cash takings).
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
    // Card and mobile-money takings together; the mobile-money part alone below.
    double totalCB = 0;
    double totalMobileMoney = 0;
    double totalCheques = 0;
    double totalVirements = 0;
    double totalAvoirs = 0;
    StatutCaisse statut = StatutCaisse::ouverte;
    std::optional<DateTime> updatedAt{};

    // Opened on today's local calendar date (device clock). A UTC opening
    // time is taken in local time first, so that a session opened just after
    // local midnight counts as today's.
    bool estDuJour() const;
    // Closing minus opening; the device clock stands in while the session is open.
    Duration dureeSession() const;
    // "2h 5min": whole hours, then the minutes beyond them.
    std::string dureeFormatee() const;
    // The card takings alone, without the mobile money that totalCB holds too.
    double totalCarte() const { return totalCB - totalMobileMoney; }

    struct Changes {
        std::optional<DateTime> dateFermeture{};
        std::optional<double> fondCaisseFinal{};
        std::optional<double> ecartCaisse{};
        std::optional<std::string> noteFermeture{};
        std::optional<std::string> fermeParId{};
        std::optional<std::string> fermeParNom{};
        std::optional<std::string> compteVersementId{};
        std::optional<double> montantVerse{};
        std::optional<double> montantReportANouveau{};
        std::optional<double> totalVentesTTC{};
        std::optional<std::int64_t> nombreVentes{};
        std::optional<double> totalEspeces{};
        std::optional<double> totalCB{};
        std::optional<double> totalCheques{};
        std::optional<double> totalVirements{};
        std::optional<double> totalAvoirs{};
        std::optional<StatutCaisse> statut{};
        std::optional<DateTime> updatedAt{};
    };
    SessionCaisse copyWith(const Changes& c) const;

    Json toJson() const;
    static SessionCaisse fromJson(const Json& j);

    bool operator==(const SessionCaisse&) const = default;
};

}  // namespace tavrin::ventes
