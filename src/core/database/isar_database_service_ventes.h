#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/devis/models/devis.h"
#include "features/tpe/models/tpe_transaction.h"
#include "features/ventes/models/commande.h"
#include "features/ventes/models/session_caisse.h"
#include "features/ventes/models/vente.h"
#include "platform/date_time.h"
#include "platform/dispatcher.h"
#include "platform/json.h"
#include "platform/subscription.h"

namespace tavrin {

class IsarDatabaseService;

// What the period figures read of a sale: its date, status, client, global
// discount, lines and payments, without the rest of the record. Amounts are
// worked out as ventes::Vente works them out, to the last bit.
struct VenteWindowRow {
    struct Ligne {
        std::string articleId;
        std::string articleNom;
        double quantite = 0;
        double prixUnitaireHT = 0;
        double remise = 0;
        std::optional<double> prixAchat;
        double tva = 0;  // percent, held in the VAT-inclusive price
        std::optional<std::string> formuleId;  // a set menu's line
        double montantHT() const;
    };
    struct Paiement {
        ventes::TypePaiement type = ventes::TypePaiement::especes;
        double montant = 0;
        // Paid by the client's payer organisation, not by the client.
        bool tiersPayant = false;
    };
    std::string id;
    std::string reference;
    DateTime date;
    ventes::StatutVente statut = ventes::StatutVente::brouillon;
    std::optional<std::string> clientId;
    std::optional<std::string> clientNom;
    std::optional<std::string> validatedBy;
    std::string createdByName;
    std::optional<std::string> notes;
    double remiseGlobale = 0;
    std::vector<Ligne> lignes;
    std::vector<Paiement> paiements;
    // The stored lines were not JSON text (server machine only): read as none.
    bool lignesIllisibles = false;

    double sousTotal() const;
    double remiseMontant() const;
    // What the payer organisation's payments cover of the net total, by the
    // sales' one rule (ventes::partTiersPayant), and what is left the
    // client's own.
    double partTiers() const;
    double partClient() const;
    static VenteWindowRow of(const ventes::Vente& v);
    bool operator==(const VenteWindowRow&) const = default;
};

// The local database service's operations on sales, orders, cash sessions,
// the quotes module's quotes and payment-terminal transactions;
// IsarDatabaseService inherits them.
class IsarVentesOperations {
public:
    // --- sales -----------------------------------------------------------------
    Subscription watchVentes(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    // Newest first.
    std::vector<ventes::Vente> getVentes();
    std::int64_t countVentes();
    std::optional<ventes::Vente> getVenteById(const std::string& id);
    // The sales of one client, newest first; sales without a client never match.
    std::vector<ventes::Vente> getVentesByClient(const std::string& clientId);
    // The sales a payer organisation covers, newest first, through the
    // payer index on the server machine.
    std::vector<ventes::Vente> getVentesByTiersPayant(const std::string& tiersPayantId);
    // The sales validated by that user (without a validating user when none
    // is given), newest first, read through the validatedBy index.
    std::vector<ventes::Vente> getVentesByValidatedBy(const std::optional<std::string>& userId);
    // The sales dated between start and end, both included, newest first.
    std::vector<ventes::Vente> getVentesByDateRange(const DateTime& start, const DateTime& end);
    // The same sales, in the same order, read for the figures: on a server
    // machine through the date index, only the columns the figures use, the
    // lines and payments scanned once from their stored text; on a client
    // machine from the repository's sales. A row whose stored text the store's
    // decoding refuses is left out with a diagnostic, as the full read leaves it out.
    // With a client name, only the sales whose client name is exactly that one
    // (bound in the read on a server machine).
    std::vector<VenteWindowRow> readVentesWindow(const DateTime& start, const DateTime& end,
                                                 const std::optional<std::string>& clientNom = std::nullopt);
    // The quantity of every article over the lines of all stored sales,
    // whatever their status, summed in one read (lines without an article
    // are left out).
    std::map<std::string, double> getQuantitesVenduesParArticle();
    // Turnover ("caToday", "caWeek", "caMonth") and number of sales
    // ("nombreVentesToday", ...) of today, this week (from Monday) and this
    // month, up to the next local midnight (excluded); only the sales validated
    // by userId when one is given. Turnover counts paid sales only.
    Json getVentesStats(const std::optional<std::string>& userId = std::nullopt);
    void addVente(const ventes::Vente& v);
    void updateVente(const ventes::Vente& v);
    void deleteVente(const std::string& id);

    // --- orders ----------------------------------------------------------------
    Subscription watchCommandes(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    // Newest first (dateCreation).
    std::vector<ventes::Commande> getCommandes();
    std::int64_t countCommandes();
    // Orders that still hold stock by their status (neither cancelled nor
    // invoiced), read through the status index, newest first.
    std::vector<ventes::Commande> getCommandesOuvertes();
    std::optional<ventes::Commande> getCommandeById(const std::string& id);
    void addCommande(const ventes::Commande& c);
    void updateCommande(const ventes::Commande& c);
    void deleteCommande(const std::string& id);
    // "CMD-", the year's last two digits and the year's next order number on
    // six digits. Drawn from the year's counter, so that no two orders (nor two
    // tills) ever share a reference, deletions included.
    std::string generateCommandeReference();

    // --- cash sessions -----------------------------------------------------------
    Subscription watchSessionsCaisse(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    // Newest first (dateOuverture).
    std::vector<ventes::SessionCaisse> getSessionsCaisse();
    std::int64_t countSessionsCaisse();
    // The open session stored first, if any.
    std::optional<ventes::SessionCaisse> getSessionCaisseOuverte();
    std::optional<ventes::SessionCaisse> getSessionCaisseOuverteParCaissier(const std::string& caissierId);
    // Sessions opened between start and end, both included, newest first.
    std::vector<ventes::SessionCaisse> getSessionsCaisseByDateRange(const DateTime& start, const DateTime& end);
    void addSessionCaisse(const ventes::SessionCaisse& s);
    void updateSessionCaisse(const ventes::SessionCaisse& s);
    void deleteSessionCaisse(const std::string& id);
    // "POS-", today as ddMMyyyy, "-", the cashier's initials, "-" and the
    // day's next session number on three digits, drawn from the day's counter.
    std::string generateSessionCaisseReference(const std::string& caissierNom);

    // --- quotes of the quotes module -------------------------------------------------
    Subscription watchDevis(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    // Storage order.
    std::vector<devis::Devis> getDevis();
    std::int64_t countDevis();
    std::optional<devis::Devis> getDevisById(const std::string& id);
    // The quotes of one client, through the clientId index on a server
    // machine (the repository's list, filtered, on a client machine), in the
    // kind's order.
    std::vector<devis::Devis> getDevisByClient(const std::string& clientId);
    void addDevis(const devis::Devis& d);
    // Replaces the stored quote of the same identifier (or stores it); its
    // change event says "update" either way.
    void updateDevis(const devis::Devis& d);
    // Records a "delete" event even when nothing was stored.
    void deleteDevis(const std::string& id);

    // --- payment-terminal transactions ------------------------------------------------
    // No change event and no deletion log: the payment service is their source.
    Subscription watchTpeTransactions(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    // Newest first (createdAt).
    std::vector<tpe::TpeTransaction> getTpeTransactions();
    // Stores the transaction under its identifier (replacing, or adding it).
    void updateTpeTransaction(const tpe::TpeTransaction& t);
    // Refused on a client machine (kClientModeUnavailable).
    void deleteTpeTransaction(const std::string& id);

protected:
    IsarVentesOperations() = default;
    ~IsarVentesOperations() = default;

private:
    IsarDatabaseService& service();
    // Two upper-case letters for a cashier's name: first letters of the first
    // and last words, the first two letters of a single word, "XX" when blank.
    static std::string initiales(std::string_view nom);
};

}  // namespace tavrin
