// The automatic entries of the point of sale: a validated sale and a closed
// cash session.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/currency/montant.h"
#include "core/database/isar_database_service_native.h"
#include "features/catalogue/models/article.h"
#include "features/catalogue/models/article_variante.h"
#include "features/catalogue/models/formule.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/stocks/services/stock_valeur.h"
#include "features/tresorerie/models/compte_tresorerie.h"
#include "features/ventes/models/lignes_totaux.h"
#include "features/ventes/models/session_caisse.h"
#include "features/ventes/models/vente.h"
#include "features/ventes/services/sortie_de_stock.h"

namespace tavrin::comptabilite {

namespace {

constexpr const char* kVentesMarchandises = "Ventes de marchandises";

bool venteAvecTexte(const std::optional<std::string>& v) { return v && !v->empty(); }

// What a walk-in client handed over, by the kind of account that holds it:
// card, cheque and transfer in the bank, mobile money in its own account,
// the rest in the drawer (change is given back in cash, so cash takes what
// the other modes leave of the amount due). Cash alone when nothing else.
std::vector<std::pair<tresorerie::TypeCompte, Montant>> venteEncaissementsParTresor(const ventes::Vente& vente,
                                                                                    Montant du) {
    using tresorerie::TypeCompte;
    Montant banque, mobile;
    for (const auto& p : vente.paiements) {
        if (p.estTiersPayant() || !(p.montant > 0)) continue;
        switch (p.type) {
            case ventes::TypePaiement::cb:
            case ventes::TypePaiement::cheque:
            case ventes::TypePaiement::virement: banque += Montant::lu(p.montant); break;
            case ventes::TypePaiement::mobileMoney: mobile += Montant::lu(p.montant); break;
            default: break;
        }
    }
    mobile = std::min(mobile, std::max(du, Montant{}));
    banque = std::min(banque, std::max(du - mobile, Montant{}));
    const Montant especes = du - banque - mobile;
    std::vector<std::pair<TypeCompte, Montant>> out;
    if (!especes.estNul() || (banque.estNul() && mobile.estNul())) out.emplace_back(TypeCompte::caisse, especes);
    if (!banque.estNul()) out.emplace_back(TypeCompte::banque, banque);
    if (!mobile.estNul()) out.emplace_back(TypeCompte::mobileMoney, mobile);
    return out;
}

// Sales accounts in the order of their first line, with their amounts and labels.
struct VenteCredits {
    std::vector<std::string> ordre;
    std::map<std::string, Montant> montants;
    std::map<std::string, std::string> libelles;

    void ajouter(const std::string& numero, Montant montant, const std::function<std::string()>& libelle) {
        if (!montants.contains(numero)) {
            ordre.push_back(numero);
            montants[numero] = Montant{};
            libelles[numero] = libelle();
        }
        montants[numero] += montant;
    }
};

}  // namespace

double ComptabiliteService::coutDesComposants(const std::string& formuleId) {
    // A read that fails raises: the sale's posting is then kept and told,
    // never booked without its cost.
    double cout = 0;
    const auto formule = db_.getFormuleById(formuleId);
    if (!formule) return 0;
    // Each line of goods leaves the article's own stock (its variant aside),
    // valued as the stock screens value it.
    for (const auto& c : formule->lignes) {
        if (c.typeArticle != catalogue::TypeArticle::bien || !(c.quantite > 0) || c.articleId.empty()) continue;
        cout += coutAuStock(c.articleId, std::nullopt).value_or(0) * c.quantite;
    }
    return cout;
}

double ComptabiliteService::coutDesMarchandisesVendues(const ventes::Vente& vente) {
    // The cost leaves the stock account only for what the sale's destocking
    // takes out of the rows: nothing while the stock is not managed.
    if (!ventes::stocksGeres(db_.getParametres())) return 0;
    double total = 0;
    for (const auto& l : vente.lignes) {
        if (!(l.quantite > 0)) continue;
        // The purchase price the line kept when it was sold; else the stored
        // variant's or article's. A service holds no stock; a set menu
        // without a kept price costs what its goods cost, since they are the
        // ones that leave the stock.
        std::optional<double> prix = l.prixAchat;
        if (!prix && l.formuleId && !l.formuleId->empty()) {
            total += coutDesComposants(*l.formuleId) * l.quantite;
            continue;
        }
        // A read that fails raises: the posting is kept and told, never
        // booked without its cost.
        if (!l.formuleId) {
            const bool garde = prix && std::isfinite(*prix) && *prix > 0;
            // A line that kept no cost moves nothing on the stock account,
            // its article need not be read, unless prices are kept per
            // warehouse: goods without a price of their own are then worth
            // their warehouse price on the stock screens, and leave at it.
            if (prix && !garde && !(db_.hasDatabase() && stocks::prixParEntrepotStocke(db_.isar()))) continue;
            const auto a = db_.getArticleById(l.articleId);
            if (!ventes::sortDuStock(a)) continue;
            if (!garde && a) prix = coutAuStock(l.articleId, l.varianteId);
        }
        if (prix && std::isfinite(*prix) && *prix > 0) total += *prix * l.quantite;
    }
    return total;
}

void ComptabiliteService::genererEcritureVente(const ventes::Vente& vente) {
    if (vente.statut != ventes::StatutVente::validee && vente.statut != ventes::StatutVente::payee) return;
    assurerLivres();
    const Journal journal = journalOuEchec("VT", "Journal VT introuvable");

    const bool avecClient = venteAvecTexte(vente.clientId);
    std::string libelle = "Vente " + vente.reference;
    if (venteAvecTexte(vente.clientNom)) libelle += " - " + *vente.clientNom;

    // What the payer organisation covers is owed by it, not cash received:
    // its later settlement of the global invoice credits the client account.
    // The entry is made of the parts the sale itself counts: each line's
    // amount less its share of the global discount, split into its VAT and
    // the rest; the debit is their sum, so that it equals the credits.
    const auto parts = ventes::partsDesLignes(vente.lignes, vente.remiseGlobale);
    Montant net, tva;
    for (const auto& p : parts) {
        net += p.net;
        tva += p.tva;
    }
    Montant couvert;
    for (const auto& p : vente.paiements)
        if (p.estTiersPayant() && p.montant > 0) couvert += Montant::lu(p.montant);
    couvert = std::min(couvert, std::max(net, Montant{}));
    const Montant reste = net - couvert;

    std::vector<LigneEcriture> lignes;
    if (couvert.estNul() || !reste.estNul()) {
        if (avecClient) {
            auto tiers = compteTiers("411000");
            if (!tiers) throw std::runtime_error("Compte Clients introuvable");
            lignes.push_back(ligneEcriture(*tiers, libelle, reste.valeur(), 0));
        } else {
            for (const auto& [type, montant] : venteEncaissementsParTresor(vente, reste))
                lignes.push_back(ligneEcriture(compteDuTresorOuEchec(type), libelle, montant.valeur(), 0));
        }
    }
    if (couvert > Montant{}) {
        auto tiers = compteTiers("411000");
        if (!tiers) throw std::runtime_error("Compte Clients introuvable");
        lignes.push_back(ligneEcriture(*tiers, std::string(kLibelleTiersPayant) + vente.reference, couvert.valeur(), 0));
    }

    const auto ventes = getCompteVentesMarchandises();
    std::string numeroDefaut = "707000";
    if (ventes)
        numeroDefaut = ventes->numero;
    else if (auto c707 = getCompteByNumero("707000"))
        numeroDefaut = c707->numero;

    // A sales account takes its lines' parts without tax.
    const auto libelleDe = [&](const std::string& numero) {
        auto c = getCompteByNumero(numero);
        return c ? c->libelle : std::string(kVentesMarchandises);
    };
    VenteCredits credits;
    try {
        for (std::size_t i = 0; i < vente.lignes.size(); ++i) {
            const auto& l = vente.lignes[i];
            std::string numero = numeroDefaut;
            if (auto article = db_.getArticleById(l.articleId); article && venteAvecTexte(article->compteVenteId))
                numero = *article->compteVenteId;
            credits.ajouter(numero, parts[i].ht, [&] { return libelleDe(numero); });
        }
    } catch (const std::exception&) {
        // An article that cannot be read: the whole net amount goes to the
        // default account, so that the entry still balances.
        credits = VenteCredits{};
        credits.ordre = {numeroDefaut};
        credits.montants[numeroDefaut] = net - tva;
        credits.libelles[numeroDefaut] = kVentesMarchandises;
    }
    for (const auto& numero : credits.ordre) {
        const Montant montant = credits.montants[numero];
        if (!(montant > Montant{})) continue;
        const std::string& compteLibelle = credits.libelles[numero].empty() ? std::string("Ventes")
                                                                           : credits.libelles[numero];
        lignes.push_back(ligneEcriture("compte_" + numero, numero, compteLibelle, "Vente " + vente.reference, 0,
                                       montant.valeur()));
    }
    if (tva > Montant{})
        if (auto compteTva = roleOuNumero(getCompteTVACollectee(), "445710"))
            lignes.push_back(ligneEcriture(*compteTva, "TVA Vente " + vente.reference, 0, tva.valeur()));

    // The goods leave the stock account at their cost and reach the result
    // as a change in stocks: the result is the sales less what they cost.
    // Its mirror at a cancellation gives them back with the stock.
    // Purchase prices times quantities (kilograms among them) make one
    // amount, rounded once on the grid like any other.
    // With stock management off no goods leave at a sale: neither does their
    // cost (coutDesMarchandisesVendues reads the destocking's own rule).
    const double cout = Montant::arrondi(coutDesMarchandisesVendues(vente)).valeur();
    if (cout > 0) {
        const auto variation = getCompteVariationStocks();
        if (!variation) throw std::runtime_error("Compte de variation des stocks introuvable");
        const std::string texte = std::string(kLibelleCoutMarchandisesVendues) + vente.reference;
        lignes.push_back(ligneEcriture(*variation, texte, cout, 0));
        lignes.push_back(ligneEcriture(compteStockOuCree(), texte, 0, cout));
    }

    Ecriture e{.journalId = journal.id,
               .journalCode = journal.code,
               .date = vente.date,
               .libelle = libelle,
               .lignes = std::move(lignes),
               .venteId = vente.id,
               .createdBy = vente.createdBy,
               .createdByName = vente.createdByName,
               .validatedBy = vente.validatedBy,
               .validatedByName = vente.validatedByName};
    posterEcritureAuto(e);
}

void ComptabiliteService::genererEcritureFermetureCaisse(const ventes::SessionCaisse& session) {
    // Once per session: posted again from a kept posting, it is not doubled.
    const std::string ecritureId = session.id.empty() ? std::string() : "ecr_ferm_" + session.id;
    if (!ecritureId.empty() && db_.getEcritureById(ecritureId)) return;
    assurerLivres();
    const Journal journal = journalOuEchec("OD", "Journal OD introuvable");
    const auto caisse = compteDuTresor(tresorerie::TypeCompte::caisse);
    if (!caisse) throw std::runtime_error("Compte Caisse introuvable");
    const std::string& ref = session.reference;

    std::vector<LigneEcriture> lignes;
    if (session.ecartCaisse && std::abs(*session.ecartCaisse) > 0.01) {
        const double v = *session.ecartCaisse;
        if (v > 0) {
            auto contrepartie = getCompteByNumero("759000");
            if (!contrepartie)
                contrepartie = trouveOuCree(std::nullopt, "758000", "Produits divers de gestion courante",
                                            ClasseCompte::classe7_produits);
            lignes.push_back(ligneEcriture(*caisse, "Excédent caisse - " + ref, v, 0));
            if (contrepartie) lignes.push_back(ligneEcriture(*contrepartie, "Excédent caisse - " + ref, 0, v));
        } else {
            const double a = -v;
            auto contrepartie = getCompteByNumero("659000");
            if (!contrepartie)
                contrepartie = trouveOuCree(std::nullopt, "658000", "Charges diverses de gestion courante",
                                            ClasseCompte::classe6_charges);
            if (contrepartie) lignes.push_back(ligneEcriture(*contrepartie, "Manquant caisse - " + ref, a, 0));
            lignes.push_back(ligneEcriture(*caisse, "Manquant caisse - " + ref, 0, a));
        }
    }

    // The deposit names a treasury account: a chart account of that id if the
    // user made one, else the chart account of its kind. Cash moved into the
    // cash account itself is no deposit.
    if (session.montantVerse && *session.montantVerse > 0.01 && venteAvecTexte(session.compteVersementId)) {
        std::optional<Compte> versement = getCompteById(*session.compteVersementId);
        if (!versement)
            if (auto tresorerie = db_.getCompteTresorerieById(*session.compteVersementId))
                versement = compteDuTresor(tresorerie->type);
        if (versement && versement->id != caisse->id) {
            lignes.push_back(ligneEcriture(*versement, "Versement - " + ref, *session.montantVerse, 0));
            lignes.push_back(ligneEcriture(*caisse, "Versement - " + ref, 0, *session.montantVerse));
        }
    }
    if (lignes.empty()) return;

    Ecriture e{.id = ecritureId,
               .journalId = journal.id,
               .journalCode = journal.code,
               .date = session.dateFermeture.value_or(DateTime::now()),
               .libelle = "Fermeture caisse - " + ref,
               .lignes = std::move(lignes),
               .createdBy = session.fermeParId.value_or("system"),
               .createdByName = session.fermeParNom.value_or("Système"),
               .validatedBy = session.fermeParId,
               .validatedByName = session.fermeParNom};
    posterEcritureAuto(e);
}

}  // namespace tavrin::comptabilite
