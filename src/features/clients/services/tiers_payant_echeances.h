#pragma once

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "features/clients/models/tiers_payant.h"
#include "features/facturation/models/facture.h"
#include "features/users/models/user.h"
#include "features/ventes/models/vente.h"
#include "platform/date_time.h"

namespace tavrin {
class IsarDatabaseService;
class LanOperationRegistry;
}  // namespace tavrin
namespace tavrin::facturation {
class FacturationService;
}

namespace tavrin::clients {

// Where a covered sale stands towards its payer organisation.
enum class EcheanceStat { enAttente, facturee, partielle, reglee };
// The statement's status filter.
enum class FiltreStat { toutes, aFacturer, facturees, reglees };

// A global payer invoice is known by the start of its notes
// (facturation::kNotesFactureGlobale); the sales it covers are listed in its
// internal notes after this heading.
using facturation::kNotesFactureGlobale;
inline constexpr const char* kVentesCouvertes = "Ventes couvertes : ";

bool estFactureGlobaleTiersPayant(const facturation::Facture& f);
// The sale references named by a global invoice, trimmed; none without the heading.
std::vector<std::string> ventesCouvertes(const facturation::Facture& f);

// The statement of one payer organisation: its covered sales (not cancelled,
// newest first) and its global invoices (not cancelled, newest first), with
// each sale's share, what the payer settled of it and its status.
class EcheancesTiersPayant {
public:
    EcheancesTiersPayant() = default;
    // Keeps and orders what the statement shows from what was read.
    EcheancesTiersPayant(const std::string& tiersPayantId, std::vector<ventes::Vente> ventes,
                         std::vector<facturation::Facture> factures);

    const std::vector<ventes::Vente>& ventes() const { return ventes_; }
    const std::vector<facturation::Facture>& facturesGlobales() const { return factures_; }

    static double totalVente(const ventes::Vente& v);
    // The payer's share of the sale.
    static double montantTiers(const ventes::Vente& v);
    // What the payer settled of that share, through the global invoice
    // naming the sale: nothing before it is paid, all of it once paid, in
    // proportion while partly paid. The counter's "Tiers payant" payment is
    // the share owed, not a settlement.
    double montantTiersPaye(const ventes::Vente& v) const;
    double resteAPayer(const ventes::Vente& v) const;
    // The newest global invoice naming the sale's reference, or none.
    const facturation::Facture* factureForVente(const ventes::Vente& v) const;
    EcheanceStat statut(const ventes::Vente& v) const;
    const std::unordered_set<std::string>& ventesDejaFacturees() const { return dejaFacturees_; }
    // The sales still to invoice, in order.
    std::vector<const ventes::Vente*> ventesNonReglees() const;
    std::vector<const ventes::Vente*> ventesFiltered(FiltreStat filtre) const;

    double totalAFacturer() const;
    double totalFacture() const;
    double totalEncaisse() const;
    double totalRestantDu() const;

private:
    std::vector<ventes::Vente> ventes_;
    std::vector<facturation::Facture> factures_;
    std::unordered_set<std::string> dejaFacturees_;
    std::unordered_map<std::string, std::size_t> factureParReference_;
};

// "Facture globale" texts of the statement.
std::string texteNombreVentes(std::size_t n);  // "0 vente", "2 ventes"
std::string texteQuantite(double q);           // 3, 2.5

// --- the global invoice -----------------------------------------------------------

// The invoice lines of one sale for the payer's remaining share `part` of
// it, given the payer's share of each sale line (partsLignes, in the order
// of the lines, FacturationService::partsTiersPayantParLigne): one line per
// covered sale line at its share (scaled to what remains), none for a line
// the payer does not cover; one coverage line when no line bears a share (a
// sale without lines). Untaxed.
std::vector<facturation::LigneFacture> lignesFactureGlobale(const ventes::Vente& v, const std::vector<double>& partsLignes,
                                                            double part);

struct FactureGlobaleDemande {
    std::string tiersPayantId;
    std::vector<std::string> venteIds;  // in the offered order
    DateTime dateEcheance;
    std::optional<users::User> acteur;  // none: "Systeme"
};

// Invoices the asked sales to the payer in one invoice stored "envoyee",
// which posts nothing (the sales already debited the payer's share). The
// payer's global invoices are read again first, so that a sale another
// machine invoiced meanwhile is left out; none when no sale is left. On a
// client machine the server machine runs it once for the action's key.
std::optional<facturation::Facture> creerFactureGlobaleTiersPayant(IsarDatabaseService& db,
                                                                   facturation::FacturationService& facturation,
                                                                   const FactureGlobaleDemande& demande);

inline constexpr const char* kOpCreerFactureGlobaleTiersPayant = "creerFactureGlobaleTiersPayant";
void registerTiersPayantLanOperations(LanOperationRegistry& registry);

}  // namespace tavrin::clients
