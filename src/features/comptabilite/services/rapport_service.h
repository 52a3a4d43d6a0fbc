#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "features/comptabilite/models/compte.h"
#include "platform/date_time.h"

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::comptabilite {

// One trial-balance row. Its balance, totalDebit − totalCredit, is a debit
// balance when positive.
struct SoldeCompte {
    std::string compteId;
    std::string numero;
    std::string libelle;
    ClasseCompte classe = ClasseCompte::classe4_tiers;
    double totalDebit = 0;
    double totalCredit = 0;
};

struct LigneGrandLivre {
    DateTime date;
    std::string journalCode;
    std::string numeroEcriture;
    // The line's label, else the entry's.
    std::string libelle;
    double debit = 0;
    double credit = 0;
    // Debits minus credits from the first line of the period.
    double soldeCumule = 0;
    std::optional<std::string> lettrage;
};

// A page of an account's ledger, with the whole period's figures.
struct PageGrandLivre {
    // The lines from the page's first (counted from 0 over the period), their
    // running balances counted from the period's first line.
    std::vector<LigneGrandLivre> lignes;
    std::size_t premier = 0;
    std::size_t totalLignes = 0;
    double totalDebit = 0;
    double totalCredit = 0;
    // Debits minus credits over the period.
    double soldeFinal = 0;
};

// Headings with their amounts, in order of first use.
using Rubriques = std::vector<std::pair<std::string, double>>;

struct CompteResultatData {
    Rubriques charges;
    Rubriques produits;
    double totalCharges = 0;
    double totalProduits = 0;
    // A profit when positive.
    double resultat = 0;
};

struct BilanData {
    Rubriques actif;
    Rubriques passif;
    double totalActif() const;
    double totalPassif() const;
};

// The accounting statements. Read only; every report sums the posted lines
// (validated and closed entries) once, grouped by account, in the store.
//
// Nothing posted is left out: a line whose compteId names no account counts
// for the account bearing its compteNumero, else for a row of its own made
// from the line's number and label; inactive accounts keep their movements.
// So the trial balance is even whenever the entries are, and the balance
// sheet's two sides agree. On a client machine each report is one read
// route of the server machine, which computes it from its own summaries and
// checks the asking account's right (rapport_lan.h); a refusal or an absent
// server raises.
//
// It only reads and keeps no state between calls, so the screens call it
// on their worker threads (a year of entries is a long read).
class RapportService {
public:
    static RapportService& instance();
    explicit RapportService(IsarDatabaseService& db);

    // Both ends included; rows with movements, by numero (text order).
    std::vector<SoldeCompte> getBalance(const DateTime& start, const DateTime& end,
                                        std::optional<ClasseCompte> classeFilter = std::nullopt);
    // Exactly the lines of the account's trial-balance row, by date then
    // entry number. Raises "Compte non trouvé" when neither an account nor a
    // posted line bears the identifier.
    std::vector<LigneGrandLivre> getGrandLivre(const std::string& compteId, const DateTime& start,
                                               const DateTime& end);
    // Lines [premier, premier + nombre) of that ledger and the period's
    // totals. Only the days the page covers are read; the lines before it
    // come from the kept day summaries.
    PageGrandLivre getGrandLivrePage(const std::string& compteId, const DateTime& start, const DateTime& end,
                                     std::size_t premier, std::size_t nombre);
    CompteResultatData getCompteResultat(const DateTime& start, const DateTime& end);
    // From 1 January 00:00 (local) of the date's year to the date.
    BilanData getBilan(const DateTime& date);

    // The statements from an already computed trial balance.
    static CompteResultatData compteResultatDe(const std::vector<SoldeCompte>& balance);
    static BilanData bilanDe(const std::vector<SoldeCompte>& balance);
    // The class of an account number by its first digit; none for 0, 9 or
    // anything else.
    static std::optional<ClasseCompte> classeFromNumero(const std::string& numero);

private:
    double _getResultat(const DateTime& start, const DateTime& end);

    IsarDatabaseService& db_;
};

}  // namespace tavrin::comptabilite
