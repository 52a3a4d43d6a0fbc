#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/clients/models/adresse.h"
#include "features/facturation/models/ligne_facture.h"
#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::facturation {

enum class StatutFacture {
    brouillon,
    validee,
    envoyee,
    partiellementPayee,
    payee,
    annulee,
    nonRemboursee,
    remboursee,
    partiellementRemboursee
};
constexpr auto enumTable(StatutFacture) {
    return EnumTable<StatutFacture, 9>{"StatutFacture",
                                       {"brouillon", "validee", "envoyee", "partiellementPayee", "payee", "annulee",
                                        "nonRemboursee", "remboursee", "partiellementRemboursee"}};
}

enum class TypeFacture { facture, proforma, acompte };
constexpr auto enumTable(TypeFacture) {
    return EnumTable<TypeFacture, 3>{"TypeFacture", {"facture", "proforma", "acompte"}};
}

enum class CategorieFacture { client, fournisseur };
constexpr auto enumTable(CategorieFacture) {
    return EnumTable<CategorieFacture, 2>{"CategorieFacture", {"client", "fournisseur"}};
}

enum class OrigineFacture { vente, commande, devis, manuelle, abonnement, achat };
constexpr auto enumTable(OrigineFacture) {
    return EnumTable<OrigineFacture, 6>{"OrigineFacture",
                                        {"vente", "commande", "devis", "manuelle", "abonnement", "achat"}};
}

// Computed from the amounts and the application clock, written by name, never read back.
enum class StatutPaiement { paye, partiel, nonPaye, enRetard };
constexpr auto enumTable(StatutPaiement) {
    return EnumTable<StatutPaiement, 4>{"StatutPaiement", {"paye", "partiel", "nonPaye", "enRetard"}};
}

// At or below this remainder a document counts as paid, everywhere in the system.
inline constexpr double kSeuilSoldeRegle = 0.01;

// A client or supplier invoice. Built with designated initialisers: the
// default member initialisers are the constructor's defaults, and the
// required fields are those without a meaningful default (id, numero, type,
// origine, clientId, clientNom, clientEmail, dates, lignes, notes, createdBy...).
struct Facture {
    // One entry of the VAT breakdown: the base after the global discount and its VAT.
    struct DetailTva {
        double taux = 0;
        double baseHT = 0;
        double montantTva = 0;
        Json toJson() const;
    };

    std::string id{};
    std::string numero{};
    CategorieFacture categorie = CategorieFacture::client;
    TypeFacture type = TypeFacture::facture;
    OrigineFacture origine = OrigineFacture::manuelle;
    std::optional<std::string> origineId{};
    std::optional<std::string> commandeId{};
    std::optional<std::string> devisId{};
    std::string clientId{};
    std::string clientNom{};
    std::optional<clients::Adresse> clientAdresse{};
    std::optional<std::string> clientEmail{};
    std::optional<std::string> clientTelephone{};
    std::optional<std::string> clientTva{};
    DateTime dateFacture{};
    DateTime dateEcheance{};
    std::optional<std::string> conditionPaiementId{};
    std::optional<std::string> conditionPaiementNom{};
    std::vector<LigneFacture> lignes{};
    double remiseGlobale = 0;
    // "montant": remiseGlobale is an amount; any other text: a percentage of the subtotal.
    std::string remiseGlobaleType = "pourcentage";
    double montantRegle = 0;
    std::vector<std::string> reglementIds{};
    // The balance of a partly paid invoice may be collected at the treasury desk.
    bool soldeAutoriseEnTresorerie = false;
    std::optional<DateTime> dateAutorisationSolde{};
    StatutFacture statut = StatutFacture::brouillon;
    std::string devise = "XAF";
    double tauxChange = 1;
    std::optional<std::string> journalId{};
    std::optional<std::string> numeroEcriture{};
    std::optional<std::string> referenceExterne{};
    std::optional<std::string> notes{};
    std::optional<std::string> notesInternes{};
    std::optional<std::string> mentionsLegales{};
    std::vector<std::string> piecesJointes{};
    std::string createdBy{};
    std::string createdByName{};
    DateTime createdAt{};
    std::optional<std::string> validatedBy{};
    std::optional<std::string> validatedByName{};
    std::optional<DateTime> validatedAt{};
    DateTime updatedAt{};

    // The fields a copy may change. A field not given, or given as none, keeps
    // its value: a copy can fill or change a field, never empty it.
    struct Changes {
        std::optional<std::string> clientEmail{};
        std::optional<std::string> clientId{};
        std::optional<std::string> clientNom{};
        std::optional<std::string> clientTelephone{};
        std::optional<std::string> conditionPaiementId{};
        std::optional<std::string> conditionPaiementNom{};
        std::optional<DateTime> dateAutorisationSolde{};
        std::optional<DateTime> dateEcheance{};
        std::optional<DateTime> dateFacture{};
        std::optional<std::vector<LigneFacture>> lignes{};
        std::optional<double> montantRegle{};
        std::optional<std::string> notes{};
        std::optional<std::string> notesInternes{};
        std::optional<std::vector<std::string>> reglementIds{};
        std::optional<double> remiseGlobale{};
        std::optional<std::string> remiseGlobaleType{};
        std::optional<bool> soldeAutoriseEnTresorerie{};
        std::optional<StatutFacture> statut{};
        std::optional<TypeFacture> type{};
        std::optional<DateTime> updatedAt{};
        std::optional<DateTime> validatedAt{};
        std::optional<std::string> validatedBy{};
        std::optional<std::string> validatedByName{};
    };
    Facture copyWith(const Changes& c) const;

    // Totals, worked out again from the lines on each call.
    double sousTotalHT() const;
    double montantRemiseGlobale() const;
    double totalHT() const;
    double totalTVA() const;
    double totalTTC() const;
    double montantRestant() const;  // negative when overpaid
    std::vector<DetailTva> detailTva() const;
    StatutPaiement statutPaiement() const;
    // Whole days past dateEcheance by the application clock; 0 once paid.
    std::int64_t joursRetard() const;
    std::int64_t nombreArticles() const;

    bool estPayee() const;
    bool estEnRetard() const;
    // Something but not everything has been paid.
    bool estFactureAcompte() const;
    bool peutEtreValidee() const;

    Json toJson() const;
    // Throws JsonReadError on a missing required key, a value of the wrong
    // JSON type or a date text that does not parse.
    static Facture fromJson(const Json& j);
};

// Why an invoice's dates lie outside what its form offers, on the calendar
// of today: the invoice date from 1 January of last year to 1 January of
// next year, the due date from the invoice's day to 1 January of the year
// after next. None when both lie within. Held at creation and at every edit.
std::optional<std::string> factureDatesHorsDuFormulaire(const Facture& f, const DateTime& today);
// A global payer invoice is known by the start of its notes: it bills the
// payer's share of sales already sold at the counter.
inline constexpr const char* kNotesFactureGlobale = "Facture globale tiers payant";
// The payer organisation's share invoice of a sale.
bool isFactureTiersPayant(const Facture& f);

// An invoice that is turnover of its own: a client's invoice in force (not a
// draft, cancelled or a proforma) that no sale stands for (neither a sale's
// invoice, its payer share, nor a payer's statement of sales). The paid
// counter sales and these invoices make the turnover every screen shows.
bool estChiffreAffairesPropre(const Facture& f);
// What the invoice adds to that turnover: its total with taxes, or nothing.
double chiffreAffairesPropre(const Facture& f);

}  // namespace tavrin::facturation
