#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin::comptabilite {

// `brouillon` entries are left out of the balances; `cloturee` counts like
// `validee` and only arrives from stored or received data.
enum class StatutEcriture { brouillon, validee, cloturee };

constexpr auto enumTable(StatutEcriture) {
    return EnumTable<StatutEcriture, 3>{"StatutEcriture", {"brouillon", "validee", "cloturee"}};
}

// The label of the pair of lines by which a sale's entry takes its goods
// out of stock at their cost.
inline constexpr std::string_view kLibelleCoutMarchandisesVendues = "Coût des marchandises vendues ";

// What a reversal writes before the label of the entry it mirrors, and of
// each of its lines.
inline constexpr std::string_view kLibelleAnnulation = "Annulation ";

// The label of the line by which a sale's entry books the payer
// organisation's share on the clients' account, followed by the sale's
// reference: that line is the payer's, the entry's other lines on the
// clients' account are its client's.
inline constexpr std::string_view kLibelleTiersPayant = "Tiers payant ";

// Whether a line of a sale's entry, or of that entry's reversal, books the
// payer's share.
inline bool ligneDuTiersPayant(std::string_view libelle) {
    if (libelle.starts_with(kLibelleAnnulation)) libelle.remove_prefix(kLibelleAnnulation.size());
    return libelle.starts_with(kLibelleTiersPayant);
}

// One line of a journal entry; the account's number and label are copied in
// when the line is made.
struct LigneEcriture {
    std::string id;
    std::string compteId;
    std::string compteNumero;
    std::string compteLibelle;
    std::string libelle;
    double debit = 0;
    double credit = 0;
    std::optional<std::string> lettrage;
    std::optional<DateTime> dateLettrage;
    std::optional<DateTime> dateEcheance;

    // Ten keys. The amounts default to 0; the five texts are required.
    Json toJson() const;
    static LigneEcriture fromJson(const Json& j);

    bool operator==(const LigneEcriture&) const = default;
};

// A double-entry journal entry.
struct Ecriture {
    std::string id;
    std::string numero;  // journal code, "-", year, "-", counter on five digits
    std::string journalId;
    std::string journalCode;
    DateTime date;
    std::string libelle;
    std::vector<LigneEcriture> lignes;
    StatutEcriture statut = StatutEcriture::brouillon;
    // The document that caused an automatic entry; at most one is set.
    std::optional<std::string> factureId;
    std::optional<std::string> reglementId;
    std::optional<std::string> operationTresorerieId;
    std::optional<std::string> venteId;
    std::string createdBy;      // "system" without a user
    std::string createdByName;  // "Système" without a user
    DateTime createdAt;
    std::optional<std::string> validatedBy;
    std::optional<std::string> validatedByName;
    std::optional<DateTime> validatedAt;
    DateTime updatedAt;

    // Sums in line order, from 0.
    double totalDebit() const;
    // What the entry moved, as a list of entries shows it: its debits, less
    // the cost of the goods that a sale's entry (or its mirror) takes out of
    // stock beside the sale, so that a 350 sale reads 350; an entry of that
    // cost alone (the books' upgrade adds one beside an older sale's) reads
    // as the cost.
    double montant() const;
    double totalCredit() const;
    // Balanced when the totals differ by strictly less than 0.01, unrounded;
    // a NaN amount makes the entry unbalanced.
    bool estEquilibree() const;

    // 19 keys. Reading is strict: "lignes" is required (an empty list is
    // fine), and only the status has a fallback (`brouillon`, for anything but
    // a bare value name).
    Json toJson() const;
    static Ecriture fromJson(const Json& j);

    bool operator==(const Ecriture&) const = default;
};

}  // namespace tavrin::comptabilite
