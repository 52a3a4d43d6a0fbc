// The automatic entries of invoices, settlements, treasury operations and
// stock movements.
#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/database/isar_database_service_native.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/tresorerie/models/compte_tresorerie.h"
#include "features/expression_besoin/models/expression_besoin.h"
#include "features/facturation/models/facture.h"
#include "features/facturation/models/reglement.h"
#include "features/stocks/models/mouvement_stock.h"
#include "features/tresorerie/models/operation_tresorerie.h"
#include "platform/log.h"
#include "platform/text.h"

namespace tavrin::comptabilite {

void ComptabiliteService::genererEcritureFacture(const facturation::Facture& f) {
    if (f.statut != facturation::StatutFacture::validee)
        throw std::runtime_error("La facture doit être validée pour générer une écriture");
    // A pro forma offers a price: nobody owes it, nothing is sold yet.
    if (f.type == facturation::TypeFacture::proforma) return;
    assurerLivres();
    const bool client = f.categorie == facturation::CategorieFacture::client;
    const std::string code = client ? "VT" : "AC";
    // Posted once: validating the same invoice again posts nothing more (its
    // settlements' entries, in other journals, carry its id too).
    for (const auto& deja : db_.getEcrituresByFacture(f.id))
        if (deja.journalCode == code) return;
    const Journal journal = journalOuEchec(code, "Journal " + code + " non trouvé");
    const std::string libelle = "Facture " + f.numero + " - " + f.clientNom;
    // The invoice's totals are made on the grid, its total due being its
    // amount without tax plus its VAT: the entry balances as it is built. A
    // total of nothing makes no line.
    const double ht = f.totalHT();
    const double tva = f.totalTVA();
    const double ttc = f.totalTTC();
    const bool avecLignes = !f.lignes.empty();

    std::vector<LigneEcriture> lignes;
    if (client) {
        auto tiers = compteTiers("411000");
        if (!tiers) throw std::runtime_error("Compte Clients introuvable");
        lignes.push_back(ligneEcriture(*tiers, libelle, ttc, 0));
        std::string numero = "707000";
        if (auto v = roleOuNumero(getCompteVentesMarchandises(), "707000")) numero = v->numero;
        if (avecLignes && ht > 0)
            lignes.push_back(
                ligneEcriture("compte_" + numero, numero, "Ventes de marchandises", "Facture " + f.numero, 0, ht));
        if (avecLignes && tva > 0)
            if (auto c = roleOuNumero(getCompteTVACollectee(), "445710"))
                lignes.push_back(ligneEcriture(*c, "TVA Facture " + f.numero, 0, tva));
    } else if (estFactureDeCharges(f)) {
        // A charge (a bill, a service) is no goods: its amount reaches the
        // result as a charge owed to the supplier.
        const auto charge = trouveOuCree(getCompteByNumero("628000"), "628000", "Autres charges",
                                         ClasseCompte::classe6_charges);
        if (!charge) throw std::runtime_error("Compte Autres charges introuvable");
        if (avecLignes && ttc > 0) lignes.push_back(ligneEcriture(*charge, libelle, ttc, 0));
        auto tiers = compteTiers("401000");
        if (!tiers) throw std::runtime_error("Compte Fournisseurs introuvable");
        lignes.push_back(ligneEcriture(*tiers, libelle, 0, ttc));
    } else {
        std::string numero = "607000";
        if (auto a = roleOuNumero(getCompteAchatsMarchandises(), "607000")) numero = a->numero;
        if (avecLignes && ht > 0)
            lignes.push_back(ligneEcriture("compte_" + numero, numero, "Achats de marchandises", libelle, ht, 0));
        if (avecLignes && tva > 0)
            if (auto c = roleOuNumero(getCompteTVADeductible(), "445660"))
                lignes.push_back(ligneEcriture(*c, "TVA Facture " + f.numero, tva, 0));
        auto tiers = compteTiers("401000");
        if (!tiers) throw std::runtime_error("Compte Fournisseurs introuvable");
        lignes.push_back(ligneEcriture(*tiers, libelle, 0, ttc));
    }

    Ecriture e{.journalId = journal.id,
               .journalCode = journal.code,
               .date = f.dateFacture,
               .libelle = libelle,
               .lignes = std::move(lignes),
               .factureId = f.id,
               .createdBy = f.createdBy,
               .createdByName = f.createdByName,
               .validatedBy = f.validatedBy,
               .validatedByName = f.validatedByName};
    posterEcritureAuto(e);
}

bool ComptabiliteService::estFactureDeCharges(const facturation::Facture& f) {
    if (f.categorie != facturation::CategorieFacture::fournisseur || f.origine != facturation::OrigineFacture::achat ||
        !f.origineId || f.origineId->empty())
        return false;
    const auto eb = db_.getExpressionBesoinById(*f.origineId);
    return eb && eb->type == expression_besoin::TypeExpressionBesoin::charges;
}

namespace {

// The statuses only a cancellation's credit note takes.
bool estAvoirDAnnulation(const facturation::Facture& f) {
    using facturation::StatutFacture;
    return f.statut == StatutFacture::nonRemboursee || f.statut == StatutFacture::remboursee ||
           f.statut == StatutFacture::partiellementRemboursee;
}

}  // namespace

std::vector<facturation::Facture> ComptabiliteService::facturesSansEcriture() {
    std::vector<facturation::Facture> sans;
    if (!db_.hasDatabase()) return sans;
    for (auto& f : db_.getAllFactures()) {
        // A credit note posts nothing: the mirror of the sale's entry already
        // reversed the books, and a one-sided entry of its negative total
        // would be refused at every load.
        if (!f.validatedAt || f.statut == facturation::StatutFacture::brouillon ||
            f.statut == facturation::StatutFacture::annulee || f.type == facturation::TypeFacture::proforma ||
            estAvoirDAnnulation(f))
            continue;
        const std::string code = f.categorie == facturation::CategorieFacture::client ? "VT" : "AC";
        bool postee = false;
        for (const auto& e : db_.getEcrituresByFacture(f.id)) postee = postee || e.journalCode == code;
        if (!postee) sans.push_back(std::move(f));
    }
    return sans;
}

int ComptabiliteService::posterFacturesSansEcriture() {
    int postees = 0;
    for (auto f : facturesSansEcriture()) {
        // Paid since: the entry is the validation's, dated as the invoice.
        f.statut = facturation::StatutFacture::validee;
        // One still failing is kept and told to the administrators, as any
        // automatic entry that cannot post.
        if (posterOuGarder("facture", f.id, "la facture " + f.numero, [&] { genererEcritureFacture(f); })) ++postees;
    }
    return postees;
}

void ComptabiliteService::genererEcritureReglement(const facturation::Reglement& r,
                                                   const tresorerie::CompteTresorerie* compteTresorerie) {
    if (r.statut != facturation::StatutReglement::valide)
        throw std::runtime_error("Le règlement doit être validé pour générer une écriture");
    assurerLivres();
    using facturation::ModeReglement;
    using tresorerie::TypeCompte;
    // The account that took the money decides; without one, the mode's kind.
    TypeCompte type = TypeCompte::caisse;
    if (compteTresorerie)
        type = compteTresorerie->type;
    else if (r.modeReglement == ModeReglement::virement || r.modeReglement == ModeReglement::cheque ||
             r.modeReglement == ModeReglement::carteBancaire)
        type = TypeCompte::banque;
    else if (r.modeReglement == ModeReglement::mobileMoney)
        type = TypeCompte::mobileMoney;
    const std::string code = type == TypeCompte::caisse ? "CA" : "BQ";
    const Journal journal = journalOuEchec(code, "Journal " + code + " non trouvé");
    const Compte tresorerie = compteDuTresorOuEchec(type);

    std::vector<LigneEcriture> lignes;
    if (r.type == facturation::TypeReglement::encaissement) {
        auto tiers = compteTiers("411000");
        if (!tiers) throw std::runtime_error("Compte Clients introuvable");
        lignes.push_back(ligneEcriture(tresorerie, "Règlement " + r.numero, r.montant, 0));
        lignes.push_back(ligneEcriture(*tiers, "Règlement " + r.numero + " - " + r.clientNom, 0, r.montant));
    } else if (r.montant < 0) {
        // A negative refund gives money back to a client (a cancelled sale):
        // the client account is cleared and the cash goes out.
        const double montant = -r.montant;
        auto tiers = compteTiers("411000");
        if (!tiers) throw std::runtime_error("Compte Clients introuvable");
        lignes.push_back(ligneEcriture(*tiers, "Remboursement " + r.numero + " - " + r.clientNom, montant, 0));
        lignes.push_back(ligneEcriture(tresorerie, "Remboursement " + r.numero, 0, montant));
    } else {
        auto tiers = compteTiers("401000");
        if (!tiers) throw std::runtime_error("Compte Fournisseurs introuvable");
        lignes.push_back(ligneEcriture(*tiers, "Paiement " + r.numero + " - " + r.clientNom, r.montant, 0));
        lignes.push_back(ligneEcriture(tresorerie, "Paiement " + r.numero, 0, r.montant));
    }

    Ecriture e{.journalId = journal.id,
               .journalCode = journal.code,
               .date = r.dateReglement,
               .libelle = "Règlement " + r.numero + " - " + r.clientNom,
               .lignes = std::move(lignes),
               .reglementId = r.id,
               .createdBy = r.createdBy,
               .createdByName = r.createdByName,
               .validatedBy = r.createdBy,
               .validatedByName = r.createdByName};
    posterEcritureAuto(e);
}

void ComptabiliteService::genererEcritureOperation(const tresorerie::OperationTresorerie& op) {
    using tresorerie::CategorieOperation;
    if (op.statut != tresorerie::StatutOperation::validee) return;
    if (estFondDeCaisse(op) || corrigeUnFondDeCaisse(op)) return genererEcritureFondDeCaisse(op);
    // A settlement's own entry holds the money of the operation it made.
    if ((op.categorie == CategorieOperation::reglementClient ||
         op.categorie == CategorieOperation::paiementFournisseur) &&
        op.reglementId && !op.reglementId->empty())
        return;
    assurerLivres();
    std::optional<LigneEcriture> autre;
    const auto fixe = [&](const char* id, const char* numero, const char* libelle) {
        autre = ligneEcriture(id, numero, libelle, op.libelle, 0, 0);
    };
    switch (op.categorie) {
        case CategorieOperation::fraisGeneraux:
        case CategorieOperation::autreSortie: fixe("compte_628000", "628000", "Autres charges"); break;
        case CategorieOperation::salaires: fixe("compte_641000", "641000", "Salaires"); break;
        case CategorieOperation::autreEntree: fixe("compte_760000", "760000", "Produits financiers"); break;
        // Entered by hand: money a client paid or the shop paid a supplier
        // outside any invoice's settlement, on their third-party account.
        case CategorieOperation::reglementClient:
            if (auto tiers = compteTiers("411000")) autre = ligneEcriture(*tiers, op.libelle, 0, 0);
            else throw std::runtime_error("Compte Clients introuvable");
            break;
        case CategorieOperation::paiementFournisseur:
            if (auto tiers = compteTiers("401000")) autre = ligneEcriture(*tiers, op.libelle, 0, 0);
            else throw std::runtime_error("Compte Fournisseurs introuvable");
            break;
        case CategorieOperation::virement:
            // Each leg of a transfer between two of the shop's accounts goes
            // through the transfer account: the two legs leave it at zero and
            // each treasury account's chart account follows its balance.
            if (auto transit = getCompteVirementsDeFonds()) autre = ligneEcriture(*transit, op.libelle, 0, 0);
            else throw std::runtime_error("Compte Virements de fonds introuvable");
            break;
    }
    if (!autre) return;
    const Journal journal = journalOuEchec("BQ", "Journal BQ introuvable");
    // The account's kind names its chart account; an account no longer
    // stored is told by its name.
    std::optional<LigneEcriture> tresorerie;
    if (const auto compte = db_.getCompteTresorerieById(op.compteId))
        if (const auto c = compteDuTresor(compte->type)) tresorerie = ligneEcriture(*c, op.libelle, 0, 0);
    if (!tresorerie)
        tresorerie = text::toLower(op.compteNom).find("banque") != std::string::npos
                         ? ligneEcriture("compte_512000", "512000", "Banque", op.libelle, 0, 0)
                         : ligneEcriture("compte_530000", "530000", "Caisse", op.libelle, 0, 0);
    LigneEcriture debit = op.type == tresorerie::TypeOperation::entree ? *tresorerie : *autre;
    LigneEcriture credit = op.type == tresorerie::TypeOperation::entree ? *autre : *tresorerie;
    debit.debit = op.montant;
    credit.credit = op.montant;

    Ecriture e{.journalId = journal.id,
               .journalCode = journal.code,
               .date = op.dateOperation,
               .libelle = op.numero + " - " + op.libelle,
               .lignes = {debit, credit},
               .operationTresorerieId = op.id,
               .createdBy = op.createdBy,
               .createdByName = op.createdByName,
               .validatedBy = op.createdBy,
               .validatedByName = op.createdByName};
    posterEcritureAuto(e);
}

void ComptabiliteService::genererEcritureMouvementStock(const stocks::MouvementStock& m) {
    using stocks::TypeMouvement;
    if (!m.impacteStock()) return;
    // One entry per movement: its id follows from the movement's, so that a
    // movement written again (a retry, a second press) posts nothing twice.
    const std::string ecritureId = m.id.empty() ? std::string() : "ecr_mvt_" + m.id;
    if (!ecritureId.empty() && db_.getEcritureById(ecritureId)) return;
    assurerLivres();
    const std::string code = m.type == TypeMouvement::entree ? "AC" : "OD";
    const Journal journal = journalOuEchec(code, "Journal " + code + " introuvable");
    const std::optional<Compte> stock = compteStockOuCree();

    std::vector<LigneEcriture> lignes;
    std::string sens = "Transfert";
    if (m.type == TypeMouvement::entree) {
        sens = "Entrée de stock";
        // Bought at another price than the goods' stored cost: the stock
        // account takes them at that cost, the difference goes to the
        // change in stocks, so that it holds what the stock screens show.
        const auto variation = getCompteVariationStocks();
        for (const auto& l : m.lignes) {
            if (!stock) continue;
            // A line received at no price still brings goods the stock
            // screens value at their cost: its whole value is the difference.
            const double montant = l.montantReel() > 0 ? l.montantReel() : 0;
            if (montant > 0) lignes.push_back(ligneEcriture(*stock, "Entrée stock - " + l.articleNom, montant, 0));
            const double ecart =
                valeurAuStock(l, l.quantiteRecue.value_or(l.quantite), l.prixUnitaireReel.value_or(l.prixUnitaire)) -
                montant;
            if (std::abs(ecart) < 0.01) continue;
            if (!variation) throw std::runtime_error("Compte de variation des stocks introuvable");
            const std::string texte = "Écart de valorisation - " + l.articleNom;
            const double e = std::round(std::abs(ecart) * 100) / 100;
            lignes.push_back(ecart > 0 ? ligneEcriture(*stock, texte, e, 0) : ligneEcriture(*variation, texte, e, 0));
            lignes.push_back(ecart > 0 ? ligneEcriture(*variation, texte, 0, e) : ligneEcriture(*stock, texte, 0, e));
        }
        if (m.montantTTC > 0) {
            const bool fournisseur = m.fournisseurCode && !m.fournisseurCode->empty();
            const auto contrepartie =
                fournisseur ? compteTiers("401000") : compteDuTresor(tresorerie::TypeCompte::banque);
            const std::string libelle = fournisseur ? "Achat - " + m.fournisseurNom.value_or(*m.fournisseurCode)
                                                    : std::string("Achat stock comptant");
            if (!contrepartie)
                throw std::runtime_error(fournisseur ? "Compte Fournisseurs introuvable" : "Compte Banque introuvable");
            lignes.push_back(ligneEcriture(*contrepartie, libelle, 0, m.montantTTC));
        }
    } else if (m.type == TypeMouvement::sortie) {
        sens = "Sortie de stock";
        // Goods leave the stock account at their cost and reach the result
        // as a change in stocks, as a sale's goods do.
        const auto variation = getCompteVariationStocks();
        if (!variation) throw std::runtime_error("Compte de variation des stocks introuvable");
        for (const auto& l : m.lignes) {
            // They leave at what the stock account holds them at.
            const double montant = l.quantite > 0 ? valeurAuStock(l, l.quantite, std::max(0.0, l.prixUnitaire)) : 0;
            if (montant <= 0) continue;
            lignes.push_back(ligneEcriture(*variation, "Sortie stock - " + l.articleNom, montant, 0));
            lignes.push_back(ligneEcriture(*stock, "Sortie stock - " + l.articleNom, 0, montant));
        }
    }
    if (lignes.empty()) return;

    posterEcritureSysteme(ecritureId, journal, m.dateLivraisonReelle.value_or(m.date),
                          "Mouvement stock " + m.reference + " - " + sens, std::move(lignes));
}

void ComptabiliteService::posterEcritureSysteme(std::string id, const Journal& journal, const DateTime& date,
                                                std::string libelle, std::vector<LigneEcriture> lignes,
                                                std::optional<std::string> venteId) {
    Ecriture e{.id = std::move(id),
               .journalId = journal.id,
               .journalCode = journal.code,
               .date = date,
               .libelle = std::move(libelle),
               .lignes = std::move(lignes),
               .venteId = std::move(venteId),
               .createdBy = "system",
               .createdByName = "Système",
               .validatedBy = std::string("system"),
               .validatedByName = std::string("Système")};
    posterEcritureAuto(e);
}

void ComptabiliteService::genererEcritureEntreeSansAchat(const stocks::MouvementStock& m) {
    if (m.type != stocks::TypeMouvement::entree || m.id.empty()) return;
    const std::string ecritureId = "ecr_mvt_" + m.id;
    if (db_.getEcritureById(ecritureId)) return;
    // Paid to nobody: the goods enter at their stored cost.
    double valeur = 0;
    for (const auto& l : m.lignes)
        if (const double q = l.quantiteRecue.value_or(l.quantite); q > 0)
            valeur += valeurAuStock(l, q, std::max(0.0, l.prixUnitaireReel.value_or(l.prixUnitaire)));
    if (!(valeur > 0) || !std::isfinite(valeur)) return;
    assurerLivres();
    const Compte stock = compteStockOuCree();
    // An opening stock is the owner's goods brought into the shop, never a
    // result; a count finds goods the books did not follow, a change in stocks.
    const bool apport = m.motif && m.motif->starts_with(stocks::kMotifStockInitial);
    const auto contrepartie = apport ? getCompteExploitant() : getCompteVariationStocks();
    if (!contrepartie)
        throw std::runtime_error(apport ? "Compte de l'exploitant introuvable"
                                        : "Compte de variation des stocks introuvable");
    const Journal journal = journalOuEchec("OD", "Journal OD introuvable");
    const std::string libelle = "Entrée stock - " + m.motif.value_or(std::string("Entrée sans achat"));
    posterEcritureSysteme(ecritureId, journal, m.date, "Mouvement stock " + m.reference + " - " + libelle,
                          {ligneEcriture(stock, libelle, valeur, 0), ligneEcriture(*contrepartie, libelle, 0, valeur)});
}

bool ComptabiliteService::corrigeUnFondDeCaisse(const tresorerie::OperationTresorerie& op) {
    // A correction keeps the category of what it corrects in the other
    // direction, and names it by its number.
    if (!op.reference || op.reference->empty()) return false;
    const auto& offertes = tresorerie::categoriesDuType(op.type);
    if (std::find(offertes.begin(), offertes.end(), op.categorie) != offertes.end()) return false;
    for (const auto& corrigee : db_.getOperationsTresorerieByCompte(op.compteId))
        if (corrigee.numero == *op.reference && corrigee.id != op.id) return estFondDeCaisse(corrigee);
    return false;
}

bool ComptabiliteService::estFondDeCaisse(const tresorerie::OperationTresorerie& op) {
    using tresorerie::CategorieOperation;
    return (op.categorie == CategorieOperation::autreEntree || op.categorie == CategorieOperation::autreSortie) &&
           op.libelle.starts_with(kLibelleOuvertureCaisse);
}

void ComptabiliteService::genererEcritureFondDeCaisse(const tresorerie::OperationTresorerie& op) {
    if (op.statut != tresorerie::StatutOperation::validee || op.id.empty()) return;
    if (!(op.montant > 0.01) || !std::isfinite(op.montant)) return;
    const std::string ecritureId = "ecr_fond_" + op.id;
    if (db_.getEcritureById(ecritureId)) return;
    for (const auto& e : db_.getEcritures())
        if (e.operationTresorerieId == op.id) return;
    assurerLivres();
    // The drawer the float went into: its account's kind names its chart
    // account; an account no longer stored leaves the cash account.
    auto type = tresorerie::TypeCompte::caisse;
    if (const auto compte = db_.getCompteTresorerieById(op.compteId)) type = compte->type;
    const Compte tresor = compteDuTresorOuEchec(type);
    const auto exploitant = getCompteExploitant();
    if (!exploitant) throw std::runtime_error("Compte de l'exploitant introuvable");
    const Journal journal = journalOuEchec(type == tresorerie::TypeCompte::caisse ? "CA" : "BQ", "Journal CA introuvable");
    const bool apport = op.type == tresorerie::TypeOperation::entree;
    const std::string libelle = apport ? "Fond de caisse apporté" : "Fond de caisse retiré";
    Ecriture e{.id = ecritureId,
               .journalId = journal.id,
               .journalCode = journal.code,
               .date = op.dateOperation,
               .libelle = op.numero + " - " + op.libelle,
               .lignes = {apport ? ligneEcriture(tresor, libelle, op.montant, 0)
                                 : ligneEcriture(*exploitant, libelle, op.montant, 0),
                          apport ? ligneEcriture(*exploitant, libelle, 0, op.montant)
                                 : ligneEcriture(tresor, libelle, 0, op.montant)},
               .operationTresorerieId = op.id,
               .createdBy = op.createdBy,
               .createdByName = op.createdByName,
               .validatedBy = op.createdBy,
               .validatedByName = op.createdByName};
    posterEcritureAuto(e);
}

void ComptabiliteService::genererEcritureOuvertureCompte(const tresorerie::CompteTresorerie& c) {
    const double solde = c.soldeInitial;
    if (c.id.empty() || !std::isfinite(solde) || std::abs(solde) < 0.01) return;
    const std::string ecritureId = "ecr_ouv_" + c.id;
    if (db_.getEcritureById(ecritureId)) return;
    assurerLivres();
    const Compte tresor = compteDuTresorOuEchec(c.type);
    const auto exploitant = getCompteExploitant();
    if (!exploitant) throw std::runtime_error("Compte de l'exploitant introuvable");
    const Journal journal =
        journalOuEchec(c.type == tresorerie::TypeCompte::caisse ? "CA" : "BQ", "Journal de trésorerie introuvable");
    const std::string libelle = "Solde d'ouverture - " + c.nom;
    const double m = std::abs(solde);
    const bool avoir = solde > 0;
    posterEcritureSysteme(ecritureId, journal, c.createdAt, libelle,
                          {avoir ? ligneEcriture(tresor, libelle, m, 0) : ligneEcriture(*exploitant, libelle, m, 0),
                           avoir ? ligneEcriture(*exploitant, libelle, 0, m) : ligneEcriture(tresor, libelle, 0, m)});
}

}  // namespace tavrin::comptabilite
