#pragma once

#include <optional>
#include <string>
#include <vector>

#include "features/catalogue/models/article.h"
#include "features/catalogue/models/article_variante.h"
#include "features/catalogue/models/formule.h"
#include "features/clients/models/client.h"
#include "features/ventes/models/vente.h"
#include "features/ventes/services/stock_reservation_service.h"
#include "platform/json.h"

namespace tavrin {

class IsarDatabaseService;
class EmplacementSessionService;

namespace ventes {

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
    // After a destocking approval: every goods line leaves the first
    // location of that warehouse that holds the article.
    void decrementerStocksDepuisEntrepotSource(const Vente& vente, const std::string& entrepotId);
    // The request for goods sold from locations outside the working
    // warehouse; its id, or none when no line needs one.
    std::optional<std::string> creerDemandeDestockage(const Vente& vente, const std::string& userId);

private:
    bool gestionStocks() const;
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
};

}  // namespace ventes
}  // namespace tavrin
