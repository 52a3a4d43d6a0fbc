#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/clients/models/adresse.h"
#include "features/devis/models/ligne_devis.h"
#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::devis {

enum class TypeDevis { devis, estimation };

constexpr auto enumTable(TypeDevis) { return EnumTable<TypeDevis, 2>{"TypeDevis", {"devis", "estimation"}}; }

enum class StatutDevis { brouillon, envoye, accepte, refuse, expire, converti };

constexpr auto enumTable(StatutDevis) {
    return EnumTable<StatutDevis, 6>{"StatutDevis", {"brouillon", "envoye", "accepte", "refuse", "expire", "converti"}};
}

// One rate of a quote's VAT breakdown, after the global discount. Written,
// never read: the breakdown is always recomputed from the lines.
struct DetailTva {
    double taux = 0;
    double baseHT = 0;
    double montantTva = 0;

    Json toJson() const;
    bool operator==(const DetailTva&) const = default;
};

// A priced offer to a client, prices before VAT. Every amount is derived
// from the lines on each call; none is stored.
struct Devis {
    std::string id{};
    std::string numero{};
    TypeDevis type = TypeDevis::devis;
    std::string clientId{};
    std::string clientNom{};
    std::optional<clients::Adresse> clientAdresse{};
    std::optional<std::string> clientEmail{};
    std::optional<std::string> clientTelephone{};
    std::optional<std::string> clientTva{};
    DateTime dateDevis{};
    DateTime dateValidite{};
    std::int64_t dureeValidite = 30;  // days
    std::vector<LigneDevis> lignes{};
    double remiseGlobale = 0;
    std::string remiseGlobaleType = "pourcentage";  // "montant": an amount; anything else: a percentage
    StatutDevis statut = StatutDevis::brouillon;
    std::optional<std::string> factureId{};
    std::optional<DateTime> dateConversion{};
    std::optional<std::string> raisonRefus{};
    std::string devise = "XAF";
    double tauxChange = 1;
    std::optional<std::string> notes{};
    std::optional<std::string> notesInternes{};
    std::optional<std::string> mentionsLegales{};
    std::vector<std::string> piecesJointes{};
    std::string createdBy{};
    std::string createdByName{};
    DateTime createdAt{};
    DateTime updatedAt{};

    double sousTotalHT() const;
    double montantRemiseGlobale() const;
    double totalHT() const;
    // The global discount lowers the VAT of every rate in the same proportion.
    double totalTVA() const;
    double totalTTC() const;
    // One entry per rate, by ascending rate.
    std::vector<DetailTva> detailTva() const;
    std::int64_t nombreArticles() const;
    // Whole days left until dateValidite (device clock), negative once past.
    std::int64_t joursRestants() const;
    bool estExpire() const;
    bool peutEtreConverti() const;
    bool peutEtreEnvoye() const;

    struct Changes {
        std::optional<TypeDevis> type{};
        std::optional<std::string> clientId{};
        std::optional<std::string> clientNom{};
        std::optional<clients::Adresse> clientAdresse{};
        std::optional<std::string> clientEmail{};
        std::optional<std::string> clientTelephone{};
        std::optional<DateTime> dateDevis{};
        std::optional<DateTime> dateValidite{};
        std::optional<std::int64_t> dureeValidite{};
        std::optional<std::vector<LigneDevis>> lignes{};
        std::optional<double> remiseGlobale{};
        std::optional<std::string> remiseGlobaleType{};
        std::optional<StatutDevis> statut{};
        std::optional<std::string> factureId{};
        std::optional<DateTime> dateConversion{};
        std::optional<std::string> raisonRefus{};
        std::optional<std::string> notes{};
    };
    // Every change is stamped: callers pass the application clock's now.
    Devis copyWith(const Changes& c, const DateTime& updatedAt) const;

    Json toJson() const;
    static Devis fromJson(const Json& j);
};

}  // namespace tavrin::devis
