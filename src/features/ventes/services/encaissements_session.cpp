/*
 * Splits a session's takings into lines by payment mode from two sources: the session's stored
 * totals for card, mobile money, cheques, transfers and credit notes, and the sales' own payments
 * for cash and for what was left unpaid. The cash found in the sales is also set against the
 * session's cash total to isolate other drawer movements. Overloads that take sales by value pass
 * on a list of pointers into the caller's vector, valid for the call only.
 */
#include "features/ventes/services/encaissements_session.h"

#include <algorithm>
#include <cmath>

namespace tavrin::ventes {

double especesDesVentes(const SessionCaisse& s, const std::vector<const Vente*>& ventes) {
    double total = 0;
    for (const Vente* v : ventes) {
        if (v->statut == StatutVente::annulee) continue;
        // A payment with no session counts here; one naming another session does not. A sale paid
        // 3000 in cash here and 2000 in a later session adds 3000.
        for (const auto& p : v->paiements)
            if (p.type == TypePaiement::especes && !p.estTiersPayant() &&
                (!p.sessionCaisseId || *p.sessionCaisseId == s.id))
                total += p.montant;
    }
    return total;
}

double especesHorsVentes(const SessionCaisse& s, const std::vector<const Vente*>& ventes) {
    const double hors = s.totalEspeces - especesDesVentes(s, ventes);
    // Sums of doubles leave tiny remainders, so a gap of 0.004 becomes exactly 0 and callers can
    // test against 0. A gap of -500 keeps its sign: more cash went out than came in.
    return std::abs(hors) > 0.005 ? hors : 0.0;
}

double especesHorsVentes(const SessionCaisse& s, const std::vector<Vente>& ventes) {
    std::vector<const Vente*> liste;
    for (const auto& v : ventes) liste.push_back(&v);
    return especesHorsVentes(s, liste);
}

std::vector<EncaissementMode> encaissementsParMode(const SessionCaisse& s, const std::vector<const Vente*>& ventes) {
    const auto libelle = [](TypePaiement type) { return std::string(typePaiementLabel(type)); };
    // Counts sales, not payments: a sale paid with two cards counts once.
    const auto nombre = [&](TypePaiement type) {
        return static_cast<int>(std::count_if(ventes.begin(), ventes.end(), [&](const Vente* v) {
            return std::any_of(v->paiements.begin(), v->paiements.end(),
                               [&](const Paiement& p) { return p.type == type && !p.estTiersPayant(); });
        }));
    };
    std::vector<EncaissementMode> out{
        {TypePaiement::especes, libelle(TypePaiement::especes), nombre(TypePaiement::especes),
         especesDesVentes(s, ventes)},
        {TypePaiement::cb, libelle(TypePaiement::cb), nombre(TypePaiement::cb), s.totalCarte()},
    };
    if (s.totalMobileMoney > 0.01)
        out.push_back({TypePaiement::mobileMoney, libelle(TypePaiement::mobileMoney), nombre(TypePaiement::mobileMoney),
                       s.totalMobileMoney});
    if (s.totalCheques > 0) out.push_back({TypePaiement::cheque, "Chèques", std::nullopt, s.totalCheques});
    if (s.totalVirements > 0) out.push_back({TypePaiement::virement, "Virements", std::nullopt, s.totalVirements});
    // A client's credit spent at the till is no money taken, yet it is part
    // of the turnover: without its line the modes would not add up to it.
    if (s.totalAvoirs > 0.01)
        out.push_back({TypePaiement::avoir, "Avoirs", nombre(TypePaiement::avoir), s.totalAvoirs});
    // Nor is what a sale left on the client's account or to a payer
    // organisation: each sale's net total less what its payments brought.
    double aCredit = 0;
    int ventesACredit = 0;
    for (const Vente* v : ventes) {
        // For a net total of 10000 with 4000 in cash and 6000 on credit, only the 4000 counts as
        // paid and 6000 is left. A sale paid beyond its net total is skipped, so it does not
        // reduce what another one owes.
        double paye = 0;
        for (const auto& p : v->paiements)
            if (p.type != TypePaiement::credit && !p.estTiersPayant() && p.montant > 0) paye += p.montant;
        const double reste = v->sousTotal() - v->remiseMontant() - paye;
        if (reste > 0.01) {
            aCredit += reste;
            ++ventesACredit;
        }
    }
    if (aCredit > 0.01) out.push_back({TypePaiement::credit, "Crédit / Tiers payant", ventesACredit, aCredit});
    return out;
}

std::vector<EncaissementMode> encaissementsParMode(const SessionCaisse& s, const std::vector<Vente>& ventes) {
    std::vector<const Vente*> liste;
    liste.reserve(ventes.size());
    for (const auto& v : ventes) liste.push_back(&v);
    return encaissementsParMode(s, liste);
}

}  // namespace tavrin::ventes
