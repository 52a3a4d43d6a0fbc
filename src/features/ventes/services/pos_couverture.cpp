/*
 * Works out how much of a sale a third-party payer covers. montantTiers applies the sale's own
 * rate to the net when the payer's record is absent, one rate to the net at the global level, and
 * otherwise a rate for each line, found by tauxCouvertureLigne through the rules.
 * CouvertureStockee reads the records these need and lends them out as pointers, so it must
 * outlive the context it gives.
 */
#include "features/ventes/services/pos_couverture.h"

#include <algorithm>

#include "core/currency/montant.h"
#include "core/database/isar_database_service_native.h"

namespace tavrin::ventes::pos {

// Exactly 1 stays 1, the full rate. 80 gives 0.8, 150 gives 1.5 and is cut to 1, and -1 is raised
// to 0.
double normaliserTaux(double taux) {
    if (taux > 1) taux /= 100;
    return std::clamp(taux, 0.0, 1.0);
}

namespace {

double posTauxVente(const Vente& v) {
    if (!v.couvertureTiers || *v.couvertureTiers == 0) return 0;
    return normaliserTaux(*v.couvertureTiers);
}

// Returns the first active match in list order, or null. The pointer leads into the caller's
// vector and lasts no longer than its elements.
const clients::RegleCouverture* posRegle(const std::vector<clients::RegleCouverture>& regles, std::string_view niveau,
                                         const std::string& refId) {
    for (const auto& r : regles)
        if (r.actif && r.niveau == niveau && r.refId == refId) return &r;
    return nullptr;
}

}  // namespace

CouvertureStockee::CouvertureStockee(IsarDatabaseService& db, const Vente& vente) {
    if (!vente.tiersPayantId) return;
    tiersPayant = db.getTiersPayantById(*vente.tiersPayantId);
    if (tiersPayant) regles = db.getReglesCouverture(tiersPayant->id);
    // Reserved first: the maps point into these vectors.
    articlesLus.reserve(vente.lignes.size());
    categoriesLues.reserve(vente.lignes.size());
    for (const auto& l : vente.lignes)
        if (!l.articleId.empty())
            if (auto a = db.getArticleById(l.articleId)) {
                // The category is looked up before the article is moved away, as its id is read
                // from the article. An article whose category is not found is still kept.
                if (auto c = db.getCategorieById(a->categorieId)) categoriesLues.push_back(std::move(*c));
                articlesLus.push_back(std::move(*a));
            }
    // An article on two lines is read twice; emplace keeps the first entry for its id.
    for (const auto& a : articlesLus) articles.emplace(a.id, &a);
    for (const auto& c : categoriesLues) categories.emplace(c.id, &c);
}

double tauxCouvertureLigne(const Vente& vente, const LigneVente& ligne, const CouvertureContexte& ctx) {
    if (!vente.tiersPayantId) return 0;
    if (!ctx.tiersPayant || !*ctx.tiersPayant) return posTauxVente(vente);
    const auto& tp = **ctx.tiersPayant;
    // A rate set on the sale replaces the payer's default even when it is 0.
    if (tp.niveauCouverture == clients::NiveauCouverture::global)
        return normaliserTaux(vente.couvertureTiers ? *vente.couvertureTiers : tp.couvertureDefaut);

    const catalogue::Article* article = nullptr;
    if (ctx.articles) {
        if (auto it = ctx.articles->find(ligne.articleId); it != ctx.articles->end()) article = it->second;
    }
    const catalogue::Categorie* categorie = nullptr;
    if (article && ctx.categories) {
        if (auto it = ctx.categories->find(article->categorieId); it != ctx.categories->end()) categorie = it->second;
    }
    // A named empty list lets the reference below bind without copying the rules.
    static const std::vector<clients::RegleCouverture> aucune;
    const auto& regles = ctx.regles ? *ctx.regles : aucune;
    const clients::RegleCouverture* regle = nullptr;
    if (tp.niveauCouverture == clients::NiveauCouverture::article) regle = posRegle(regles, "article", ligne.articleId);
    // Tried at every level but the global one, so a category rule wins even when the payer's level
    // is the family.
    if (!regle && article) regle = posRegle(regles, "categorie", article->categorieId);
    if (!regle && categorie) regle = posRegle(regles, "famille", categorie->familleId);
    // With no matching rule the line is not covered; the payer's default rate is not used here.
    if (!regle) return 0;
    return normaliserTaux(tp.couvertureParClient ? regle->tauxPourClient(vente.clientId) : regle->tauxDefaut);
}

double montantTiers(const Vente& vente, const CouvertureContexte& ctx) {
    if (!vente.tiersPayantId) return 0;
    const double net = vente.sousTotal() - vente.remiseMontant();
    double montant = 0;
    if (!ctx.tiersPayant || !*ctx.tiersPayant) {
        montant = net * posTauxVente(vente);
    } else if ((*ctx.tiersPayant)->niveauCouverture == clients::NiveauCouverture::global) {
        // The global branch reads nothing from the line, so an empty one will do.
        montant = net * tauxCouvertureLigne(vente, LigneVente{}, ctx);
    } else {
        // Line amounts know nothing of the sale's global discount, so their sum can pass the net:
        // 10 000 covered in full with half taken off is cut to 5000 by the clamp below.
        for (const auto& l : vente.lignes) {
            const double valeur = l.montantHT();
            montant += valeur * tauxCouvertureLigne(vente, l, ctx);
        }
    }
    // The share is an amount made once, on the grid the payments are made
    // on, so that the client's part (the net less it) is one too and the
    // share computed is one the counter can pay.
    return std::clamp(Montant::arrondi(montant).valeur(), 0.0, std::max(0.0, net));
}

}  // namespace tavrin::ventes::pos
