// The entries that bring the books an earlier version kept to this
// version's rules: what its sales' entries lacked, and what it booked as a
// result that is the owner's money or goods.
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/database/isar_database_service_native.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/ventes/models/vente.h"

namespace tavrin::comptabilite {

namespace {

// Tells a result account by its first digit, 6 or 7. An empty number is no result account, and
// testing it first keeps the index valid.
bool miseANiveauResultat(const LigneEcriture& l) {
    return !l.compteNumero.empty() && (l.compteNumero[0] == '6' || l.compteNumero[0] == '7');
}

}  // namespace

// Returns the cost posted, or 0 when there was nothing to do. The entry's id derives from the
// sale's, so running the step again finds it and posts nothing twice.
double ComptabiliteService::genererCoutVenteManquant(const ventes::Vente& vente,
                                                     const std::vector<const Ecriture*>& ecrituresDeLaVente) {
    if (vente.id.empty() || (vente.statut != ventes::StatutVente::validee && vente.statut != ventes::StatutVente::payee))
        return 0;
    const std::string ecritureId = "ecr_cmv_" + vente.id;
    if (db_.getEcritureById(ecritureId)) return 0;
    assurerLivres();
    const auto stockRole = getCompteStockMarchandises();
    // The number is compared with the lines below, so a stock account configured outside the 37
    // range is recognised too.
    const std::string stockNumero = stockRole ? stockRole->numero : std::string("370000");
    bool aUneEcriture = false;
    for (const Ecriture* e : ecrituresDeLaVente) {
        if (!e || e->venteId != vente.id || e->id.ends_with("_annulation")) continue;
        aUneEcriture = aUneEcriture || e->journalCode == "VT";
        // One line on a stock account is enough to show that the cost is already booked; going on
        // would take the goods out of stock twice.
        for (const auto& l : e->lignes)
            if (l.compteNumero == stockNumero || l.compteNumero.starts_with("37")) return 0;
    }
    // A sale without any entry is not this step's: its entry, when it comes,
    // holds its cost itself.
    if (!aUneEcriture) return 0;
    const double cout = coutDesMarchandisesVendues(vente);
    // Written as a negated comparison so that NaN is turned away as well; isfinite then stops an
    // infinite cost.
    if (!(cout >= 0.01) || !std::isfinite(cout)) return 0;
    const auto variation = getCompteVariationStocks();
    if (!variation) throw std::runtime_error("Compte de variation des stocks introuvable");
    const Journal journal = journalOuEchec("VT", "Journal VT introuvable");
    const std::string texte = std::string(kLibelleCoutMarchandisesVendues) + vente.reference;
    posterEcritureSysteme(
        ecritureId, journal, vente.date, texte,
        {ligneEcriture(*variation, texte, cout, 0), ligneEcriture(compteStockOuCree(), texte, 0, cout)}, vente.id);
    return cout;
}

// Moves the result lines of a posted entry to the owner's account through a new entry, leaving the
// source untouched. Returns the sum of the amounts moved, each taken as positive: 500 of income
// and 200 of charges give 700, not 300.
double ComptabiliteService::genererReclassementVersExploitant(const Ecriture& source, const std::string& libelle) {
    if (source.id.empty() || source.statut == StatutEcriture::brouillon) return 0;
    const std::string ecritureId = "ecr_rcl_" + source.id;
    if (db_.getEcritureById(ecritureId)) return 0;
    // A reversed entry holds nothing any more.
    if (db_.getEcritureById(idAnnulation(source.id))) return 0;
    std::vector<LigneEcriture> lignes;
    double montant = 0;
    std::optional<Compte> exploitant;
    for (const auto& l : source.lignes) {
        if (!miseANiveauResultat(l)) continue;
        if (!(std::isfinite(l.debit) && std::isfinite(l.credit))) throw std::runtime_error("Montant invalide");
        if (std::abs(l.debit - l.credit) < 0.01) continue;
        // The owner's account is looked up at the first line that needs it, so an entry without
        // result lines neither prepares the books nor fails for want of that account.
        if (!exploitant) {
            assurerLivres();
            exploitant = getCompteExploitant();
            if (!exploitant) throw std::runtime_error("Compte de l'exploitant introuvable");
        }
        // The result line given back, the owner's account taking its place.
        lignes.push_back(ligneEcriture(l.compteId, l.compteNumero, l.compteLibelle, libelle, l.credit, l.debit));
        // Debit and credit keep their sides here and are swapped on the line above. For 500
        // credited to 707000, that account is debited 500 and the owner credited 500, so each pair
        // balances by itself.
        lignes.push_back(ligneEcriture(*exploitant, libelle, l.debit, l.credit));
        montant += std::abs(l.debit - l.credit);
    }
    if (lignes.empty()) return 0;
    const Journal journal = journalOuEchec("OD", "Journal OD introuvable");
    posterEcritureSysteme(ecritureId, journal, source.date, libelle, std::move(lignes));
    return montant;
}

double ComptabiliteService::genererStockNonComptabilise(double montant, const DateTime& date) {
    // A fixed id: these books can receive this entry once, whatever amount or date a later call
    // brings.
    const std::string ecritureId = "ecr_stock_mise_a_niveau";
    if (!(montant >= 0.01) || !std::isfinite(montant) || db_.getEcritureById(ecritureId)) return 0;
    assurerLivres();
    const auto exploitant = getCompteExploitant();
    if (!exploitant) throw std::runtime_error("Compte de l'exploitant introuvable");
    const Journal journal = journalOuEchec("OD", "Journal OD introuvable");
    const std::string libelle = "Stock initial non comptabilisé par la version précédente";
    // The stock account is debited and the owner credited, so the goods enter the books without
    // touching the result.
    posterEcritureSysteme(
        ecritureId, journal, date, libelle,
        {ligneEcriture(compteStockOuCree(), libelle, montant, 0), ligneEcriture(*exploitant, libelle, 0, montant)});
    return montant;
}

}  // namespace tavrin::comptabilite
