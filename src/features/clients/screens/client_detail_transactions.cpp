/*
 * Turns a client's sales, invoices and quotes into display rows and works out what clients bought.
 * The rows and the totals share one rule: sales are walked first to collect their references and
 * ids, then an invoice matching one of them is dropped because the sale already carries the
 * purchase. The status functions give each row its badge and throw on a value outside the
 * enumeration, which consolidateTransactions catches record by record. For all clients at once,
 * achatsDesClients groups the documents by client id and runs achatsDuClient on each group, or
 * asks the server machine when there is no local database.
 */
#include "features/clients/screens/client_detail_transactions.h"

#include <functional>
#include <set>
#include <stdexcept>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository.h"
#include "core/repository/lan_operation_key.h"
#include "features/clients/services/client_directory_lan_operations.h"

#include "features/devis/services/devis_pdf_service.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/facturation/services/facturation_service.h"
#include "platform/enum_table.h"
#include "platform/log.h"

namespace tavrin::clients {

namespace {

// A QRgb holds alpha, red, green and blue, one byte each, so the leading FF makes each colour
// fully opaque.
constexpr QRgb cdtOrange = 0xFFFF9800;
constexpr QRgb cdtBlue = 0xFF2196F3;
constexpr QRgb cdtGreen = 0xFF4CAF50;
constexpr QRgb cdtRed = 0xFFF44336;
constexpr QRgb cdtPurple = 0xFF9C27B0;
constexpr QRgb cdtAmber = 0xFFFFC107;
constexpr QRgb cdtGrey = 0xFF9E9E9E;

// Being noreturn, it can end a function that must return a value. The message names the kind of
// document, for example "statut inconnu: vente".
[[noreturn]] void cdtUnknown(const char* what) { throw std::out_of_range(std::string("statut inconnu: ") + what); }

// An invoice that stands for one of the client's sales (its number or the
// reference it names is a sale's, or it was made from one): the sale counts it.
template <class References, class Ids>
bool cdtFactureDeVente(const facturation::Facture& f, const References& references, const Ids& venteIds) {
    // References and Ids are templates so that both plain string sets and sets with a transparent
    // comparator can be passed.
    if (references.contains(f.numero)) return true;
    // origineId is compared with sale ids only when the origin is a sale; an id coming from
    // another kind of origin must not match by chance.
    if (f.origine == facturation::OrigineFacture::vente && f.origineId && venteIds.contains(*f.origineId)) return true;
    return f.referenceExterne && references.contains(*f.referenceExterne);
}


}  // namespace

// What a payer organisation covers is the payer's purchase, not the client's.
double clientDetailMontantVente(const ventes::Vente& v) { return v.partClient(); }

// The switch has no default, so a compiler that checks enumerations can point out a status added
// without its case. A value that matches no enumerator, such as one cast from an integer, drops
// out of the switch to cdtUnknown.
ClientDetailStatut clientDetailStatut(ventes::StatutVente s) {
    using enum ventes::StatutVente;
    switch (s) {
    case brouillon: return {"Brouillon", cdtOrange, "edit"};
    case validee: return {"Validée", cdtBlue, "check_circle"};
    case payee: return {QString::fromUtf8("Payée"), cdtGreen, "payments"};
    case annulee: return {QString::fromUtf8("Annulée"), cdtRed, "cancel"};
    case enAttenteDestockage: return {QString::fromUtf8("En attente déstockage"), cdtOrange, "hourglass_empty"};
    }
    cdtUnknown("vente");
}

ClientDetailStatut clientDetailStatut(facturation::StatutFacture s) {
    using enum facturation::StatutFacture;
    // The status in words, as the invoice screens write it.
    const QString label = facturation::statutPresentation(s).label;
    switch (s) {
    case brouillon: return {label, cdtOrange, "edit"};
    case validee: return {label, cdtBlue, "check_circle"};
    case envoyee: return {label, cdtPurple, "send"};
    case partiellementPayee: return {label, cdtAmber, "schedule"};
    case payee: return {label, cdtGreen, "payments"};
    case annulee: return {label, cdtRed, "cancel"};
    case nonRemboursee: return {label, cdtOrange, "pending_actions"};
    case remboursee: return {label, cdtGreen, "check_circle"};
    case partiellementRemboursee: return {label, cdtAmber, "schedule"};
    }
    cdtUnknown("facture");
}

// Takes its wording from the quote PDF service, so the badge and that service cannot drift apart;
// only the colour and icon are chosen here.
ClientDetailStatut clientDetailStatut(devis::StatutDevis s) {
    using enum devis::StatutDevis;
    const QString label = QString::fromStdString(devis::DevisPdfService::statutLabel(s));
    switch (s) {
    case brouillon: return {label, cdtGrey, "edit"};
    case envoye: return {label, cdtBlue, "send"};
    case accepte: return {label, cdtGreen, "check_circle"};
    case refuse: return {label, cdtRed, "cancel"};
    case expire: return {label, cdtOrange, "access_time"};
    case converti: return {label, cdtPurple, "transform"};
    }
    cdtUnknown("devis");
}

// Applies the same three tests as cdtFactureDeVente, but by scanning the list, which suits a
// single invoice. The two must stay in step, or an invoice would count in one place and be left
// out in another.
bool clientDetailFactureDeVente(const facturation::Facture& f, const std::vector<ventes::Vente>& ventes) {
    for (const auto& v : ventes) {
        if (v.reference == f.numero) return true;
        if (f.origine == facturation::OrigineFacture::vente && f.origineId && *f.origineId == v.id) return true;
        if (f.referenceExterne && *f.referenceExterne == v.reference) return true;
    }
    return false;
}

bool clientDetailFactureFacturee(const facturation::Facture& f, const std::vector<ventes::Vente>& ventes) {
    return clientDetailFactureAchat(f) && !clientDetailFactureDeVente(f, ventes);
}

std::vector<Transaction> consolidateTransactions(const std::vector<ventes::Vente>& ventes,
                                                 const std::vector<facturation::Facture>& factures,
                                                 const std::vector<devis::Devis>& devis) {
    // Filled in three passes whose order matters: the sets must hold all the sales before the
    // first invoice is tested against them.
    std::vector<Transaction> out;
    try {
        std::set<std::string> references, venteIds;
        for (const auto& v : ventes) {
            // Recorded before the row is built, and whatever the status, so the invoice of a
            // cancelled sale, or of a sale whose row fails, is still recognised as that sale's.
            references.insert(v.reference);
            venteIds.insert(v.id);
            try {
                // Called before push_back, so an unknown status throws while the list is still
                // untouched and no half-built row is left in it.
                const auto s = clientDetailStatut(v.statut);
                out.push_back({.id = v.id, .reference = v.reference, .type = "vente", .date = v.date,
                               .montant = clientDetailMontantVente(v), .statut = s.label, .couleur = s.couleur,
                               .icone = s.icone, .vente = v,
                               .achat = clientDetailVenteAchat(v.statut)});
            } catch (const std::exception& e) {
                log::error(std::string("Erreur lors de la consolidation d'une vente: ") + e.what());
            }
        }
        for (const auto& f : factures) {
            // A sale's invoice and the credit note of its cancellation are
            // the sale's: it is counted once, as the sale.
            if (cdtFactureDeVente(f, references, venteIds)) continue;
            try {
                const auto s = clientDetailStatut(f.statut);
                // Summing montant over the rows marked achat gives the figure of achatsDuClient
                // when every row could be built. The amount and the conditions must therefore
                // change in both places together.
                out.push_back({.id = f.id, .reference = f.numero, .type = "facture", .date = f.dateFacture,
                               .montant = f.totalHT() + f.totalTVA(), .statut = s.label, .couleur = s.couleur,
                               .icone = s.icone,
                               .achat = clientDetailFactureAchat(f)});
            } catch (const std::exception& e) {
                log::error(std::string("Erreur lors de la consolidation d'une facture: ") + e.what());
            }
        }
        for (const auto& d : devis) {
            try {
                const auto s = clientDetailStatut(d.statut);
                // achat is not set and keeps its default of false, which is how a quote stays out
                // of the purchases even once accepted or converted.
                out.push_back({.id = d.id, .reference = d.numero, .type = "devis", .date = d.dateDevis,
                               .montant = d.totalHT() + d.totalTVA(), .statut = s.label, .couleur = s.couleur,
                               .icone = s.icone});
            } catch (const std::exception& e) {
                log::error(std::string("Erreur lors de la consolidation d'un devis: ") + e.what());
            }
        }
    } catch (const std::exception& e) {
        // Reached by failures outside the per-record handlers, such as one while filling the sets.
        // The rows built so far are still returned.
        log::error(std::string("Erreur lors de la consolidation des transactions: ") + e.what());
    }
    return out;
}

bool clientDetailVenteAchat(ventes::StatutVente s) {
    return s != ventes::StatutVente::brouillon && s != ventes::StatutVente::annulee;
}

// Tests only the type and the status, not whether a sale stands behind the invoice; callers
// combine it with that check. Credit notes pass whether refunded or not, and their negative total
// then lowers the purchases.
bool clientDetailFactureAchat(const facturation::Facture& f) {
    return f.type != facturation::TypeFacture::proforma && f.statut != facturation::StatutFacture::brouillon &&
           f.statut != facturation::StatutFacture::annulee;
}

// Client ids are not looked at, so the caller must pass the documents of one client only. The
// sales loop has to finish before the invoices are read, since an invoice may match any of the
// sales.
double achatsDuClient(std::span<const VenteAchetee> ventes, std::span<const facturation::Facture* const> factures) {
    std::set<std::string, std::less<>> references, venteIds;
    double total = 0;
    for (const auto& v : ventes) {
        references.insert(v.reference);
        venteIds.insert(v.id);
        // A cancelled or draft sale adds nothing, yet its reference and id are already in the
        // sets: an invoice of 50 000 made from a cancelled sale is skipped rather than counted.
        if (clientDetailVenteAchat(v.statut)) total += v.partClient;
    }
    for (const facturation::Facture* f : factures)
        if (!cdtFactureDeVente(*f, references, venteIds) && clientDetailFactureAchat(*f)) total += f->totalHT() + f->totalTVA();
    return total;
}

double achatsDuClient(const std::vector<ventes::Vente>& ventes, const std::vector<facturation::Facture>& factures) {
    std::vector<VenteAchetee> achetees;
    achetees.reserve(ventes.size());
    for (const auto& v : ventes)
        achetees.push_back({.id = v.id, .reference = v.reference, .statut = v.statut, .partClient = clientDetailMontantVente(v)});
    // Pointers into the caller's vector avoid copying whole invoices; they are used only until
    // this call returns.
    std::vector<const facturation::Facture*> fs;
    fs.reserve(factures.size());
    for (const auto& f : factures) fs.push_back(&f);
    return achatsDuClient(achetees, fs);
}

std::unordered_map<std::string, double> achatsDesClients(IsarDatabaseService& db) {
    // One client's documents. The sales are reduced to the four fields the total needs, while the
    // invoices are only pointed at.
    struct DuClient {
        std::vector<VenteAchetee> ventes;
        std::vector<const facturation::Facture*> factures;
    };
    std::unordered_map<std::string, double> out;
    // A client machine asks the server machine, which holds the documents.
    if (!db.hasDatabase()) {
        const Json reponse = db.repository().runOperation(kReadAchatsClients, newLanOperationKey(), Json::object());
        // A reply without an "achats" object gives an empty map, and an entry whose value is not a
        // number is skipped.
        if (const auto it = reponse.find("achats"); it != reponse.end() && it->is_object())
            for (const auto& [id, montant] : it->items())
                if (montant.is_number()) out.emplace(id, montant.get<double>());
        return out;
    }
    std::unordered_map<std::string, DuClient> parClient;
    // Every date: the sales' light read, its lines and payments only.
    for (const auto& v : db.readVentesWindow(DateTime::utc(1900), DateTime::utc(9999, 12, 31, 23, 59, 59)))
        if (v.clientId && !v.clientId->empty())
            parClient[*v.clientId].ventes.push_back(
                {.id = v.id, .reference = v.reference, .statut = v.statut, .partClient = v.partClient()});
    // Must outlive the totals below and stay unmodified, because parClient keeps pointers to its
    // elements.
    const auto factures = db.getAllFactures();
    for (const auto& f : factures)
        if (!f.clientId.empty()) parClient[f.clientId].factures.push_back(&f);
    out.reserve(parClient.size());
    // Each group is totalled alone, so an invoice is matched only against sales of its own client.
    // A client whose documents are all drafts or cancelled gets an entry at 0; one with no sale or
    // invoice gets none.
    for (const auto& [id, c] : parClient) out.emplace(id, achatsDuClient(c.ventes, c.factures));
    return out;
}

}  // namespace tavrin::clients
