#pragma once

#include <optional>
#include <string>
#include <vector>

#include "features/catalogue/models/article.h"
#include "features/catalogue/models/article_variante.h"
#include "features/catalogue/models/formule.h"
#include "features/clients/models/client.h"
#include "features/ventes/models/vente.h"
#include "features/ventes/services/commandes_service.h"
#include "features/ventes/services/stock_reservation_service.h"
#include "platform/json.h"

namespace tavrin {

class IsarDatabaseService;
class EmplacementSessionService;
namespace facturation {
class FacturationService;
}
namespace comptabilite {
class ComptabiliteService;
}

namespace ventes {

class CaisseService;

// The refusals a cashier reads when a cart or an order no longer stands as shown.
inline constexpr const char* kVenteDejaValidee =
    "Cette vente est déjà validée : videz le panier pour une nouvelle vente.";
inline constexpr const char* kVenteAnnulee = "Cette vente a été annulée.";
inline constexpr const char* kCommandeDejaEncaissee = "Cette commande a déjà été encaissée.";
inline constexpr const char* kCommandeAnnulee = "Cette commande a été annulée.";

// A cart whose lines no longer carry the current prices: nothing was stored.
// Its message names each article and its new price as the counter writes
// it; the prices travel with it so that the counter can show the cart at
// them and, once the cashier agrees, send that new cart.
class PrixVenteChange;

// The lines' prices, taxes and discounts as the server machine derives them
// from the stored catalogue, the client's price group, the promotions in
// force and the acting user's rights; an order's line keeps the price and
// discount agreed when the order was taken. Refused with PrixVenteChange
// when a line's price is not the current one, VenteRefusee otherwise.
// entrepotCommande, when given, is the warehouse whose prices apply (an
// order's) in place of the sale's location's.
Vente prixDuServeur(IsarDatabaseService& db, const ActingUser& acteur, const Vente& vente,
                    const std::optional<Commande>& commande, const std::string& entrepotCommande = "");

class PrixVenteChange : public VenteRefusee {
public:
    struct PrixActuel {
        std::string ligneId;
        double prix = 0;
    };
    PrixVenteChange(const std::string& message, std::vector<PrixActuel> prix)
        : VenteRefusee(message), prix_(std::move(prix)) {}
    const std::vector<PrixActuel>& prixActuels() const { return prix_; }
    // The lines' prices as carried with a refusal over the LAN, and back.
    Json detail() const;
    static std::optional<PrixVenteChange> depuisDetail(const std::string& message, const Json& detail);
    // The cart with the current prices on the lines named.
    Vente appliquer(Vente panier) const;

private:
    std::vector<PrixActuel> prix_;
};

// The rules of a sale. The cart operations are pure: each takes a sale and
// returns a new one, storing nothing. Validation and cancellation live in
// their own files (ventes_service_validation.cpp, ventes_service_annulation.cpp)
// and use the stock moves of ventes_service_stocks.cpp.
class VentesService {
public:
    VentesService(IsarDatabaseService& db, ParametresSource parametres, EmplacementSessionService& emplacementSession,
                  StockReservationService& reservation)
        : db_(db), parametres_(std::move(parametres)), emplacementSession_(emplacementSession),
          reservation_(reservation) {}
    static VentesService& instance();

    // The services a validation or a cancellation goes on to; a step whose
    // service is not wired is left out (the process-wide instance wires all).
    struct ServicesAval {
        facturation::FacturationService* facturation = nullptr;
        comptabilite::ComptabiliteService* comptabilite = nullptr;
        CaisseService* caisse = nullptr;
    };
    void setServicesAval(ServicesAval s) { aval_ = s; }
    // Who acts: validation needs "paiement_encaisser", cancellation
    // "caisse_annuler_vente" (an administrator holds every right).
    void setActingUser(ActingUser acteur) { acteur_ = std::move(acteur); }
    // The till code of the ticket numbers; unset: this machine's "pos_code_appareil".
    void setCodeAppareil(std::string code) { codeAppareil_ = std::move(code); }

    // Numbers, stores and applies a paid cart (or one on a client's account)
    // as one whole, in one transaction of the server machine: a client
    // machine has the server run it once for the key of its user action.
    // A sale already stored as validated applies nothing again: only the
    // payments its stored copy lacks are recorded, and given back through
    // paiementsNouveaux (the whole sale's payments at a first validation);
    // they are refused above what its invoice still owes. With the cash desk
    // wired, the cashier's session must be open at commit ("Aucune caisse
    // ouverte"): nothing is stored out of every session.
    Vente validerVente(const Vente& vente, const std::optional<std::string>& commandeId, const std::string& userId,
                       const std::string& userName, std::vector<Paiement>* paiementsNouveaux = nullptr);
    // What the stored invoice of a validated sale still owes (its total less
    // its settled amount, cash-ins made in the treasury included); the sale's
    // own rest when it has no invoice.
    double resteDuFacture(const Vente& vente);
    // After a destocking approval. A sale validated already comes back as
    // stored; only a draft still numbered "BR-" takes the full steps.
    Vente finaliserVenteApresDestockage(const std::string& venteId, const std::string& approbateurId,
                                        const std::string& approbateurNom);
    // Cancels the stored sale of vente's id, as stored ("Vente introuvable"
    // when none is); a retry of a cancelled sale reverses nothing twice, and a
    // draft is only marked cancelled (nothing of it was applied).
    Vente annulerVente(const Vente& vente, const std::optional<std::string>& raison, const std::string& userId,
                       const std::string& userName, bool clientARembourse = false);
    // The cancellation of a sale whose destocking request the stock keeper
    // rejected: the caller checked the keeper's right ("reception_livraison"
    // of module "stocks"), which stands for the cash right here; on a client
    // machine the server checks it again for the asker. No refund.
    Vente annulerVenteApresRefusDestockage(const Vente& vente, const std::optional<std::string>& raison,
                                           const std::string& userId, const std::string& userName);

    // Cart operations.
    Vente creerNouvelleVente(const std::string& createdBy, const std::string& createdByName) const;
    Vente ajouterArticle(const Vente& vente, const catalogue::Article& article, double prixUnitaire,
                         const std::optional<std::string>& emplacementId = std::nullopt,
                         const std::optional<std::string>& emplacementNom = std::nullopt) const;
    Vente ajouterArticleAvecVariante(const Vente& vente, const catalogue::Article& article,
                                     const catalogue::ArticleVariante& variante,
                                     const std::optional<std::string>& emplacementId,
                                     const std::optional<std::string>& emplacementNom, double prixUnitaire,
                                     std::optional<std::int64_t> prestataireId = std::nullopt,
                                     const std::optional<std::string>& prestataireNom = std::nullopt) const;
    Vente ajouterArticleAvecPrestataire(const Vente& vente, const catalogue::Article& article,
                                        std::int64_t prestataireId, const std::string& prestataireNom,
                                        double prixUnitaire) const;
    Vente ajouterFormule(const Vente& vente, const catalogue::Formule& formule,
                         const std::optional<std::string>& emplacementId = std::nullopt,
                         const std::optional<std::string>& emplacementNom = std::nullopt) const;
    Vente modifierQuantite(const Vente& vente, const std::string& ligneId, double quantite) const;
    Vente appliquerRemiseLigne(const Vente& vente, const std::string& ligneId, double pourcentage) const;
    Vente appliquerRemiseGlobale(const Vente& vente, double pourcentage) const;
    Vente supprimerLigne(const Vente& vente, const std::string& ligneId) const;
    Vente associerClient(const Vente& vente, const clients::Client& client) const;
    Vente retirerClient(const Vente& vente) const;
    Vente viderPanier(const Vente& vente) const;

    // "ligne_" / "paiement_", the application clock's milliseconds, "_" and
    // a per-process sequence number, so that two made within one
    // millisecond (a payer's payment and the client's) still differ.
    static std::string generateLigneId();
    // What a sale adds to its client's purchases: its net total less what a
    // payer organisation covers, the same at validation and at cancellation.
    static double achatsClient(const Vente& v);
    static std::string generatePaiementId();

    Json getStats(const std::optional<std::string>& userId = std::nullopt);
    std::vector<Vente> getVentesByDateRange(const DateTime& debut, const DateTime& fin);

    // The reservation check that precedes a validation: the order the sale
    // settles (commandeId) does not count against itself.
    void verifierStocksAvantValidation(const Vente& vente, const std::optional<std::string>& commandeId) {
        reservation_.verifierStocksDisponiblesPourVente(vente, commandeId);
    }

    // Stock moves of a sale (validation takes the goods out, cancellation
    // puts them back). Database failures reach the caller.
    void decrementerStocks(const Vente& vente);
    void restaurerStocks(const Vente& vente);
    // One line back to where it left (a set menu to its components' places).
    void restaurerStockLigne(const LigneVente& ligne, const std::optional<std::string>& emplacementVente);
    // After a destocking approval: every goods line leaves the first
    // location of that warehouse that holds the article.
    void decrementerStocksDepuisEntrepotSource(const Vente& vente, const std::string& entrepotId);
    // The request for goods sold from locations outside the working
    // warehouse; its id, or none when no line needs one.
    std::optional<std::string> creerDemandeDestockage(const Vente& vente, const std::string& userId);

private:
    // The cart priced as the server machine prices it now: each line at its
    // article's, variant's or set menu's current price for the client's
    // group (an order's own lines at the order's prices), its discounts
    // allowed by the seller's rights. Refused (PrixVenteChange) when a line
    // shows another price, or with the reason when a discount is not allowed.
    Vente venteAuxPrixDuServeur(const Vente& vente, const std::optional<Commande>& commande);
    bool gestionStocks() const;
    bool stocksNegatifs() const;
    bool venteMultiEntrepot() const;
    void verifierStocksDisponibles(const Vente& vente, const std::optional<std::string>& commandeId);
    std::int64_t pointsDeLaVente(const Vente& vente);
    void mettreAJourStatistiquesClient(const std::string& clientId, std::int64_t points, double montant);
    // The debit (avecDebit) and a credit per payment given.
    void enregistrerMouvementsCompte(const Vente& vente, const std::vector<Paiement>& paiements, bool avecDebit,
                                     const std::string& userId, const std::string& userName);
    // Runs etapes as one whole, in one transaction (the server machine's;
    // a client machine has the server run the operation).
    void enUnTout(const std::function<void()>& etapes);
    Vente validerVenteSurServeur(const Vente& vente, const std::optional<std::string>& commandeId,
                                 const std::string& userId, const std::string& userName,
                                 std::vector<Paiement>* paiementsNouveaux);
    Vente revaliderVente(const Vente& stockee, const Vente& vente, const std::optional<std::string>& commandeId,
                         const std::string& userId, const std::string& userName,
                         std::vector<Paiement>* paiementsNouveaux);
    // The stored order a validation cashes, read inside its transaction;
    // refused when another sale cashed it or it was cancelled meanwhile.
    std::optional<Commande> commandeAEncaisser(const std::string& commandeId);
    // The cashed order takes the sale's lines and payments, in the same transaction.
    void marquerCommandeFacturee(Commande commande, const Vente& validee);
    // The entry, then the invoice and its settlements; failures are dropped.
    void posterEtFacturer(const Vente& vente, const std::string& userId, const std::string& userName, bool poster);
    Vente annulerVenteStockee(const Vente& vente, const std::optional<std::string>& raison, const std::string& userId,
                              const std::string& userName, bool clientARembourse);
    void retirerPointsFidelite(const std::string& clientId, std::int64_t points, double montant);
    void traiterAnnulationFacturationEtCompte(bool clientARembourse, const std::optional<std::string>& raison,
                                              const std::string& userId, const std::string& userName,
                                              const Vente& vente);
    void enregistrerAnnulationCompteClient(bool clientARembourse, const std::string& userId,
                                           const std::string& userName, const Vente& vente);
    void contrePasserEcritureVente(const Vente& vente, const std::optional<std::string>& raison);
    // direction −1 takes out, +1 puts back; no location moves the global counters.
    void appliquerMouvementStockLigne(const LigneVente& ligne, int direction,
                                      const std::optional<std::string>& emplacementId);
    void decrementerStocksFormule(const LigneVente& ligne);
    void restaurerStocksFormule(const LigneVente& ligne, const std::optional<std::string>& emplacementVente);
    void mouvementFormule(const LigneVente& ligne, int direction, const std::optional<std::string>& emplacementId);

    IsarDatabaseService& db_;
    ParametresSource parametres_;
    EmplacementSessionService& emplacementSession_;
    StockReservationService& reservation_;
    ServicesAval aval_;
    ActingUser acteur_;
    std::optional<std::string> codeAppareil_;
    std::string codeAppareil() const;
};

}  // namespace ventes
}  // namespace tavrin
