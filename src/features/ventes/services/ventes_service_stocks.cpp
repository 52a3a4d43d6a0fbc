// Stock moves of a sale: out at validation, back at cancellation, and the
// destocking request for goods sold from another warehouse.
#include <algorithm>
#include <cmath>
#include <set>

#include "core/database/isar_database_service_native.h"
#include "core/services/mongo_sync_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/stocks/services/stock_ecriture.h"
#include "features/ventes/services/sortie_de_stock.h"
#include "features/ventes/services/ventes_service.h"
#include "platform/log.h"

namespace tavrin::ventes {

namespace {

std::optional<std::string> lieuRenseigne(const std::optional<std::string>& s) {
    if (s && !s->empty()) return s;
    return std::nullopt;
}

// The allotment of a set menu counts whole units, halves away from zero.
std::int64_t unitesAllouees(double q) { return static_cast<std::int64_t>(std::llround(q)); }

}  // namespace

bool VentesService::gestionStocks() const {
    return stocksGeres(parametres_ ? parametres_() : std::nullopt);
}

void VentesService::appliquerMouvementStockLigne(const LigneVente& ligne, int direction,
                                                 const std::optional<std::string>& emplacementId) {
    if (!sortDuStock(db_.getArticleById(ligne.articleId))) return;
    const double delta = ligne.quantite * direction;
    auto emp = lieuRenseigne(emplacementId);
    // Goods coming back to a location since removed, or whose warehouse is
    // gone or inactive, could not enter it: they go back onto the article's
    // own figure, held without a location, which the stock screens and the
    // books' valuation count, and the sale is cancelled all the same.
    if (direction > 0 && emp && db_.hasDatabase())
        if (const auto ferme = stocks::lieuFermeAuxEntrees(db_, *emp)) {
            log::warning(*ferme + " : « " + ligne.articleNom + " » revient au stock sans emplacement.");
            emp.reset();
        }
    // The article's figure is the sum over its location rows: goods leaving
    // (or coming back to) a location move it through the row, once; goods
    // held without a location move the figure alone.
    // The sale's own entry carries the goods' cost, in the same transaction.
    const auto changer = [&](std::optional<std::string> varianteId, double q) {
        stocks::changerStock(db_, nullptr,
                             {{.articleId = ligne.articleId, .varianteId = std::move(varianteId), .emplacementId = emp,
                               .quantite = q}},
                             stocks::PosteStock::vente);
    };
    if (!lieuRenseigne(ligne.varianteId)) return changer(std::nullopt, delta);
    const auto variante = db_.getArticleVarianteById(*ligne.varianteId);
    if (!variante) return;
    if (variante->stockLieAuProduit) {
        const double part = variante->pourcentageStock > 0 ? variante->pourcentageStock : 1;
        return changer(std::nullopt, delta * part);
    }
    changer(variante->id, delta);
}

void VentesService::mouvementFormule(const LigneVente& ligne, int direction,
                                     const std::optional<std::string>& emplacementId) {
    if (!ligne.formuleId) return;
    const auto formule = db_.getFormuleById(*ligne.formuleId);
    if (!formule) return;
    auto composants = formule->lignes;
    bool alloue = false;
    for (auto& c : composants) {
        if (c.typeArticle != catalogue::TypeArticle::bien) continue;
        const double quantite = c.quantite * ligne.quantite;
        LigneVente l;
        l.articleId = c.articleId;
        l.articleCode = c.articleCode.value_or("");
        l.articleNom = c.articleNom;
        l.quantite = quantite;
        l.emplacementId = ligne.emplacementId;
        appliquerMouvementStockLigne(l, direction, emplacementId);
        if (c.stockAlloue) {
            alloue = true;
            const std::int64_t unites = unitesAllouees(quantite);
            c.stockVendu = direction < 0 ? c.stockVendu + unites : std::max<std::int64_t>(0, c.stockVendu - unites);
        }
    }
    if (alloue) db_.updateFormule(formule->copyWith(std::move(composants)));
}

void VentesService::decrementerStocksFormule(const LigneVente& ligne) {
    // Without a location of its own the set menu leaves the global counters.
    mouvementFormule(ligne, -1, lieuRenseigne(ligne.emplacementId));
}

void VentesService::restaurerStocksFormule(const LigneVente& ligne,
                                           const std::optional<std::string>& emplacementVente) {
    // The components go back where they left: a set menu without a location
    // of its own left the global counters, whatever the sale's location.
    (void)emplacementVente;
    mouvementFormule(ligne, +1, lieuRenseigne(ligne.emplacementId));
}

void VentesService::decrementerStocks(const Vente& vente) {
    if (!gestionStocks()) return;
    for (const auto& l : vente.lignes) {
        if (l.formuleId) {
            decrementerStocksFormule(l);
            continue;
        }
        auto emp = lieuRenseigne(l.emplacementId) ? l.emplacementId : lieuRenseigne(vente.emplacementId);
        if (!emp)
            log::warning("Aucune destination de stock pour \"" + l.articleNom + "\" (Vente " + vente.reference +
                         "). Déstockage global.");
        appliquerMouvementStockLigne(l, -1, emp);
    }
}

void VentesService::restaurerStocks(const Vente& vente) {
    if (!gestionStocks()) return;
    for (const auto& l : vente.lignes) restaurerStockLigne(l, vente.emplacementId);
}

void VentesService::restaurerStockLigne(const LigneVente& ligne, const std::optional<std::string>& emplacementVente) {
    if (ligne.formuleId) return restaurerStocksFormule(ligne, emplacementVente);
    appliquerMouvementStockLigne(ligne, +1,
                                 lieuRenseigne(ligne.emplacementId) ? ligne.emplacementId : lieuRenseigne(emplacementVente));
}

void VentesService::decrementerStocksDepuisEntrepotSource(const Vente& vente, const std::string& entrepotId) {
    if (!gestionStocks()) return;
    const auto emplacements = db_.getEmplacementsByEntrepot(entrepotId);
    if (emplacements.empty()) return decrementerStocks(vente);
    for (const auto& l : vente.lignes) {
        if (l.formuleId) {
            decrementerStocksFormule(l);
            continue;
        }
        if (!sortDuStock(db_.getArticleById(l.articleId))) continue;
        std::string cible = emplacements.front().id;
        for (const auto& e : emplacements) {
            const auto row = db_.getStockEmplacementByArticleAndEmplacement(l.articleId, e.id);
            if (row && row->quantite > 0) {
                cible = e.id;
                break;
            }
        }
        appliquerMouvementStockLigne(l, -1, cible);
    }
}

std::optional<std::string> VentesService::creerDemandeDestockage(const Vente& vente, const std::string& userId) {
    const auto& actif = emplacementSession_.emplacementActif();
    const std::string entrepotId = actif ? actif->entrepotId : "";
    const auto emplacements = db_.getEmplacementsByEntrepot(entrepotId);
    std::set<std::string> locaux;
    for (const auto& e : emplacements) locaux.insert(e.id);

    std::vector<const LigneVente*> demandees;
    for (const auto& l : vente.lignes)
        if (lieuRenseigne(l.emplacementId) && !locaux.contains(*l.emplacementId)) demandees.push_back(&l);
    if (demandees.empty()) return std::nullopt;

    const DateTime now = MongoSyncService::now();
    stocks::MouvementStock m;
    m.id = "dest_" + vente.id + "_" + std::to_string(now.millisecondsSinceEpoch());
    m.type = stocks::TypeMouvement::sortie;
    m.reference = "DEST-" + vente.reference;
    m.date = now;
    m.createdAt = now;
    m.motif = "Demande de déstockage – vente POS " + vente.reference;
    m.emplacementSourceId = demandees.front()->emplacementId;
    m.emplacementDestinationId = emplacements.empty() ? "" : emplacements.front().id;
    m.venteId = vente.id;
    m.userId = userId;
    for (const auto* l : demandees) {
        stocks::LigneMouvement lm;
        lm.articleId = l->articleId;
        lm.articleNom = l->articleNom;
        lm.articleCode = l->articleCode;
        lm.quantite = l->quantite;
        lm.prixUnitaire = l->prixUnitaireHT;
        m.lignes.push_back(std::move(lm));
    }
    m.montantTotal = vente.sousTotal() - vente.remiseMontant();
    m.montantTTC = m.montantTotal;
    m.tva = 0;
    m.statut = stocks::StatutDemande::demandeDestockageEnAttente;
    db_.addMouvementStock(m);
    return m.id;
}

}  // namespace tavrin::ventes
