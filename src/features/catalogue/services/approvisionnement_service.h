#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "features/catalogue/models/article.h"
#include "features/catalogue/models/article_variante.h"
#include "features/expression_besoin/models/expression_besoin.h"
#include "features/fournisseurs/models/fournisseur.h"
#include "features/stocks/models/emplacement.h"
#include "features/stocks/models/entrepot.h"
#include "features/stocks/models/mouvement_stock.h"
#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin {
class IsarDatabaseService;
class LanOperationRegistry;
}  // namespace tavrin

namespace tavrin::facturation {
class FacturationService;
}

namespace tavrin::catalogue {

// Where a supply is recorded from, which decides what it stores:
// - ficheArticle: delivered, a movement, the article's location row and its
//   stockActuel; awaited, a requisition awaiting delivery and nothing else;
// - ficheVariante: delivered, a movement and the variant's location row;
//   awaited, a movement awaiting delivery and nothing else;
// - formulaireVariante: delivered, a movement, the variant's location row and
//   the article's stockActuel; awaited, a movement with its one delivery and
//   a supplier invoice (whose refusal is dropped).
enum class SaveurApprovisionnement { ficheArticle, ficheVariante, formulaireVariante };

// The walk-in supplier's name, when none is chosen.
inline constexpr const char* kFournisseurDePassage = "Fournisseur de passage";

// The refusal of a supply whose supplier was removed since its dialog opened.
inline constexpr const char* kFournisseurSupprime = "Ce fournisseur a été supprimé entre-temps";

// The operation a client machine asks the server machine to run for a
// supply, once for its key.
inline constexpr const char* kOpApprovisionner = "catalogue.approvisionner";

// One supply as the user asked for it, with the identifiers and the device
// clock reading taken once for the action (kept across its retries, so that a
// retry is the same supply).
struct Approvisionnement {
    SaveurApprovisionnement saveur = SaveurApprovisionnement::ficheArticle;
    Article article;
    std::optional<ArticleVariante> variante;  // the variant flavours
    std::optional<fournisseurs::Fournisseur> fournisseur;  // none: the walk-in supplier
    std::string emplacementId;
    std::string emplacementNom;  // the location's path
    double quantite = 0;
    double prixUnitaire = 0;
    bool livre = true;
    std::optional<std::string> userId;
    std::string userNom;  // the user's full name, "" without user
    // Set by preparer.
    std::string id;         // the movement's (or the requisition's) identifier
    std::string livraisonId;  // the awaited variant-form supply's delivery
    std::string reference;  // "APP-" and the device clock's milliseconds
    DateTime date;          // the device clock

    Json toJson() const;
    static Approvisionnement fromJson(const Json& j);
};

// What a supply stored.
struct ResultatApprovisionnement {
    std::optional<stocks::MouvementStock> mouvement;
    std::optional<expression_besoin::ExpressionBesoin> expression;
};

// The supply of an article or of a variant into one location, for the
// sheet's and the variant form's dialogs. Stock changes are increments in the
// database, never a quantity read earlier written back, so a sale or another
// supply made meanwhile counts. On the server machine a supply's documents go
// in one transaction; a client machine has the server run every supply once
// for the action's key (LanOperationKeyScope of the caller).
class ApprovisionnementService {
public:
    // facturation null: the process-wide invoicing service.
    explicit ApprovisionnementService(IsarDatabaseService& db, facturation::FacturationService* facturation = nullptr);

    // A typed number: the whole text (blanks around it aside) with a point
    // as decimal separator; none for anything else ("1,5", "", "abc").
    static std::optional<double> lireNombre(const std::string& text);
    // The refusal of the entries, in the order the user meets them; none
    // when the supply may go.
    static std::optional<std::string> refus(const std::string& emplacementId, const std::string& quantiteTexte);
    // The same for the stock file's supply, which names the warehouse and the
    // location apart and tells an empty quantity from one that is not above 0.
    static std::optional<std::string> refusFicheArticle(const std::string& entrepotId, const std::string& emplacementId,
                                                        const std::string& quantiteTexte);

    // Draws the identifiers and reads the device clock for one action.
    static Approvisionnement preparer(Approvisionnement a);

    // Stores the supply; throws on a failure (a client machine's refusal by
    // the server comes back as std::runtime_error with the server's text).
    ResultatApprovisionnement enregistrer(const Approvisionnement& a);
    // The server machine's own run of a supply (also the operation's handler).
    ResultatApprovisionnement appliquer(const Approvisionnement& a);
    // Refuses a quantity that is not above 0 ("La quantité doit être > 0")
    // and a variant's supply without its variant ("Variante manquante").
    static void exigerRecevable(const Approvisionnement& a);

    // The requisition a supply gives: awaited on the sheet's article flavour,
    // or handed to the invoicing service by the variant form's awaited supply.
    static expression_besoin::ExpressionBesoin expressionBesoin(const Approvisionnement& a, const DateTime& updatedAt);

private:
    double stockAvant(const Approvisionnement& a);
    stocks::MouvementStock mouvement(const Approvisionnement& a, double stockAvant) const;
    void facturer(const Approvisionnement& a);
    void payerAuComptant(const Approvisionnement& a, const stocks::MouvementStock& m);

    IsarDatabaseService& db_;
    facturation::FacturationService* facturation_;
};

void registerApprovisionnementLanOperations(LanOperationRegistry& registry);


// Where a supply starts: the working warehouse, else the first active one;
// the working location when it is a leaf of that warehouse, else its first
// leaf (each none when there is none).
struct DestinationInitiale {
    std::optional<std::string> entrepotId;
    std::optional<std::string> emplacementId;
};
DestinationInitiale destinationInitiale(const std::vector<stocks::Entrepot>& entrepotsActifs,
                                        const std::map<std::string, std::vector<stocks::Emplacement>>& parEntrepot,
                                        const std::optional<std::string>& entrepotTravailId,
                                        const std::optional<std::string>& emplacementTravailId);

}  // namespace tavrin::catalogue
