// The bridge's documents of prices, promotions, menus, article variants,
// stock movements and requisitions, quotes, accounting and treasury.

#include "core/database/isar_models/catalogue/article_groupe_prix_isar.h"
#include "core/database/isar_models/catalogue/article_variante_isar.h"
#include "core/database/isar_models/catalogue/formule_famille_isar.h"
#include "core/database/isar_models/catalogue/formule_isar.h"
#include "core/database/isar_models/catalogue/groupe_prix_isar.h"
#include "core/database/isar_models/catalogue/promotion_isar.h"
#include "core/database/isar_models/comptabilite/compte_isar.h"
#include "core/database/isar_models/comptabilite/exercice_comptable_isar.h"
#include "core/database/isar_models/devis/devis_isar.h"
#include "core/database/isar_models/expression_besoin/expression_besoin_isar.h"
#include "core/database/isar_models/stocks/article_entrepot_isar.h"
#include "core/database/isar_models/stocks/bon_stock_isar.h"
#include "core/database/isar_models/stocks/mouvement_stock_isar.h"
#include "core/database/isar_models/tresorerie/compte_tresorerie_isar.h"
#include "core/database/isar_models/tresorerie/operation_tresorerie_isar.h"
#include "core/services/embedded_couch_server_native_bridge.h"

#include <cmath>
#include <set>

namespace tavrin::couch_bridge {

namespace {

// A treasury account's balance is the server's: soldeInitial plus its
// validated operations, whatever balance a client's copy carried.
void bridgeSetSolde(IsarDatabaseService& s, const std::string& compteId) {
    // An identifier may have no account behind it: an operation can name one that is not stored,
    // or the account may have been deleted by the very body being applied. There is no balance to
    // set then, and the rest of the write goes on.
    auto compte = s.getCompteTresorerieById(compteId);
    if (!compte) return;
    // The balance is worked out afresh rather than adjusted by a difference, so running this twice
    // gives the same figure. With a soldeInitial of 100 and a validated total of 50 the result is
    // 150, even if the client's copy said 900.
    const double solde = compte->soldeInitial + OperationTresorerieIsar::totalValideesDuCompte(s.isar(), compteId);
    // Sums of doubles seldom match to the last bit: 0.1 + 0.2 differs from 0.3 by about 5.6e-17.
    // Below this margin the balance counts as equal and the account is not written a second time.
    if (std::abs(solde - compte->soldeCourant) < 1e-9) return;
    // The account was read after the body's own writes, so its other fields already carry what the
    // client changed; only soldeCourant is replaced here.
    s.updateCompteTresorerie(compte->copyWith({.soldeCourant = solde}));
}

// These two overloads let one template serve both record types: an operation leads to the account
// it belongs to, an account leads to itself. A further record type given to bridgeTresorerie needs
// its own overload.
std::string bridgeCompteDe(const tresorerie::OperationTresorerie& o) { return o.compteId; }
std::string bridgeCompteDe(const tresorerie::CompteTresorerie& c) { return c.id; }

// As list, then the balances of the accounts the written or removed records
// touch, set in the same transaction.
template <class Row, class Rec, auto Get, auto Write, auto Delete>
Document bridgeTresorerie(std::string_view file, std::string_view key) {
    // The lambdas capture nothing. Row, Rec and the three service functions are template
    // arguments, so they are fixed for each instantiation and the Document keeps no state beyond
    // its two names, which must outlive it if they are held as views.
    return Document{file, key, []() -> const store::SchemaBase& { return Row::schema(); },
                    [](IsarDatabaseService& s, std::string_view) { return array(std::invoke(Get, s)); },
                    Strategy::list, [](IsarDatabaseService& s, const Json& j, bool matched) {
                        // Decoding and planning both come before the first write, so a body that
                        // fails in either has not yet touched a record.
                        auto body = decode<Rec>(j);
                        // The stored records are read here, before the loops below alter them, so
                        // the plan compares the body with the state it found.
                        auto p = plan<Rec>(std::move(body), std::invoke(Get, s), matched, Strategy::list);
                        // A set, because many records can share an account: three operations on
                        // account A and one on B lead to two recalculations, not four.
                        std::set<std::string> comptes;
                        for (const auto& r : p.writes) {
                            std::invoke(Write, s, r);
                            comptes.insert(bridgeCompteDe(r));
                        }
                        for (const auto& r : p.removals) {
                            std::invoke(Delete, s, idOf(r));
                            comptes.insert(bridgeCompteDe(r));
                        }
                        // This must follow both loops. The total is read from the stored
                        // operations, so a balance set halfway would miss those still to be
                        // written or count those still to be removed. It also has to follow the
                        // account's own write, which would otherwise put the client's soldeCourant
                        // back.
                        for (const auto& id : comptes) bridgeSetSolde(s, id);
                    }};
}

}  // namespace

void addStocksAndAccounting(std::vector<Document>& out) {
    using S = IsarDatabaseService;
    // The two treasury documents at the end use bridgeTresorerie instead of list because a write
    // to either can shift a balance: an operation changes the validated total, and an account can
    // arrive with another soldeInitial.
    out.insert(out.end(), {
        list<ArticleEntrepotIsar, stocks::ArticleEntrepot, &S::getArticleEntrepots, &S::saveArticleEntrepot,
             &S::deleteArticleEntrepot>("article_entrepots.json", "article_entrepots"),
        list<GroupePrixIsar, catalogue::GroupePrix, &S::getGroupesPrix, &S::updateGroupePrix, &S::deleteGroupePrix>(
            "groupes_prix.json", "groupes_prix"),
        list<ArticleGroupePrixIsar, catalogue::ArticleGroupePrix, &S::getArticleGroupesPrix,
             &S::updateArticleGroupePrix, &S::deleteArticleGroupePrix>("article_groupes_prix.json",
                                                                       "article_groupes_prix"),
        list<PromotionIsar, catalogue::Promotion, &S::getPromotions, &S::savePromotion, &S::deletePromotion>(
            "promotions.json", "promotions"),
        list<FormuleIsar, catalogue::Formule, &S::getFormules, &S::updateFormule, &S::deleteFormule>("formules.json",
                                                                                                "formules"),
        list<FormuleFamilleIsar, catalogue::FormuleFamille, &S::getFormuleFamilles, &S::updateFormuleFamille,
             &S::deleteFormuleFamille>("formule_familles.json", "formule_familles"),
        list<FormuleCategorieIsar, catalogue::FormuleCategorie, &S::getFormuleCategories, &S::updateFormuleCategorie,
             &S::deleteFormuleCategorie>("formule_categories.json", "formule_categories"),
        list<ArticleVarianteIsar, catalogue::ArticleVariante, &S::getArticleVariantes, &S::updateArticleVariante,
             &S::deleteArticleVariante>("article_variantes.json", "article_variantes"),
        list<MouvementStockIsar, stocks::MouvementStock, &S::getMouvementsStock, &S::updateMouvementStock,
             &S::deleteMouvementStock>("mouvements_stock.json", "mouvements_stock"),
        list<BonStockIsar, stocks::BonStock, &S::getBonsStock, &S::updateBonStock, &S::deleteBonStock>(
            "bons_stock.json", "bons_stock"),
        list<ExpressionBesoinIsar, expression_besoin::ExpressionBesoin, &S::getExpressionsBesoins,
             &S::updateExpressionBesoin, &S::deleteExpressionBesoin>("expressions_besoin.json", "expressions_besoin"),
        list<DevisIsar, devis::Devis, &S::getDevis, &S::updateDevis, &S::deleteDevis>("devis.json", "devis"),
        list<CompteIsar, comptabilite::Compte, &S::getComptes, &S::updateCompte, &S::deleteCompte>("comptes.json",
                                                                                              "comptes"),
        list<ExerciceComptableIsar, comptabilite::ExerciceComptable, &S::getExercices, &S::updateExercice,
             &S::deleteExercice>("exercices.json", "exercices"),
        bridgeTresorerie<OperationTresorerieIsar, tresorerie::OperationTresorerie, &S::getOperationsTresorerie,
                         &S::updateOperationTresorerie, &S::deleteOperationTresorerie>("operations_tresorerie.json",
                                                                                      "operations_tresorerie"),
        bridgeTresorerie<CompteTresorerieIsar, tresorerie::CompteTresorerie, &S::getComptesTresorerie,
                         &S::updateCompteTresorerie, &S::deleteCompteTresorerie>("comptes_tresorerie.json",
                                                                                 "comptes_tresorerie"),
    });
}

}  // namespace tavrin::couch_bridge
