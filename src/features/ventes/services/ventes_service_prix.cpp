// A sale's prices and discounts as the server machine derives them: a till
// sends what the cashier chose (articles, quantities, discounts); the prices
// come from the stored catalogue, the client's price group and the
// promotions in force, and a discount from the seller's rights.
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/currency/app_constants.h"
#include "core/database/isar_database_service_native.h"
#include "features/parametres/models/parametres_modules.h"
#include "features/stocks/models/article_entrepot.h"
#include "features/ventes/services/ventes_paiements_serveur.h"
#include "features/ventes/services/tarifs_vente.h"
#include "features/ventes/services/ventes_service.h"

namespace tavrin::ventes {

namespace prix_aides {

// Prices are computed by the same code on both machines: half a hundredth
// only absorbs what a decimal form may round.
constexpr double kEcartPrix = 0.005;

bool aLeDroit(const ActingUser& acteur, const char* droit) {
    const auto u = acteur ? acteur() : std::nullopt;
    return u && (u->isAdmin || u->hasFeaturePermission("pos", droit));
}

const LigneVente* ligneDeCommande(const std::optional<Commande>& commande, const LigneVente& l) {
    if (!commande) return nullptr;
    for (const auto& c : commande->lignes)
        if (c.id == l.id && c.articleId == l.articleId && c.varianteId == l.varianteId) return &c;
    return nullptr;
}

}  // namespace prix_aides

Json PrixVenteChange::detail() const {
    Json lignes = Json::array();
    for (const auto& p : prix_) lignes.push_back(Json{{"ligneId", p.ligneId}, {"prix", p.prix}});
    return Json{{"prixActuels", std::move(lignes)}};
}

std::optional<PrixVenteChange> PrixVenteChange::depuisDetail(const std::string& message, const Json& detail) {
    const Json* lignes = detail.is_object() ? json::find(detail, "prixActuels") : nullptr;
    if (!lignes || !lignes->is_array()) return std::nullopt;
    std::vector<PrixActuel> prix;
    for (const auto& l : *lignes)
        if (l.is_object()) prix.push_back({json::stringOr(l, "ligneId", ""), json::doubleOr(l, "prix", 0)});
    return PrixVenteChange(message, std::move(prix));
}

Vente PrixVenteChange::appliquer(Vente panier) const {
    for (auto& l : panier.lignes)
        for (const auto& p : prix_)
            if (p.ligneId == l.id) l.prixUnitaireHT = p.prix;
    return panier;
}

namespace prix_aides {

std::optional<std::string> groupeTarifDuClient(IsarDatabaseService& db, const Vente& vente) {
    // The group comes from the stored client, as the counter completes it
    // when the client is chosen; a group sent without a client is no one's.
    if (!vente.clientId || vente.clientId->empty()) return std::nullopt;
    const auto c = db.getClientModelById(*vente.clientId);
    if (!c) return std::nullopt;
    if (c->groupeTiersId) return c->groupeTiersId;
    if (c->tiersPayantId) {
        if (const auto tp = db.getTiersPayantById(*c->tiersPayantId); tp && tp->groupeId) return tp->groupeId;
        if (const auto payeur = db.getClientModelById(*c->tiersPayantId)) {
            if (payeur->groupeTiersId) return payeur->groupeTiersId;
            if (payeur->groupeId) return payeur->groupeId;
        }
    }
    return c->groupeId;
}

}  // namespace prix_aides

Vente prixDuServeur(IsarDatabaseService& db, const ActingUser& acteur, const Vente& vente,
                    const std::optional<Commande>& commande, const std::string& entrepotCommande) {
    using prix_aides::aLeDroit;
    if (!(vente.remiseGlobale >= 0 && vente.remiseGlobale <= 100)) throw VenteRefusee("Remise globale invalide");

    if (vente.remiseGlobale > 0 && !aLeDroit(acteur, "panier_remise_globale")) {
        // The order's own discount, or the client's individual one that the
        // counter applies by itself when the client is chosen.
        bool accordee = commande && std::abs(commande->remiseGlobale - vente.remiseGlobale) < 1e-9;
        if (!accordee && vente.clientId)
            if (const auto c = db.getClientModelById(*vente.clientId);
                c && c->remiseIndividuelleType == std::optional<std::string>("pourcentage") &&
                c->remiseIndividuelleValeur)
                accordee = std::abs(std::clamp(*c->remiseIndividuelleValeur, 0.0, 100.0) - vente.remiseGlobale) < 1e-9;
        if (!accordee) throw VenteRefusee("Vous n'avez pas le droit d'appliquer une remise globale.");
    }

    const auto groupe = prix_aides::groupeTarifDuClient(db, vente);
    const DateTime now = DateTime::now();
    // The articles as stored now, with their group prices, and the promotions in force.
    std::vector<catalogue::Article> articles;
    for (const auto& l : vente.lignes) {
        if (l.formuleId || l.articleId.empty()) continue;
        if (std::any_of(articles.begin(), articles.end(), [&](const auto& a) { return a.id == l.articleId; }))
            continue;
        if (auto a = db.getArticleById(l.articleId)) {
            auto enrichi = pos::enrichirPrixGroupes({std::move(*a)}, db.getArticleGroupesPrixByArticle(l.articleId));
            articles.push_back(std::move(enrichi.front()));
        }
    }
    const pos::PromotionsMap promotions = pos::buildPromotionsMap(db.getPromotionsActives(), articles, groupe);
    pos::PosTarifs::PrixEntrepot prixEntrepot;
    std::optional<std::string> entrepotId;
    if (const auto modules = db.getParametresModules())
        for (const auto& m : modules->modules)
            if (m.id == "pos") {
                const Json* actif = json::find(m.parametresSpecifiques, "gestionPrixEntrepot");
                if (actif && actif->is_boolean() && actif->get<bool>() && !entrepotCommande.empty())
                    entrepotId = entrepotCommande;
                else if (actif && actif->is_boolean() && actif->get<bool>() && vente.emplacementId)
                    for (const auto& e : db.getEmplacements())
                        if (e.id == *vente.emplacementId && !e.entrepotId.empty()) entrepotId = e.entrepotId;
            }
    if (entrepotId) {
        auto lignes = std::make_shared<std::vector<stocks::ArticleEntrepot>>(db.getArticleEntrepots());
        prixEntrepot = [lignes, id = *entrepotId](const std::string& articleId) -> std::optional<double> {
            for (const auto& r : *lignes)
                if (r.articleId == articleId && r.entrepotId == id) return r.prixVente;
            return std::nullopt;
        };
    }
    const pos::PosTarifs tarifs(&promotions, prixEntrepot);

    Vente out = vente;
    std::vector<PrixVenteChange::PrixActuel> changes;
    std::string message;
    for (auto& l : out.lignes) {
        if (!(l.quantite > 0 && std::isfinite(l.quantite)))
            throw VenteRefusee("Quantité invalide pour \"" + l.articleNom + "\"");
        if (!(l.remise >= 0 && l.remise <= 100)) throw VenteRefusee("Remise invalide pour \"" + l.articleNom + "\"");
        const LigneVente* commandee = prix_aides::ligneDeCommande(commande, l);
        if (l.remise > 0 && !aLeDroit(acteur, "panier_remise_ligne") &&
            !(commandee && std::abs(commandee->remise - l.remise) < 1e-9))
            throw VenteRefusee("Vous n'avez pas le droit d'appliquer une remise sur une ligne.");
        // The VAT rate follows the same source as the price: the order's
        // line, the set menu, or the article (a variant sells at its
        // article's rate, as the counter adds it).
        double attendu = 0;
        if (commandee) {
            // The price agreed when the order was taken stands.
            attendu = commandee->prixUnitaireHT;
            l.tva = commandee->tva;
        } else if (l.formuleId) {
            const auto f = db.getFormuleById(*l.formuleId);
            if (!f) throw VenteRefusee("\"" + l.articleNom + "\" n'est plus en vente.");
            attendu = f->prixVente;
            l.tva = f->tva;
        } else {
            const auto a = std::find_if(articles.begin(), articles.end(),
                                        [&](const auto& x) { return x.id == l.articleId; });
            if (a == articles.end()) throw VenteRefusee("\"" + l.articleNom + "\" n'est plus en vente.");
            l.tva = a->tva;
            if (l.varianteId) {
                const auto v = db.getArticleVarianteById(*l.varianteId);
                if (!v || v->articleId != l.articleId) throw VenteRefusee("\"" + l.articleNom + "\" n'est plus en vente.");
                attendu = pos::PosTarifs::resoudrePrixVariante(*v, groupe);
            } else {
                attendu = tarifs.resoudrePrixAvecGroupe(*a, groupe, now);
            }
        }
        // An article without a price takes the one the cashier typed at the
        // counter's prompt, for a seller allowed to set prices: anyone else
        // would sell any such article at the figure of their choice.
        if (attendu == 0 && !commandee) {
            if (!(l.prixUnitaireHT >= 0 && std::isfinite(l.prixUnitaireHT)))
                throw VenteRefusee("Prix invalide pour \"" + l.articleNom + "\"");
            if (l.prixUnitaireHT > 0 && !aLeDroit(acteur, kDroitSaisirPrix))
                throw VenteRefusee("Vous n'avez pas le droit de saisir le prix de \"" + l.articleNom + "\".");
            continue;
        }
        if (std::abs(l.prixUnitaireHT - attendu) > prix_aides::kEcartPrix) {
            if (!message.empty()) message += "\n";
            message += "Le prix de " + l.articleNom + " a changé : " + AppConstants::formatCurrency(attendu);
            changes.push_back({l.id, attendu});
        }
        l.prixUnitaireHT = attendu;
    }
    if (!changes.empty()) throw PrixVenteChange(message, std::move(changes));
    return out;
}

Vente VentesService::venteAuxPrixDuServeur(const Vente& vente, const std::optional<Commande>& commande) {
    Vente out = prixDuServeur(db_, acteur_, vente, commande);
    couvertureDuClientStocke(db_, out);
    reglerPaiementsSurLeTotal(db_, out);
    return out;
}

}  // namespace tavrin::ventes
