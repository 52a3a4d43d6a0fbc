/*
 * Builds and edits the carts of the counter, and sets up the process-wide service that holds these
 * rules. A cart begins as a draft, then goes through operations that each copy the sale received,
 * change the copy and return it, so a caller that drops the result loses the change. Adding an
 * item either raises the quantity of a matching line or appends a new one with its own id. The
 * payer, its rate and the price group follow the client and change together with it. Statistics
 * and date searches are passed on to the database.
 */
#include "features/ventes/services/ventes_service.h"

#include <algorithm>
#include <atomic>

#include "core/database/isar_database_service_native.h"
#include "core/services/mongo_sync_service.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/services/caisse_service.h"

namespace tavrin::ventes {

namespace {

// A missing location and an empty one count as the same place, so that lines differing only in
// that still merge.
std::string emplacementDe(const std::optional<std::string>& e) { return e.value_or(""); }

std::string idHorodate(const char* prefixe) {
    // One counter serves both prefixes: a line may get ligne_1700000000000_7 and the next payment
    // paiement_1700000000000_8. It is atomic so that two threads never draw the same number, and
    // it starts again with the process, when the milliseconds tell the ids apart.
    static std::atomic<std::uint64_t> sequence{0};
    return std::string(prefixe) + std::to_string(MongoSyncService::now().millisecondsSinceEpoch()) + "_" +
           std::to_string(++sequence);
}

// The zone's id counts only while the article is flagged as being in a zone; an id left on an
// unflagged article is ignored.
std::optional<std::string> zoneImpression(const catalogue::Article& a) {
    return a.estDansZoneImpression ? a.zoneImpressionId : std::nullopt;
}

// A new line of one unit of the article at the price given, without discount.
LigneVente ligneArticle(std::string id, const catalogue::Article& article, double prixUnitaire) {
    // Location, variant, provider and set menu stay unset here; the calling operation fills in
    // those that apply.
    LigneVente l;
    l.id = std::move(id);
    l.articleId = article.id;
    l.articleCode = article.code;
    l.articleNom = article.nom;
    l.articleImage = article.image;
    l.quantite = 1;
    l.prixUnitaireHT = prixUnitaire;
    // The rate is copied onto the line, so a cart already open keeps it when the article changes.
    l.tva = article.tva;
    l.remise = 0;
    // The purchase price of the day of sale: a later change of the
    // article's cost leaves this sale's margin as it was.
    l.prixAchat = article.prixAchat;
    l.zoneImpressionId = zoneImpression(article);
    return l;
}

// Everything but the lines carries over from the sale given: client, payer, payments and overall
// discount.
Vente venteAvecLignes(const Vente& v, std::vector<LigneVente> lignes) {
    Vente out = v;
    out.lignes = std::move(lignes);
    return out;
}

// Keeps a discount between 0 and 100 percent: 120 becomes 100 and -5 becomes 0, so it can neither
// turn a price negative nor raise it.
double borneRemise(double pourcentage) { return std::clamp(pourcentage, 0.0, 100.0); }

}  // namespace

VentesService& VentesService::instance() {
    auto& db = IsarDatabaseService::instance();
    // The set-up runs once, at the first call, and the language makes concurrent first callers
    // wait for it. The services and the acting user are wired inside it, so no caller gets the
    // service half set up.
    static VentesService& service = [&]() -> VentesService& {
        static VentesService s(db, parametresStockes(db), EmplacementSessionService::instance(),
                               StockReservationService::instance());
        s.setServicesAval({&facturation::FacturationService::instance(), &comptabilite::ComptabiliteService::instance(),
                           &CaisseService::instance()});
        // The acting user is whoever is signed in on this machine.
        s.setActingUser([] { return users::UserService::instance().signedInUser(); });
        return s;
    }();
    return service;
}

std::string VentesService::generateLigneId() { return idHorodate("ligne_"); }
std::string VentesService::generatePaiementId() { return idHorodate("paiement_"); }

Vente VentesService::creerNouvelleVente(const std::string& createdBy, const std::string& createdByName) const {
    // The clock is read once, so the date, the creation time and the number in the reference all
    // show the same instant.
    const DateTime now = MongoSyncService::now();
    const auto& emplacement = emplacementSession_.emplacementActif();
    Vente v;
    v.id = IsarDatabaseService::generateId("vente");
    // "BR-" marks a provisional number; finalising after a destocking approval relies on it to
    // recognise a draft that has not been numbered yet.
    v.reference = "BR-" + std::to_string(now.millisecondsSinceEpoch());
    v.date = now;
    v.createdAt = now;
    v.statut = StatutVente::brouillon;
    // Without an active location the sale is still created, with an empty id and name.
    v.emplacementId = emplacement ? emplacement->id : "";
    v.emplacementNom = emplacement ? emplacement->nom : "";
    v.enParking = false;
    v.createdBy = createdBy;
    v.createdByName = createdByName;
    return v;
}

Vente VentesService::ajouterArticle(const Vente& vente, const catalogue::Article& article, double prixUnitaire,
                                    const std::optional<std::string>& emplacementId,
                                    const std::optional<std::string>& emplacementNom) const {
    // Such an article is sold through one of its variants, which has its own code and cost, so the
    // cart refuses the bare article.
    if (!article.variantes.empty())
        throw VenteRefusee("Impossible d'ajouter \"" + article.nom +
                           "\" directement. Cet article a des variantes. Veuillez en sélectionner une.");
    auto lignes = vente.lignes;
    // Only a line of the same article, without variant and at the same location, is raised. It
    // keeps its own price and discount, and the price given here serves a new line only: adding at
    // 900 to 2 units at 1 000 gives 3 at 1 000.
    auto it = std::find_if(lignes.begin(), lignes.end(), [&](const LigneVente& l) {
        return l.articleId == article.id && !l.varianteId && emplacementDe(l.emplacementId) == emplacementDe(emplacementId);
    });
    if (it != lignes.end()) {
        it->quantite += 1;
        return venteAvecLignes(vente, std::move(lignes));
    }
    LigneVente l = ligneArticle(generateLigneId(), article, prixUnitaire);
    l.emplacementId = emplacementId;
    l.emplacementNom = emplacementNom;
    lignes.push_back(std::move(l));
    return venteAvecLignes(vente, std::move(lignes));
}

Vente VentesService::ajouterArticleAvecVariante(const Vente& vente, const catalogue::Article& article,
                                                const catalogue::ArticleVariante& variante,
                                                const std::optional<std::string>& emplacementId,
                                                const std::optional<std::string>& emplacementNom, double prixUnitaire,
                                                std::optional<std::int64_t> prestataireId,
                                                const std::optional<std::string>& prestataireNom) const {
    auto lignes = vente.lignes;
    // Lines with a provider are not merged: each addition gets its own line, so that it stays tied
    // to the person named.
    if (!prestataireId) {
        auto it = std::find_if(lignes.begin(), lignes.end(), [&](const LigneVente& l) {
            return l.articleId == article.id && l.varianteId == variante.id &&
                   emplacementDe(l.emplacementId) == emplacementDe(emplacementId);
        });
        if (it != lignes.end()) {
            it->quantite += 1;
            return venteAvecLignes(vente, std::move(lignes));
        }
    }
    LigneVente l = ligneArticle(generateLigneId(), article, prixUnitaire);
    l.varianteId = variante.id;
    // The variant's goods are what leave the stock: their cost, not the article's.
    l.prixAchat = variante.coutUnitaire(article.prixAchat);
    // The code and the image fall back on the article's when the variant has none; the name joins
    // both, as in "Sirop - Grand".
    l.articleCode = variante.code.value_or(article.code);
    l.articleNom = article.nom + " - " + variante.varianteNom.value_or("Variante");
    l.articleImage = variante.image ? variante.image : article.image;
    l.prestataireId = prestataireId;
    l.prestataireNom = prestataireNom;
    l.emplacementId = emplacementId;
    l.emplacementNom = emplacementNom;
    lignes.push_back(std::move(l));
    return venteAvecLignes(vente, std::move(lignes));
}

Vente VentesService::ajouterArticleAvecPrestataire(const Vente& vente, const catalogue::Article& article,
                                                   std::int64_t prestataireId, const std::string& prestataireNom,
                                                   double prixUnitaire) const {
    if (!article.variantes.empty())
        throw VenteRefusee("Impossible d'ajouter \"" + article.nom + "\" directement. Cet article a des variantes.");
    auto lignes = vente.lignes;
    // Always a new line, even for the same article and provider, and without a location of its
    // own.
    LigneVente l = ligneArticle(generateLigneId(), article, prixUnitaire);
    l.prestataireId = prestataireId;
    l.prestataireNom = prestataireNom;
    lignes.push_back(std::move(l));
    return venteAvecLignes(vente, std::move(lignes));
}

Vente VentesService::ajouterFormule(const Vente& vente, const catalogue::Formule& formule,
                                    const std::optional<std::string>& emplacementId,
                                    const std::optional<std::string>& emplacementNom) const {
    auto lignes = vente.lignes;
    // Set menus merge on their own id and location, so an article's line is never raised in place
    // of a menu's.
    auto it = std::find_if(lignes.begin(), lignes.end(), [&](const LigneVente& l) {
        return l.formuleId == formule.id && emplacementDe(l.emplacementId) == emplacementDe(emplacementId);
    });
    if (it != lignes.end()) {
        it->quantite += 1;
        return venteAvecLignes(vente, std::move(lignes));
    }
    LigneVente l;
    l.id = generateLigneId();
    // The menu's id fills both fields; formuleId is the one that tells this line from an
    // article's.
    l.articleId = formule.id;
    l.formuleId = formule.id;
    l.articleCode = formule.code;
    l.articleNom = formule.nom;
    l.quantite = 1;
    // The price comes from the set menu itself, whereas the article operations take theirs from
    // the caller.
    l.prixUnitaireHT = formule.prixVente;
    l.tva = formule.tva;
    l.remise = 0;
    l.emplacementId = emplacementId;
    l.emplacementNom = emplacementNom;
    lignes.push_back(std::move(l));
    return venteAvecLignes(vente, std::move(lignes));
}

Vente VentesService::modifierQuantite(const Vente& vente, const std::string& ligneId, double quantite) const {
    // Zero or less removes the line, so this operation never leaves one with no quantity. An id
    // that is not in the cart changes nothing.
    if (quantite <= 0) return supprimerLigne(vente, ligneId);
    auto lignes = vente.lignes;
    for (auto& l : lignes)
        if (l.id == ligneId) l.quantite = quantite;
    return venteAvecLignes(vente, std::move(lignes));
}

Vente VentesService::appliquerRemiseLigne(const Vente& vente, const std::string& ligneId, double pourcentage) const {
    auto lignes = vente.lignes;
    for (auto& l : lignes)
        if (l.id == ligneId) l.remise = borneRemise(pourcentage);
    return venteAvecLignes(vente, std::move(lignes));
}

Vente VentesService::appliquerRemiseGlobale(const Vente& vente, double pourcentage) const {
    Vente out = vente;
    // Replaces the previous overall discount rather than adding to it; the discounts on the lines
    // stay as they are.
    out.remiseGlobale = borneRemise(pourcentage);
    return out;
}

Vente VentesService::supprimerLigne(const Vente& vente, const std::string& ligneId) const {
    auto lignes = vente.lignes;
    // An unknown id removes nothing, and the cart comes back with the same lines.
    std::erase_if(lignes, [&](const LigneVente& l) { return l.id == ligneId; });
    return venteAvecLignes(vente, std::move(lignes));
}

Vente VentesService::associerClient(const Vente& vente, const clients::Client& client) const {
    Vente out = vente;
    out.clientId = client.id;
    out.clientNom = client.nom;
    // Both branches write all three fields, so nothing of a client chosen earlier remains on the
    // cart.
    if (client.estTiersPayant) {
        // A payer organisation buying for itself is covered by nobody.
        out.tiersPayantId.reset();
        out.couvertureTiers.reset();
        out.groupeTiersId.reset();
    } else {
        // Copied even when unset: going from a covered client to one without payer must clear the
        // first one's coverage.
        out.tiersPayantId = client.tiersPayantId;
        out.couvertureTiers = client.couvertureTiers;
        out.groupeTiersId = client.groupeTiersId;
    }
    return out;
}

Vente VentesService::retirerClient(const Vente& vente) const {
    Vente out = vente;
    out.clientId.reset();
    out.clientNom.reset();
    // The payer goes with the client, because a payer's share is only accepted for a stored
    // client.
    out.tiersPayantId.reset();
    out.couvertureTiers.reset();
    out.groupeTiersId.reset();
    return out;
}

Vente VentesService::viderPanier(const Vente& vente) const {
    // The client chosen at the counter stays on the next cart.
    Vente out = vente;
    out.lignes.clear();
    // The overall discount was granted on the lines just removed, so it goes with them.
    out.remiseGlobale = 0;
    return out;
}

Json VentesService::getStats(const std::optional<std::string>& userId) { return db_.getVentesStats(userId); }

std::vector<Vente> VentesService::getVentesByDateRange(const DateTime& debut, const DateTime& fin) {
    return db_.getVentesByDateRange(debut, fin);
}

}  // namespace tavrin::ventes
