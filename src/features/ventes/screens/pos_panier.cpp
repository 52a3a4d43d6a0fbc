// The counter's cart: adding articles, variants, services and set menus, the
// cart commands, the client, the table and the scanner input.

#include <algorithm>
#include <cmath>
#include <exception>
#include <unordered_set>

#include "core/database/isar_database_service_native.h"
#include "features/parametres/services/parametres_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/stocks/services/entrepot_service.h"
#include "features/ventes/screens/pos_state.h"
#include "features/ventes/services/ventes_service.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/text.h"

namespace tavrin::ventes::pos {

using catalogue::Article;
using catalogue::ArticleVariante;
using catalogue::TypeArticle;

namespace {

// Removes the first "Exception: " found in the text, marker and trailing space together being the
// 11 characters erased, so "Exception: stock vide" is shown as "stock vide". A text without the
// marker comes back unchanged.
std::string posSansException(const std::exception& e) {
    std::string t = e.what();
    if (auto p = t.find("Exception: "); p != std::string::npos) t.erase(p, 11);
    return t;
}

}  // namespace

// Takes the first location flagged as default, else the first of the list. The empty result occurs
// only with an empty list, and callers then add the line without a location.
std::optional<EmplacementChoix> PosState::emplacementParDefaut() const {
    for (const auto& e : emplacementsPdv_)
        if (e.isDefault) return EmplacementChoix{e.id, e.nom};
    if (!emplacementsPdv_.empty()) return EmplacementChoix{emplacementsPdv_.front().id, emplacementsPdv_.front().nom};
    return std::nullopt;
}

// Checks run in a fixed order, permission, open till, then stock, and stop at the first failure,
// so the cashier reads a single message. refus is cleared on entry and set on each refusing path,
// which makes it the opposite of the returned value.
bool PosState::ajoutAutorise(const Article& a, bool& refus) {
    refus = false;
    if (!permissions_.ajouterArticle) {
        message("Vous n'avez pas le droit d'ajouter des articles au panier.", PosMessage::warning);
        refus = true;
        return false;
    }
    // Having no till session at all counts the same as having one that is not open.
    if (!sessionCaisse_ || sessionCaisse_->statut != StatutCaisse::ouverte) {
        message("Veuillez ouvrir la caisse", PosMessage::warning);
        refus = true;
        return false;
    }
    if (!canAddArticle(a)) {
        message(isArticleOutOfStockTotal(a) ? "Article en rupture totale" : "Article en rupture dans l'emplacement actuel",
                PosMessage::error);
        refus = true;
        return false;
    }
    return true;
}

// An empty result stands for a missing permission as well as for a dialog that gave no price.
// Callers treat both alike and drop the line being added.
std::optional<double> PosState::prixSaisi(const std::string& nom) {
    if (!permissions_.saisirPrix) {
        message("\"" + nom + "\" n'a pas de prix : seul un compte autorisé à saisir les prix peut le vendre.",
                PosMessage::warning);
        return std::nullopt;
    }
    return dialogs_.demanderPrix(nom);
}

// Two things freeze a cart: an attempt on it that still lacks its answer, and a status other than
// brouillon. The pending attempt is tested first, so its message wins when both hold. With no cart
// the answer is true, which is why callers test venteEnCours_ themselves.
bool PosState::panierModifiable() {
    if (essaiPerduDuPanier()) {
        message(kVenteEnAttenteDeReponse, PosMessage::warning);
        return false;
    }
    if (!venteEnCours_ || venteEnCours_->statut == StatutVente::brouillon) return true;
    message(kVenteDejaValidee, PosMessage::warning);
    return false;
}

// Unlike the bare busy_ tests in the cart commands, which return silently, this one tells the
// cashier why nothing happens. It is meant for steps that resume after a dialog or a background
// read.
bool PosState::panierLibre() {
    if (!busy_) return true;
    message("Un encaissement est en cours.", PosMessage::warning);
    return false;
}

// Only builds the sale: the caller has to store it in venteEnCours_. Without a logged-in user the
// sale is still created, under the fallback id "unknown".
Vente PosState::nouveauPanier() const {
    const auto u = currentUser_;
    Vente v = u ? s_.ventes.creerNouvelleVente(u->id, u->fullName()) : s_.ventes.creerNouvelleVente("unknown", "Utilisateur");
    // The client the screen shows as selected stays on the next cart.
    if (clientSelectionne_) v = s_.ventes.associerClient(v, *clientSelectionne_);
    return v;
}

// Common entry for an added article, scanned ones included. The cart's state is tested first, then
// ajoutAutorise, and only then is the road chosen: variants, provider, or plain article. siAjoute
// travels down the chosen road and runs there once the line is in the cart, so a refusal or a
// cancelled dialog leaves it uncalled.
void PosState::ajouterArticle(const Article& articleIn, std::function<void()> siAjoute) {
    // The cart waits while a checkout is being recorded, and says which sale it waits for.
    if (!venteEnCours_ || (busy_ && retenuParVenteEnAttente("ajouter un article")) || busy_) return;
    if (!panierModifiable()) return;
    const Article article = articleIn;  // the list may be replaced while a dialog is open
    // The cart may carry a client id while no client object is held, so the object is read before
    // the price is resolved. A failed read is only logged and the add goes on.
    if (!clientSelectionne_ && venteEnCours_->clientId) {
        try {
            clientSelectionne_ = s_.db.getClientModelById(*venteEnCours_->clientId);
        } catch (const std::exception& e) {
            log::warning(std::string("POS: client du panier: ") + e.what());
        }
    }
    bool refus = false;
    if (!ajoutAutorise(article, refus)) return;
    // An article with variants does not enter the cart by itself. This test comes before the
    // service test, so a service with variants also goes to showVariantSelector, which asks for
    // the provider itself.
    if (!article.variantes.empty()) {
        showVariantSelector(article, siAjoute);
        return;
    }
    // A service that fails one of these three conditions is added below like a plain article, with
    // no provider asked for.
    if (gestionAssignationServices_ && article.typeArticle == TypeArticle::service && article.attribuablePrestataire) {
        showPrestataireSelector(article, siAjoute);
        return;
    }
    ajouterArticleSansVerification(article, std::move(siAjoute));
}

// What the multi-warehouse choice reads for one article: the warehouses that
// may serve the counter, their locations and the article's own stock rows.
struct PosState::StocksMultiLus {
    std::vector<stocks::Entrepot> entrepots;
    std::vector<stocks::Emplacement> emplacements;
    std::map<std::string, double> stockDb;  // location id to a positive quantity
    // Set when the background read threw. The lists above may then be only partly filled, so the
    // posted step looks at this field before using them.
    std::optional<std::string> erreur;
};

// With one warehouse the stock comes from stockMap_ and the whole add ends within this call. With
// several, the method returns as soon as the worker is started, so a caller cannot expect the line
// to be in the cart on return; siAjoute is the signal for that.
void PosState::ajouterArticleSansVerification(const Article& article, std::function<void()> siAjoute) {
    if (!multiEntrepot()) {
        try {
            // An article absent from stockMap_ gets an empty map, which leads
            // choisirEmplacementSimple to the default location instead of failing.
            const auto stockIt = stockMap_.find(article.id);
            const std::map<std::string, double> stock = stockIt == stockMap_.end() ? std::map<std::string, double>{}
                                                                                    : stockIt->second;
            auto choix = choisirEmplacementSimple(article.nom, stock, false, "");
            if (!choix) return;
            std::optional<EmplacementChoix> emp;
            // The empty choice is turned back into no location here, so the line is not stored
            // with blank texts as its location.
            if (!choix->emplacementId.empty() || !choix->emplacementNom.empty()) emp = *choix;
            terminerAjout(article, emp, siAjoute);
        } catch (const std::exception& e) {
            message(posSansException(e), PosMessage::error);
        }
        return;
    }
    // Several warehouses: the stock of every source is read afresh, away from
    // the counter's thread; the choice opens when the read is back, provided
    // no new load replaced the counter's locations meanwhile.
    const auto& actif = s_.emplacementSession.emplacementActif();
    const std::string entrepotActif = actif ? actif->entrepotId : "";
    // The number is copied now and compared when the read is back. A difference means the
    // locations were reloaded in between, and the result is dropped.
    const std::uint64_t generation = generation_;
    // Shared by the worker and the posted step. The worker finishes writing before it posts, and
    // the posted step only reads, so the two do not use it at the same time.
    auto lus = std::make_shared<StocksMultiLus>();
    auto& db = s_.db;
    auto poster = posteur();
    // The article is captured by value because this call has returned, and its reference may be
    // gone, by the time the worker and the posted step run.
    runWorker([this, lus, &db, entrepotActif, articleId = article.id, article, generation, poster,
               siAjoute = std::move(siAjoute)] {
        try {
            // A warehouse is kept if it is active and is either of type entrepot or the one that
            // holds the active location. An inactive one is left out even if it holds the active
            // location.
            for (auto& w : db.getEntrepots())
                if (w.actif && (w.type == stocks::TypeEmplacement::entrepot || w.id == entrepotActif))
                    lus->entrepots.push_back(std::move(w));
            std::unordered_set<std::string> ids;
            for (const auto& w : lus->entrepots) ids.insert(w.id);
            for (auto& e : db.getEmplacements())
                if (ids.count(e.entrepotId)) lus->emplacements.push_back(std::move(e));
            // The article's rows of every location in one read.
            std::unordered_map<std::string, double> parEmplacement;
            // Rows carrying a varianteId count a variant's stock, so they are left out of the
            // article's own quantities.
            for (const auto& r : db.getStocksEmplacementByArticle(articleId))
                if (!r.varianteId) parEmplacement[r.emplacementId] = r.quantite;
            // Only positive quantities enter stockDb: rows of 4, 0 and -2 leave a single entry.
            // choisirEmplacementMulti depends on this, since it takes the mere presence of a key
            // as stock.
            for (const auto& e : lus->emplacements) {
                auto it = parEmplacement.find(e.id);
                if (it != parEmplacement.end() && it->second > 0) lus->stockDb[e.id] = it->second;
            }
        } catch (const std::exception& e) {
            // The text is stored instead of shown, because messages are given from the posted step
            // and not from the worker.
            lus->erreur = posSansException(e);
        }
        poster([this, lus, article, generation, siAjoute] {
            // If the screen is gone or its data was reloaded, the result is dropped without a
            // message, since the locations it was read for may no longer be the ones in use.
            if (!shown_ || generation != generation_) return;
            // A payment began while the stock was read: its cart is the one paid for.
            if (!panierLibre() || !panierModifiable()) return;
            if (lus->erreur) {
                message(*lus->erreur, PosMessage::error);
                return;
            }
            try {
                auto choix = choisirEmplacementMulti(article, *lus);
                // An empty outer value is a cancelled choice and ends the add. A filled outer
                // value with nothing inside goes on, and the line is added without a location.
                if (!choix) return;
                terminerAjout(article, *choix, siAjoute);
            } catch (const std::exception& e) {
                message(posSansException(e), PosMessage::error);
            }
        });
    });
}

// Last step of the single and the multiple warehouse roads. It settles the price, tests the cart
// again and writes the line.
void PosState::terminerAjout(const Article& article, const std::optional<EmplacementChoix>& emp,
                             const std::function<void()>& siAjoute) {
    double prix = resoudrePrixAvecGroupe(article, groupeTarifActuel());
    // A price of exactly 0 is asked for, promotion or not: an article priced
    // at the counter is never sold free because a percentage applies to it.
    if (prix == 0) {
        auto saisi = prixSaisi(article.nom);
        if (!saisi) return;
        prix = *saisi;
    }
    // The price dialog, or the background read before it, leaves time for the cart to be paid or
    // replaced, so its state is tested again just before the write.
    if (!venteEnCours_ || !panierLibre() || !panierModifiable()) return;
    venteEnCours_ = s_.ventes.ajouterArticle(*venteEnCours_, article, prix,
                                             emp ? std::optional<std::string>(emp->emplacementId) : std::nullopt,
                                             emp ? std::optional<std::string>(emp->emplacementNom) : std::nullopt);
    changed(cPanier);
    // Called last, so the caller's success message appears once the line is stored and the screen
    // was told of the change.
    if (siAjoute) siAjoute();
}

// Single warehouse: the counted locations holding stock; a dialog only when
// there are several. An empty choice (both texts empty) means no location.
std::optional<EmplacementChoix> PosState::choisirEmplacementSimple(const std::string& sousTitre,
                                                                  const std::map<std::string, double>& stock,
                                                                  bool variantePropre, const std::string& nomVariante) {
    // Candidates keep the order of emplacementsPdv_. With quantities 0, 3 and 0 the second
    // location is taken without a question; with 0, 3 and 5 the dialog offers the last two.
    std::vector<stocks::Emplacement> candidats;
    for (const auto& e : emplacementsPdv_) {
        auto q = stock.find(e.id);
        if (q != stock.end() && q->second > 0) candidats.push_back(e);
    }
    // With no stock in any of them, the line still goes to the default location, or to the empty
    // choice if there is no location at all. An empty optional can therefore come only from the
    // dialog below.
    if (candidats.empty()) return emplacementParDefaut().value_or(EmplacementChoix{});
    if (candidats.size() == 1) return EmplacementChoix{candidats[0].id, candidats[0].nom};
    return dialogs_.selectEmplacement(variantePropre ? nomVariante : sousTitre, candidats, stock);
}

// The two optionals carry different answers: an empty outer one means the cashier cancelled, an
// empty inner one means go on without a location. Merging them would turn a cancelled choice into
// an added line.
std::optional<std::optional<EmplacementChoix>> PosState::choisirEmplacementMulti(const Article& a,
                                                                                const StocksMultiLus& lus) {
    const auto& entrepots = lus.entrepots;
    const auto& emplacements = lus.emplacements;
    const auto& stockDb = lus.stockDb;
    std::vector<std::pair<std::string, std::vector<stocks::Emplacement>>> avecStock;
    // Finds or creates the group of one warehouse. The linear search keeps warehouses in the order
    // they are first met, which is the order handed to the dialog. The returned reference is lost
    // at the next push_back on g, so it has to be used before another group is asked for.
    auto groupe = [&](std::vector<std::pair<std::string, std::vector<stocks::Emplacement>>>& g, const std::string& w)
        -> std::vector<stocks::Emplacement>& {
        for (auto& p : g)
            if (p.first == w) return p.second;
        g.push_back({w, {}});
        return g.back().second;
    };
    for (const auto& e : emplacements)
        if (stockDb.count(e.id)) groupe(avecStock, e.entrepotId).push_back(e);
    // When no source holds stock, the warehouses read are all offered with their locations. One
    // that has no location is listed too, with an empty group.
    if (avecStock.empty()) {
        for (const auto& w : entrepots) {
            auto& list = groupe(avecStock, w.id);
            for (const auto& e : emplacements)
                if (e.entrepotId == w.id) list.push_back(e);
        }
    }
    // Sums what the counter's own locations hold. It decides below whether the warehouse question
    // can be skipped.
    double local = 0;
    for (const auto& e : emplacementsPdv_)
        if (auto it = stockDb.find(e.id); it != stockDb.end()) local += it->second;
    auto premier = [](const std::vector<stocks::Emplacement>& l) -> std::optional<EmplacementChoix> {
        if (l.empty()) return std::nullopt;
        return EmplacementChoix{l[0].id, l[0].nom};
    };
    // The fallback above creates a group for each warehouse read, so this is reached with an empty
    // list only when no warehouse was read.
    if (avecStock.empty()) return std::optional<std::optional<EmplacementChoix>>(emplacementParDefaut());
    std::vector<stocks::Emplacement> liste;
    // The question is skipped only if a single warehouse remains and the counter itself holds some
    // of the stock. With 5 pieces in one remote warehouse, local is 0 and the dialog opens even
    // for that single entry.
    if (avecStock.size() == 1 && local > 0) {
        liste = avecStock[0].second;
    } else {
        // Falls back to the id as the label when the warehouse is not found, so the entry still
        // has a text.
        auto nom = [this](const std::string& id) {
            auto w = s_.entrepots.getEntrepotById(id);
            return w ? w->nom : id;
        };
        auto w = dialogs_.selectEntrepot(a.nom, avecStock, stockDb, nom);
        if (!w) return std::nullopt;
        for (const auto& p : avecStock)
            if (p.first == *w) liste = p.second;
    }
    // A single location needs no question. An empty group gives an empty inner value, and the line
    // is added without a location.
    if (liste.size() <= 1) return std::optional<std::optional<EmplacementChoix>>(premier(liste));
    auto choix = dialogs_.selectEmplacement(a.nom, liste, stockDb);
    if (!choix) return std::nullopt;
    return std::optional<std::optional<EmplacementChoix>>(choix);
}

// Returns the same two-level answer as choisirEmplacementMulti, but from quantities already in
// memory, so the variant road can finish without a worker. With no stock anywhere it takes the
// default location at once, where the other method would offer the warehouses.
std::optional<std::optional<EmplacementChoix>> PosState::choisirEmplacementMultiMemoire(
    const std::string& sousTitre, const std::map<std::string, double>& stock, bool variantePropre) {
    std::vector<std::pair<std::string, std::vector<stocks::Emplacement>>> avecStock;
    for (const auto& e : emplacementsStock_) {
        auto q = stock.find(e.id);
        if (q == stock.end() || q->second <= 0) continue;
        // Groups locations by warehouse in the order they are first met. After the push_back the
        // iterator is taken again, since growing the vector may invalidate the one returned by
        // find_if.
        auto it = std::find_if(avecStock.begin(), avecStock.end(), [&](const auto& p) { return p.first == e.entrepotId; });
        if (it == avecStock.end()) {
            avecStock.push_back({e.entrepotId, {}});
            it = std::prev(avecStock.end());
        }
        it->second.push_back(e);
    }
    if (avecStock.empty()) return std::optional<std::optional<EmplacementChoix>>(emplacementParDefaut());
    double local = 0;
    for (const auto& e : emplacementsPdv_)
        if (auto q = stock.find(e.id); q != stock.end()) local += q->second;
    std::vector<stocks::Emplacement> liste;
    if (avecStock.size() == 1 && local > 0) {
        liste = avecStock[0].second;
    } else {
        auto nom = [this](const std::string& id) {
            auto w = s_.entrepots.getEntrepotById(id);
            return w ? w->nom : id;
        };
        auto w = dialogs_.selectEntrepot(sousTitre, avecStock, stock, nom);
        if (!w) return std::nullopt;
        for (const auto& p : avecStock)
            if (p.first == *w) liste = p.second;
    }
    // Groups are created only together with a first location, so the list can be empty here only
    // if the returned id matches none of them.
    if (liste.empty()) return std::optional<std::optional<EmplacementChoix>>(std::optional<EmplacementChoix>{});
    if (liste.size() == 1)
        return std::optional<std::optional<EmplacementChoix>>(EmplacementChoix{liste[0].id, liste[0].nom});
    (void)variantePropre;
    auto choix = dialogs_.selectEmplacement(sousTitre, liste, stock);
    if (!choix) return std::nullopt;
    return std::optional<std::optional<EmplacementChoix>>(choix);
}

// Asks in turn for the variant, the location, the provider and the price, and writes to the sale
// only at the end. Leaving at one of these questions therefore keeps the cart as it was.
void PosState::showVariantSelector(const Article& article, const std::function<void()>& siAjoute) {
    if (!permissions_.ajouterVariante) {
        message("Vous n'avez pas le droit d'ajouter des variantes au panier.", PosMessage::warning);
        return;
    }
    std::vector<ArticleVariante> variantes;
    // The variants in memory serve first. The database is read only when none are held for this
    // article.
    if (auto it = variantesParArticle_.find(article.id); it != variantesParArticle_.end()) variantes = it->second;
    if (variantes.empty()) {
        variantes = s_.db.getArticleVariantesByArticle(article.id);
        if (const auto& actif = s_.emplacementSession.emplacementActif()) {
            std::unordered_map<std::string, double> q;
            // A row is keyed by its variant's id if it has one, else by the article's id, so
            // variant quantities can be looked up directly below.
            for (const auto& r : s_.db.getStocksEmplacementByEmplacement(actif->id))
                q[r.varianteId ? *r.varianteId : r.articleId] = r.quantite;
            // A variant with its own stock takes the quantity of the active location, and 0 if it
            // has no row there. One tied to the product's stock keeps the value it was read with.
            for (auto& v : variantes)
                if (!v.stockLieAuProduit) v.stockActuel = q.count(v.id) ? q[v.id] : 0;
        }
    }
    // Applied after both sources, so an inactive variant is not offered whether it came from
    // memory or from the database.
    std::erase_if(variantes, [](const ArticleVariante& v) { return !v.actif; });
    if (variantes.empty()) {
        message("Aucune variante disponible", PosMessage::error);
        return;
    }
    const bool service = article.typeArticle == TypeArticle::service;
    std::vector<VarianteOffre> offres;
    for (const auto& v : variantes) {
        // A variant tied to the product is looked up under the article's id, the others under
        // their own. A service has no stock to count and is treated as available.
        const double stock = service ? 0 : getStock(v.stockLieAuProduit ? article.id : v.id);
        const bool dispo = service || stock > 0;
        // The last two flags differ only when negative stocks are allowed: a variant at 0 then
        // gives false followed by true, out of stock yet open to sale.
        offres.push_back({v, stock, dispo, dispo || stocksNegatifs_});
    }
    auto choisie = dialogs_.selectVariante(article, offres);
    if (!choisie) return;
    const ArticleVariante v = *choisie;
    const std::string nomVariante = v.varianteNom.value_or("Variante");
    std::optional<EmplacementChoix> emp;
    if (!service) {
        try {
            const std::string cible = v.stockLieAuProduit ? article.id : v.id;
            // The stock is tested again for the variant picked, since the figures in the offers
            // date from before the dialog opened.
            if (!stocksNegatifs_ && getStock(cible) <= 0) {
                message("Stock insuffisant", PosMessage::error);
                return;
            }
            const auto it = stockMap_.find(cible);
            const std::map<std::string, double> stock = it == stockMap_.end() ? std::map<std::string, double>{}
                                                                              : it->second;
            // Both roads read the quantities already in stockMap_. The dialog is titled with the
            // article's name when the variant shares its stock, and with the variant's name
            // otherwise.
            if (multiEntrepot()) {
                auto c = choisirEmplacementMultiMemoire(v.stockLieAuProduit ? article.nom : nomVariante, stock,
                                                         !v.stockLieAuProduit);
                if (!c) return;
                emp = *c;
            } else {
                auto c = choisirEmplacementSimple(article.nom, stock, !v.stockLieAuProduit, nomVariante);
                if (!c) return;
                if (!c->emplacementId.empty() || !c->emplacementNom.empty()) emp = *c;
            }
        } catch (const std::exception& e) {
            // A failure while choosing the location does not stop the sale: it is logged, emp
            // stays empty and the variant is added without a location.
            log::warning(std::string("POS: emplacement de la variante: ") + e.what());
        }
    }
    std::optional<std::int64_t> prestataireId;
    std::optional<std::string> prestataireNom;
    if (gestionAssignationServices_ && service && article.attribuablePrestataire) {
        // A missing permission or an empty provider list only warns, and the service is still
        // added unassigned. Closing the provider dialog is different: it abandons the whole add.
        if (!permissions_.ajouterAvecPrestataire) {
            message("Vous n'avez pas le droit d'assigner un prestataire.", PosMessage::warning);
        } else if (prestataires_.empty()) {
            message("Aucun prestataire disponible. Service ajouté sans assignation.", PosMessage::warning);
        } else {
            auto p = dialogs_.selectPrestataire(article.nom + " - " + nomVariante, prestataires_);
            if (!p) return;
            prestataireId = p->id;
            prestataireNom = nomPrestataire(*p);
        }
    }
    double prix = resoudrePrixVariante(v);
    // As for a plain article, a price of 0 is put to the cashier, and no answer means no line.
    if (prix == 0) {
        auto saisi = prixSaisi(article.nom + " — " + v.varianteNom.value_or(""));
        if (!saisi) return;
        prix = *saisi;
    }
    if (!venteEnCours_) return;
    venteEnCours_ = s_.ventes.ajouterArticleAvecVariante(
        *venteEnCours_, article, v, emp ? std::optional<std::string>(emp->emplacementId) : std::nullopt,
        emp ? std::optional<std::string>(emp->emplacementNom) : std::nullopt, prix, prestataireId, prestataireNom);
    changed(cPanier);
    if (siAjoute) siAjoute();
}

void PosState::showPrestataireSelector(const Article& article, const std::function<void()>& siAjoute) {
    // Shared by the two cases where the service goes in without a provider. It can capture by
    // reference because it runs only before this method returns.
    auto sansPrestataire = [&] {
        if (!venteEnCours_) return;
        venteEnCours_ = s_.ventes.ajouterArticle(*venteEnCours_, article, resoudrePrix(article));
        changed(cPanier);
        if (siAjoute) siAjoute();
    };
    if (!permissions_.ajouterAvecPrestataire) {
        message("Vous n'avez pas le droit d'assigner un prestataire.", PosMessage::warning);
        sansPrestataire();
        return;
    }
    if (prestataires_.empty()) {
        message("Aucun prestataire disponible. Service ajouté sans assignation.", PosMessage::warning);
        sansPrestataire();
        return;
    }
    auto p = dialogs_.selectPrestataire(article.nom, prestataires_);
    // A closed dialog adds nothing; it is not taken as a wish for an unassigned service. The cart
    // is tested again because the dialog came in between.
    if (!p || !venteEnCours_) return;
    venteEnCours_ = s_.ventes.ajouterArticleAvecPrestataire(*venteEnCours_, article, p->id, nomPrestataire(*p),
                                                            resoudrePrix(article));
    changed(cPanier);
    if (siAjoute) siAjoute();
}

// A set menu is not an Article, so the permission and till tests of ajoutAutorise are repeated
// here without its stock test. The limit that applies instead is the menu's entry in
// stocksVirtuels_, and only if the menu uses it.
void PosState::ajouterFormule(const catalogue::Formule& formuleIn) {
    if (!venteEnCours_ || busy_ || !panierModifiable()) return;
    const catalogue::Formule formule = formuleIn;
    if (!permissions_.ajouterArticle) {
        message("Vous n'avez pas le droit d'ajouter des articles au panier.", PosMessage::warning);
        return;
    }
    if (!sessionCaisse_ || sessionCaisse_->statut != StatutCaisse::ouverte) {
        message("Veuillez ouvrir la caisse", PosMessage::warning);
        return;
    }
    if (formule.useStockVirtuel) {
        // A menu without an entry counts as 0 allowed, so even its first sale goes through the
        // dialog.
        const std::int64_t permis = stocksVirtuels_.count(formule.id) ? stocksVirtuels_.at(formule.id) : 0;
        double dansPanier = 0;
        for (const auto& l : venteEnCours_->lignes)
            if (l.formuleId == formule.id) {
                dansPanier = l.quantite;
                break;
            }
        // With 5 allowed, a cart holding 4 takes one more without a question; at 5 the dialog
        // opens, and its answer decides whether the menu may go over the limit.
        if ((permis < 1 || dansPanier >= static_cast<double>(permis)) && !dialogs_.stockAlloueEpuise(formule)) return;
    }
    // The default location is taken without asking, unlike for articles.
    const auto emp = emplacementParDefaut();
    if (!venteEnCours_) return;
    venteEnCours_ = s_.ventes.ajouterFormule(*venteEnCours_, formule,
                                             emp ? std::optional<std::string>(emp->emplacementId) : std::nullopt,
                                             emp ? std::optional<std::string>(emp->emplacementNom) : std::nullopt);
    changed(cPanier);
}

// --- cart commands ---------------------------------------------------------------

void PosState::viderPanier() {
    // Here retenuParVenteEnAttente is asked even when nothing is busy, whereas ajouterArticle asks
    // it only during a checkout. panierModifiable is not used, so a validated sale can still be
    // cleared from the counter.
    if (!venteEnCours_ || retenuParVenteEnAttente("vider le panier") || busy_) return;
    if (!permissions_.viderPanier) {
        message("Vous n'avez pas le droit de vider le panier.", PosMessage::warning);
        return;
    }
    const std::string texte = commandeChargee_
                                  ? "Cela annulera la modification de la commande " + commandeChargee_->reference + "."
                                  : std::string("Cette action est irréversible.");
    if (!dialogs_.confirmer("Vider le panier", texte, "Vider")) return;
    // The confirmation leaves time for the cart to go away or for a checkout to start, so both are
    // tested again.
    if (!venteEnCours_ || busy_) return;
    // A sale made from an order, or already validated, is not the next
    // customer's: the next cart is a new draft. The stored order is untouched.
    const bool remplacer = commandeChargee_ || venteEnCours_->statut != StatutVente::brouillon ||
                           venteEnCours_->reference.starts_with("CMD");
    // Cleared only after remplacer was computed from it. Done earlier, a cart loaded from an order
    // could be taken for a plain draft.
    commandeChargee_.reset();
    // An attempt still waiting for its answer is given up with its cart.
    validationEnAttente_.reussie();
    if (remplacer) {
        venteEnCours_ = nouveauPanier();
    } else {
        // The client stays, but the next cart is always a new sale: the
        // emptied one's id may already name a stored sale (one whose answer
        // was lost), which the server would refuse to sell again.
        const Vente neuve = nouveauPanier();
        // The emptied sale keeps what the service leaves on it, then takes its identity from
        // neuve: id, reference and both dates are overwritten together. Payments are cleared
        // separately so that none entered for the old cart reaches the new sale.
        Vente videe = s_.ventes.viderPanier(*venteEnCours_);
        videe.id = neuve.id;
        videe.reference = neuve.reference;
        videe.date = neuve.date;
        videe.createdAt = neuve.createdAt;
        videe.paiements.clear();
        venteEnCours_ = std::move(videe);
    }
    changed(cPanier);
}

// The line and discount commands share this pattern: test the cart, test the permission, let the
// service return a changed sale, store it, announce it. The percentage is passed on as received,
// with no bounds applied here.
void PosState::appliquerRemiseGlobale(double pourcentage) {
    if (!venteEnCours_ || busy_ || !panierModifiable()) return;
    if (!permissions_.remiseGlobale) {
        message("Vous n'avez pas le droit d'appliquer une remise globale.", PosMessage::warning);
        return;
    }
    venteEnCours_ = s_.ventes.appliquerRemiseGlobale(*venteEnCours_, pourcentage);
    changed(cPanier);
}

void PosState::supprimerLigne(const std::string& ligneId) {
    if (!venteEnCours_ || busy_ || !panierModifiable()) return;
    if (!permissions_.supprimerLigne) {
        message("Vous n'avez pas le droit de supprimer une ligne.", PosMessage::warning);
        return;
    }
    // The returned sale replaces the whole cart, so a pointer or iterator into its former lines
    // must not be kept across this call.
    venteEnCours_ = s_.ventes.supprimerLigne(*venteEnCours_, ligneId);
    changed(cPanier);
}

void PosState::modifierRemiseLigne(const std::string& ligneId, double pourcentage) {
    if (!venteEnCours_ || busy_ || !panierModifiable()) return;
    if (!permissions_.remiseLigne) {
        message("Vous n'avez pas le droit d'appliquer une remise sur une ligne.", PosMessage::warning);
        return;
    }
    venteEnCours_ = s_.ventes.appliquerRemiseLigne(*venteEnCours_, ligneId, pourcentage);
    changed(cPanier);
}

// quantite is the new total of the line, not a difference, so it is compared directly with the
// menu's limit. With a limit of 5, asking for 5 passes and 6 is refused. Unlike ajouterFormule, no
// dialog lets the cashier go beyond it.
void PosState::modifierQuantite(const std::string& ligneId, double quantite) {
    if (!venteEnCours_ || busy_ || !panierModifiable()) return;
    if (!permissions_.modifierQuantite) {
        message("Vous n'avez pas le droit de modifier les quantités.", PosMessage::warning);
        return;
    }
    auto l = std::find_if(venteEnCours_->lignes.begin(), venteEnCours_->lignes.end(),
                          [&](const LigneVente& x) { return x.id == ligneId; });
    // Plain article lines and unknown line ids skip the limit and go straight to the service.
    if (l != venteEnCours_->lignes.end() && l->formuleId) {
        auto f = std::find_if(formules_.begin(), formules_.end(),
                              [&](const catalogue::Formule& x) { return x.id == *l->formuleId; });
        if (f != formules_.end() && f->useStockVirtuel) {
            // A menu that uses the limit but has no entry gets 0, so even a quantity of 1 is
            // refused.
            const std::int64_t limite = stocksVirtuels_.count(f->id) ? stocksVirtuels_.at(f->id) : 0;
            if (quantite > static_cast<double>(limite)) {
                message("Limite atteinte pour \"" + f->nom + "\" (max: " + std::to_string(limite) + ")",
                        PosMessage::warning);
                return;
            }
        }
    }
    venteEnCours_ = s_.ventes.modifierQuantite(*venteEnCours_, ligneId, quantite);
    changed(cPanier);
}

// --- client and table ------------------------------------------------------------

CouvertureContexte PosState::couvertureContexte() const {
    // The context holds pointers to this object's members, not copies. It reflects their current
    // values and must not outlive the state, so it is built anew for each calculation.
    return CouvertureContexte{.tiersPayant = &tiersPayant_, .regles = &reglesCouverture_, .articles = &articlesById_,
                              .categories = &categoriesById_};
}

double PosState::tauxCouvertureLigne(const LigneVente& ligne) const {
    if (!venteEnCours_) return 0;
    // The pos:: prefix is needed: without it the name would resolve to this member, which hides
    // the free function of the same name.
    return pos::tauxCouvertureLigne(*venteEnCours_, ligne, couvertureContexte());
}

double PosState::montantTiersCalcule() const {
    if (!venteEnCours_) return 0;
    return montantTiers(*venteEnCours_, couvertureContexte());
}

// Opens the picker at once when the sale's client is already held or the sale has none, and after
// a background read otherwise. selectionClientEnCours_ also serves as the guard against a second
// opening while a read or an applied choice is under way.
void PosState::selectClient() {
    if (!permissions_.selectionnerClient) {
        message("Vous n'avez pas le droit de sélectionner un client.", PosMessage::warning);
        return;
    }
    // The client reprices the lines: a validated sale keeps its own.
    if (!panierModifiable() || selectionClientEnCours_) return;
    if (venteEnCours_ && venteEnCours_->clientId &&
        !(clientSelectionne_ && clientSelectionne_->id == *venteEnCours_->clientId)) {
        // The sale's client is not the one held (an order loaded for another
        // client): it is read on the worker, a LAN read on a client machine,
        // and the choice opens once it is back. Meanwhile the counter waits
        // as for a chosen client being applied.
        selectionClientEnCours_ = true;
        // The ids are copied because the cart may change during the read. The sale's id is
        // compared on return to recognise that case.
        const std::string clientId = *venteEnCours_->clientId, venteId = venteEnCours_->id;
        auto lu = std::make_shared<std::optional<clients::Client>>();
        auto& db = s_.db;
        auto poster = posteur();
        runWorker([clientId, venteId, lu, &db, poster, this] {
            try {
                *lu = db.getClientModelById(clientId);
            } catch (const std::exception&) {
                // Unread, the picker marks no entry; the choice is still the cashier's.
            }
            poster([this, venteId, lu] {
                // Released before the picker opens, because applying a chosen client sets it
                // again.
                selectionClientEnCours_ = false;
                // The waiting action is dropped with the selection; left in place, it would run
                // after some later, unrelated choice of client.
                if (!venteEnCours_ || venteEnCours_->id != venteId || busy_) {
                    apresSelectionClient_ = nullptr;
                    return;
                }
                // On return the flag is true only if appliquerClientSelection was started, which
                // is how the next test tells an applied client from a closed picker or a passing
                // customer.
                ouvrirChoixClient(*lu);
                // The road that waited goes on only with a client applied.
                if (!selectionClientEnCours_) apresSelectionClient_ = nullptr;
            });
        });
        return;
    }
    // The picker only marks the current entry: the client held for the sale serves.
    ouvrirChoixClient(venteEnCours_ && venteEnCours_->clientId ? clientSelectionne_
                                                                : std::optional<clients::Client>());
}

// Without general settings the client is not treated as mandatory. The picker has three outcomes:
// closed, which changes nothing, a passing customer, handled on the spot, or a client, handed to
// appliquerClientSelection.
void PosState::ouvrirChoixClient(const std::optional<clients::Client>& courant) {
    const auto g = s_.parametres.parametresGeneraux();
    const bool requis = g && g->ventes.clientObligatoire;
    auto choix = dialogs_.selectClient(requis, permissions_.creerClient, permissions_.modifierClient, courant);
    if (!choix || !venteEnCours_) return;
    // Payer and coverage rules go together with the client, because couvertureContexte points at
    // them and the former client's coverage would otherwise still be counted.
    if (choix->passage) {
        clientSelectionne_.reset();
        nbVentesClient_.reset();
        tiersPayantNom_.reset();
        tiersPayant_.reset();
        reglesCouverture_.clear();
        Vente v = s_.ventes.retirerClient(*venteEnCours_);
        // Lines are priced again without a tariff group, so group prices obtained through the
        // former client do not stay on the sale.
        v.lignes = reprixer(v.lignes, std::nullopt);
        venteEnCours_ = std::move(v);
        changed(cPanier | cClient);
        refreshPromotions();
        return;
    }
    if (choix->client) appliquerClientSelection(*choix->client);
}

// Returns new lines and leaves the cart alone; the caller stores them. A variant is looked for
// first in lues, when given, and then through varianteParId, which covers a line added after lues
// was read.
std::vector<LigneVente> PosState::reprixer(const std::vector<LigneVente>& lignes,
                                          const std::optional<std::string>& groupe,
                                          const std::unordered_map<std::string, ArticleVariante>* lues) const {
    auto variante = [&](const std::string& id) -> std::optional<ArticleVariante> {
        if (lues) {
            if (auto it = lues->find(id); it != lues->end()) return it->second;
        }
        return varianteParId(id);
    };
    return tarifs().reprixer(lignes, groupe, articlesById_, variante, DateTime::now());
}

// Works in two steps: the worker reads what the client needs, then a posted step applies it to the
// cart as it stands at that moment. The cart and the selected client change only in the second
// step, so a failed read leaves both as they were.
void PosState::appliquerClientSelection(const clients::Client& choisi) {
    if (!venteEnCours_) return;
    struct Lus {
        std::optional<clients::TiersPayant> tp;
        std::optional<clients::Client> payeur;
        std::vector<clients::RegleCouverture> regles;
        std::unordered_map<std::string, ArticleVariante> variantes;
        std::int64_t nbVentes = 0;
        std::optional<std::string> erreur;
    };
    auto lus = std::make_shared<Lus>();
    // Stays true until the posted step ends, and each way out of that step clears it. An exit
    // added later must do so too, or selectClient would stay blocked.
    selectionClientEnCours_ = true;
    // The ids are copied before the worker starts, so it does not read the cart's lines while the
    // counter may change them.
    std::vector<std::string> varianteIds;
    for (const auto& l : venteEnCours_->lignes)
        if (l.varianteId) varianteIds.push_back(*l.varianteId);
    runWorker([this, lus, choisi, varianteIds] {
        try {
            // The same id is read as a payer and as a client. The second record fills in what the
            // first lacks, and replaces it if it is absent.
            if (choisi.tiersPayantId) {
                lus->tp = s_.db.getTiersPayantById(*choisi.tiersPayantId);
                lus->payeur = s_.db.getClientModelById(*choisi.tiersPayantId);
                if (lus->tp) lus->regles = s_.db.getReglesCouverture(lus->tp->id);
            }
            for (const auto& id : varianteIds)
                if (auto v = s_.db.getArticleVarianteById(id)) lus->variantes.emplace(id, *v);
            lus->nbVentes = static_cast<std::int64_t>(s_.db.getVentesByClient(choisi.id).size());
        } catch (const std::exception& e) {
            lus->erreur = posSansException(e);
        }
        post([this, lus, choisi] {
            // A payment began while the client was read: the cart paid for
            // is the one on the screen when the payment was pressed.
            const bool refuse = !lus->erreur && venteEnCours_ && (busy_ || venteEnCours_->statut != StatutVente::brouillon);
            // Each case that gives up passes here first, which frees the counter and drops the
            // waiting action before a message is shown.
            if (lus->erreur || !venteEnCours_ || refuse) {
                selectionClientEnCours_ = false;
                apresSelectionClient_ = nullptr;
            }
            if (lus->erreur) {
                message("Erreur: " + *lus->erreur, PosMessage::error);
                return;
            }
            if (refuse) {
                // Both methods are called only for the message they show. The refusal is already
                // decided, so their results are not used.
                if (busy_)
                    panierLibre();
                else
                    panierModifiable();
                return;
            }
            if (!venteEnCours_) return;
            clients::Client client = choisi;
            // A client without a payer must also clear the one left by the previous client, or
            // that coverage would carry over to this sale.
            if (!choisi.tiersPayantId) {
                tiersPayant_.reset();
                tiersPayantNom_.reset();
                reglesCouverture_.clear();
            } else {
                tiersPayant_ = lus->tp;
                tiersPayantNom_ = lus->tp ? std::optional<std::string>(lus->tp->nom)
                                          : (lus->payeur ? std::optional<std::string>(lus->payeur->nom) : std::nullopt);
                reglesCouverture_ = lus->regles;
                // The rate comes from the first source that has one: the client, then the payer's
                // default, then the payer's own client record. A client with no rate and a payer
                // with a default of 80 gets 80.
                std::optional<double> couverture = choisi.couvertureTiers;
                if (!couverture && lus->tp) couverture = lus->tp->couvertureDefaut;
                if (!couverture && lus->payeur) couverture = lus->payeur->couvertureTiers;
                // Same principle for the tariff group, with one more step: the payer's ordinary
                // group serves when its payer group is missing.
                std::optional<std::string> groupe = choisi.groupeTiersId;
                if (!groupe && lus->tp) groupe = lus->tp->groupeId;
                if (!groupe && lus->payeur) groupe = lus->payeur->groupeTiersId;
                if (!groupe && lus->payeur) groupe = lus->payeur->groupeId;
                // The resolved values go into the copy only. The sale and clientSelectionne_
                // receive them, and nothing is written to the client's stored record here.
                client.couvertureTiers = couverture;
                client.groupeTiersId = groupe;
            }
            // The cart as it is now: a line scanned during the reads stays.
            Vente v = s_.ventes.associerClient(*venteEnCours_, client);
            // Prices are replaced before the client's discount is applied, so the percentage works
            // on the new prices. The group is resolved from v and client because neither is stored
            // in the state yet.
            v.lignes = reprixer(v.lignes, groupeTarif(&v, &client), &lus->variantes);
            // Only a percentage above 0 is applied, limited to 100: a stored value of 150 gives
            // 100, and another discount type is skipped here.
            if (client.remiseIndividuelleType == std::optional<std::string>("pourcentage") &&
                client.remiseIndividuelleValeur && *client.remiseIndividuelleValeur > 0)
                v = s_.ventes.appliquerRemiseGlobale(v, std::clamp(*client.remiseIndividuelleValeur, 0.0, 100.0));
            clientSelectionne_ = client;
            venteEnCours_ = std::move(v);
            nbVentesClient_ = lus->nbVentes;
            changed(cPanier | cClient);
            refreshPromotions();
            selectionClientEnCours_ = false;
            // The flag is lowered first because the waiting action may itself need the client
            // selection. The exchange empties the member before the call, so the action runs once
            // and may register a new one.
            if (auto suite = std::exchange(apresSelectionClient_, nullptr)) suite();
        });
    });
}

// Acts as a switch: with a table held, the call only releases it and opens no dialog, so moving to
// another table takes a second call. Id, table name and room name are set and cleared together.
void PosState::selectTable() {
    if (tableId_) {
        tableId_.reset();
        tableNom_.reset();
        salleNom_.reset();
        changed(cClient);
        return;
    }
    auto choix = dialogs_.selectTable(tablesSalle_, tableId_);
    // An empty outer value is a closed dialog and changes nothing; an empty inner one is the
    // choice of no table.
    if (!choix) return;
    if (*choix) {
        tableId_ = (*choix)->id;
        tableNom_ = (*choix)->nom;
        salleNom_ = (*choix)->salleNom;
    } else {
        tableId_.reset();
        tableNom_.reset();
        salleNom_.reset();
    }
    changed(cClient);
}

// --- scanner ---------------------------------------------------------------------

void PosState::scanCaractere(const std::string& caractere) {
    if (caractere.empty()) return;
    scanBuffer_ += caractere;
    // Each character cancels the running delay and starts a new one, so the 80 ms count from the
    // last character. Characters at 0, 20 and 40 ms are delivered as one code at about 120 ms.
    scanTimer_.reset();
    scanTimer_ = Clock::instance().startTimer(Duration(std::chrono::milliseconds(80)), false, [this] {
        std::string code = std::move(scanBuffer_);
        // A moved-from string has an unspecified content, so it is cleared explicitly before the
        // next scan.
        scanBuffer_.clear();
        // Without an Enter key, one or two characters are taken for stray typing and dropped: "12"
        // is ignored, "123" is looked up.
        if (code.size() > 2) onBarcodeScanned(code);
    });
}

// Returns false when nothing was buffered, which leaves the Enter key to the caller. An explicit
// Enter accepts a code of any length, unlike the timer.
bool PosState::scanEntree() {
    if (scanBuffer_.empty()) return false;
    std::string code = std::move(scanBuffer_);
    scanBuffer_.clear();
    // The pending delay is cancelled before the lookup, since the code is handled here and the
    // lookup may open dialogs.
    scanTimer_.reset();
    onBarcodeScanned(code);
    return true;
}

// Line breaks are removed wherever they stand and outer blanks are trimmed, so "A12" followed by a
// carriage return and a line feed is looked up as "A12". A scan with nothing left is ignored
// without a message.
void PosState::onBarcodeScanned(const std::string& scanned) {
    std::string code;
    for (char c : scanned)
        if (c != '\n' && c != '\r') code += c;
    code = text::trim(code);
    if (code.empty()) return;
    auto idx = index_.parCode(code);
    if (!idx) {
        message("Article non trouvé: " + code, PosMessage::warning);
        return;
    }
    // The index gives a position in articles_, so both must come from the same load. The article
    // is copied because the list may be replaced while a dialog is open.
    const Article a = articles_[*idx];
    // Tested here before ajouterArticle runs its own checks, so for a scanned article out of stock
    // this message comes ahead of those about permission or a closed till.
    if (!canAddArticle(a)) {
        message(isArticleOutOfStockTotal(a) ? "Article en rupture totale" : "Article en rupture dans l'emplacement actuel",
                PosMessage::error);
        return;
    }
    // Said once the line is in: a cancelled choice adds nothing and says nothing.
    ajouterArticle(a, [this, nom = a.nom] { message("✓ " + nom + " ajouté", PosMessage::success); });
}

}  // namespace tavrin::ventes::pos
