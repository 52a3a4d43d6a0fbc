#pragma once

#include <QColor>
#include <QString>

#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "features/devis/models/devis.h"
#include "features/facturation/models/facture.h"
#include "features/ventes/models/vente.h"
#include "platform/date_time.h"

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::clients {

// One sale, invoice or quote of a client as the client file lists it: the
// header figures, the statistics and the history all read these.
struct Transaction {
    std::string id;
    std::string reference;  // the sale's reference, the invoice's or quote's number
    std::string type;       // "vente", "facture" or "devis"
    DateTime date;
    double montant = 0;
    QString statut;         // the badge label, also the grouping key
    QRgb couleur = 0;
    std::string icone;      // icon name
    std::optional<ventes::Vente> vente;  // the source sale of a "vente"
    // Counts in the purchase total: a sale or a validated invoice, never a
    // quote, a draft, a proforma or anything cancelled.
    bool achat = false;
};

// A sale's amount: each line's quantity × unit price less its discount per
// cent, the whole less the global discount per cent.
double clientDetailMontantVente(const ventes::Vente& v);

// Label, colour and icon of each status.
struct ClientDetailStatut {
    QString label;
    QRgb couleur;
    const char* icone;
};
// An unknown status value throws std::out_of_range.
ClientDetailStatut clientDetailStatut(ventes::StatutVente s);
ClientDetailStatut clientDetailStatut(facturation::StatutFacture s);
ClientDetailStatut clientDetailStatut(devis::StatutDevis s);

// An invoice that stands for one of these sales (its number is the sale's
// reference, it was made from the sale, or refers to it): the sale already
// counts that purchase.
bool clientDetailFactureDeVente(const facturation::Facture& f, const std::vector<ventes::Vente>& ventes);

// An invoice that bills the client on its own: not a sale's, not a proforma,
// neither a draft nor cancelled.
bool clientDetailFactureFacturee(const facturation::Facture& f, const std::vector<ventes::Vente>& ventes);

// The sales, then the invoices, then the quotes, unsorted. An invoice whose
// number is one of the sales' references is the same purchase and is left
// out. A record whose transaction cannot be built is skipped with a console
// line.
std::vector<Transaction> consolidateTransactions(const std::vector<ventes::Vente>& ventes,
                                                 const std::vector<facturation::Facture>& factures,
                                                 const std::vector<devis::Devis>& devis);

// What a client bought: the one figure of the client file's "Total achats"
// and of the directory's "Achats". Its sales neither drafts nor cancelled,
// at the client's own share (what a payer organisation covers is the
// payer's), and its invoices that bill it on their own (not a sale's, not a
// proforma, neither drafts nor cancelled), tax included.
struct VenteAchetee {
    std::string id;
    std::string reference;
    ventes::StatutVente statut = ventes::StatutVente::brouillon;
    double partClient = 0;
};
bool clientDetailVenteAchat(ventes::StatutVente s);
bool clientDetailFactureAchat(const facturation::Facture& f);
double achatsDuClient(std::span<const VenteAchetee> ventes, std::span<const facturation::Facture* const> factures);
double achatsDuClient(const std::vector<ventes::Vente>& ventes, const std::vector<facturation::Facture>& factures);
// Every client's purchases by client id (a client who bought nothing is
// absent), from one read of the sales and one of the invoices, whatever the
// number of clients.
std::unordered_map<std::string, double> achatsDesClients(IsarDatabaseService& db);

}  // namespace tavrin::clients
