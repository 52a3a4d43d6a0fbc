#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "features/catalogue/models/article.h"
#include "features/stocks/models/article_selectionne.h"
#include "features/stocks/models/bon_stock.h"
#include "features/stocks/models/mouvement_stock.h"
#include "features/stocks/services/stock_ecriture.h"
#include "features/users/models/user.h"
#include "platform/date_time.h"
#include "platform/json.h"
#include "platform/value_notifier.h"

namespace tavrin {
class IsarDatabaseService;
class EmplacementSessionService;
namespace comptabilite {
class ComptabiliteService;
}
namespace ventes {
class VentesService;
}
namespace expression_besoin {
class ExpressionBesoinService;
struct ExpressionBesoin;
}  // namespace expression_besoin
}  // namespace tavrin

namespace tavrin::stocks {

// A refusal of the stock rules, with the text the screens show.
class StockRefusee : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kStockPermissionRefusee = "Vous n'avez pas la permission d'effectuer cette action";
inline constexpr const char* kGestionEntrepotsDesactivee = "La gestion des entrepôts est désactivée";
// The start of the refusal of a reception asking more than a line still awaits.
inline constexpr const char* kReceptionDejaEnregistree = "Cette livraison a déjà été enregistrée";

// One line of a transfer between two locations: an article, or one of its
// variants, and the quantity to move.
struct LigneTransfert {
    std::string articleId;
    std::string articleNom;
    std::string articleCode;
    double quantite = 0;
    std::optional<std::string> varianteId;
    std::optional<std::string> varianteNom;

    // The article's name, with " — " and the variant's name when there is one.
    std::string displayName() const;
    bool operator==(const LigneTransfert&) const = default;
};

// A transfer as the transfer screen asks for it: the texts of both sides
// are those shown (warehouse names and location paths).
struct DemandeTransfert {
    // Drawn once by the screen for its action: a retry meets the first result.
    std::string mouvementId;
    std::string entrepotSourceId;
    std::string entrepotSourceNom;
    std::string emplacementSourceId;
    std::string emplacementSourceChemin;
    std::string entrepotDestinationId;
    std::string entrepotDestinationNom;
    std::string emplacementDestinationId;
    std::string emplacementDestinationChemin;
    std::vector<LigneTransfert> lignes;
    std::optional<std::string> motif;
    std::optional<std::string> notes;

    Json toJson() const;
    static DemandeTransfert fromJson(const Json& j);
};

struct TransfertEffectue {
    MouvementStock mouvement;
    BonStock bon;
};

// The user on whose behalf the service acts (the logged-in user), or none.
using ActeurStock = std::function<std::optional<users::User>()>;

// Stock movements and levels: the queries of the stock screens and
// dashboards, exits, supply requests, the destocking decisions on sales and
// the receptions of purchase requisitions. Every quantity change is a delta
// applied inside the database write, never a read then a write; each
// multi-document write is one transaction on the server machine, and a
// client machine has the server run it once for the key of its user action.
class StockService {
public:
    // The services the writes go on to; a step whose service is not wired is
    // left out (the process-wide instance wires all), the books aside: a
    // change of stock always posts, through the database's own books when
    // comptabilite is unset.
    struct Aval {
        comptabilite::ComptabiliteService* comptabilite = nullptr;
        ventes::VentesService* ventes = nullptr;
        // Whether per-warehouse purchase prices value the stock.
        std::function<bool()> prixParEntrepot;
        // Whether warehouse management is on; unset counts as off.
        std::function<bool()> gestionEntrepots;
    };

    // With both the books and the sales wired, a destocking decision's sale
    // step kept for later is done again when the books post what waits.
    StockService(IsarDatabaseService& db, expression_besoin::ExpressionBesoinService& expressions,
                 EmplacementSessionService& session, ActeurStock acteur, Aval aval);
    ~StockService();
    StockService(const StockService&) = delete;
    StockService& operator=(const StockService&) = delete;
    StockService(IsarDatabaseService& db, expression_besoin::ExpressionBesoinService& expressions,
                 EmplacementSessionService& session, ActeurStock acteur)
        : db_(db), expressions_(expressions), session_(session), acteur_(std::move(acteur)) {}
    static StockService& instance();

    // Raised through the main dispatcher after every committed change of
    // stock or of a stock request; listeners reload.
    static ValueNotifier<std::int64_t>& stockChangeNotifier();

    // --- queries over movements (newest first on the server machine) -----------------
    std::vector<MouvementStock> getMouvements();
    std::vector<MouvementStock> getMouvementsByType(TypeMouvement type);
    // The entries of one supplier code (exact), newest first by date.
    std::vector<MouvementStock> getEntreesFournisseur(const std::string& fournisseurCode);
    std::optional<MouvementStock> getMouvementById(const std::string& id);
    std::vector<MouvementStock> getMouvementsForArticle(const std::string& articleId);
    // Widened by one day on each side, bounds excluded.
    std::vector<MouvementStock> getMouvementsForPeriod(const DateTime& debut, const DateTime& fin);
    std::vector<MouvementStock> getSorties();
    std::vector<MouvementStock> getDemandesSoumises();
    std::vector<MouvementStock> getDemandesEnBrouillon();

    // --- queries over articles -------------------------------------------------------
    std::vector<catalogue::Article> getArticles();
    // stockActuel <= stockMinimum (both at 0 counts).
    std::vector<catalogue::Article> getArticlesStockBas();
    // stockActuel <= 0.
    std::vector<catalogue::Article> getArticlesEnRupture();

    // --- indicators --------------------------------------------------------------------
    // "totalArticles", "articlesStockBas", "articlesEnRupture", "valeurTotale",
    // "totalMouvements", "demandesEnBrouillon", "demandesSoumises", "sortiesEffectuees".
    Json getStockStats();
    // Movements strictly between the bounds; amounts are sums of montantTTC.
    Json getMouvementStatsByPeriod(const DateTime& debut, const DateTime& fin);

    // --- writes --------------------------------------------------------------------------
    // Records an exit, delivered at once, and returns its id. The lines carry
    // their variant: a variant with its own stock is the one lowered. The
    // source row is the working location's, else the article's largest
    // positive row, picked inside the write. mouvementId, drawn once by the
    // screen and passed again on a retry, makes a repeated call return the
    // stored exit and change nothing. Needs "sortie_stock".
    // The location an exit takes from: the working location, none without one
    // (the exit then takes from the article's largest row).
    std::optional<std::string> emplacementDeSortie() const;
    std::string effectuerSortie(const std::vector<ArticleSelectionne>& articles,
                                const std::optional<std::string>& beneficiaire, const std::string& magasin,
                                const std::string& motif, const std::optional<std::string>& notes,
                                const std::optional<std::string>& mouvementId = std::nullopt,
                                const std::optional<std::string>& reference = std::nullopt);
    // The reference an exit form shows is the one stored: one of the form
    // "SOR-…" (letters, digits and "-", 40 at most) is kept, any other is
    // replaced by one drawn where the exit is stored.
    static bool referenceDeSortieRecevable(const std::string& reference);
    // A supply request in status brouillon; no stock changes. tva is a rate in
    // percent. Each line's purchase price and stock are the stored article's.
    // mouvementId, drawn once by the screen, makes a press again after a lost
    // answer return the stored request and make no second one.
    std::string creerDemandeApprovisionnement(const std::vector<ArticleSelectionne>& articles,
                                              const std::string& magasin, const std::optional<std::string>& notes,
                                              double tva, const std::optional<std::string>& mouvementId = std::nullopt);

    // Moves the lines from the source location to the destination, then
    // records the transfer movement and its voucher, as one whole: every
    // line is checked against the source rows as they are where the write
    // runs, and a short one refuses all with "Stock insuffisant pour "...
    // Needs "transfert_stock" and warehouse management on. A retry with the
    // same movement id returns the first result and moves nothing again.
    TransfertEffectue effectuerTransfert(const DemandeTransfert& demande);
    // "mvt-" + milliseconds + "-" + 6 random digits.
    static std::string generateTransfertId();

    // --- destocking requests of sales ---------------------------------------------------
    std::vector<MouvementStock> getDemandesDestockageEnAttente();
    // Approves a pending request, then finalises its sale (a failure of the
    // sale step is dropped: the approval stands). Needs "reception_livraison".
    void validerDemandeDestockage(const std::string& demandeId, const std::string& userId, const std::string& userName);
    // Rejects a pending or already rejected request, then cancels its sale
    // unless cancelled already; an approved request is refused. Needs
    // "reception_livraison", which also serves for the sale's cancellation.
    // The decision and its sale step in one write, the sale step kept or
    // dropped alone: what the server machine runs for every decision.
    MouvementStock deciderDemandeAvecVente(const std::string& demandeId, bool valider,
                                           const std::optional<std::string>& raison, const std::string& userId,
                                           const std::string& userName);
    void rejeterDemandeDestockage(const std::string& demandeId, const std::optional<std::string>& raison,
                                  const std::string& userId, const std::string& userName);

    // --- receptions of purchase requisitions ----------------------------------------------
    // Records an entry movement, raises stock, records the receipt on the
    // requisition and posts the entry owed to the supplier, as one whole.
    // Each line is checked against what the stored requisition says remains:
    // more refuses all (kReceptionDejaEnregistree, naming what remains), and
    // partial or total follows from the stored figures, not from partielle.
    // mouvementId, drawn once by the screen, makes a retry return the stored
    // movement. Needs "reception_livraison".
    MouvementStock enregistrerReceptionEB(const std::map<std::string, double>& quantitesRecues,
                                          const std::string& expressionId, const std::optional<std::string>& notes,
                                          bool partielle,
                                          const std::map<std::string, std::string>& emplacementIds,
                                          const std::map<std::string, std::string>& emplacementNoms,
                                          const std::optional<DateTime>& dateProchaineLivraison,
                                          const std::optional<std::string>& mouvementId = std::nullopt);
    std::vector<expression_besoin::ExpressionBesoin> getExpressionsEnAttenteLivraison();
    // The requisition as stored now (a reception screen reloads it after a refusal).
    std::optional<expression_besoin::ExpressionBesoin> getExpressionBesoin(const std::string& id);

    // --- identifiers and references (application clock, UTC calendar) --------------------
    // prefix + "_" + milliseconds + "_" + random hex: unique across machines.
    static std::string generateId(const std::string& prefix);
    static std::string generateSortieReference();
    static std::string generateDemandeReference();
    static std::string generateMouvementReference(TypeMouvement type);

    // The server machine's side of the client machines' operations: the same
    // steps, with the client's working location and the asker's rights.
    struct EmplacementSource {
        std::optional<std::string> id;
        std::optional<std::string> nom;
    };
    std::string effectuerSortieDepuis(const std::vector<ArticleSelectionne>& articles,
                                      const std::optional<std::string>& beneficiaire, const std::string& magasin,
                                      const std::string& motif, const std::optional<std::string>& notes,
                                      const std::optional<std::string>& mouvementId, const EmplacementSource& source,
                                      const std::optional<std::string>& reference = std::nullopt);
    TransfertEffectue effectuerTransfertSurServeur(const DemandeTransfert& demande);
    // The decision alone, in one transaction; its sale step is the caller's.
    // True when the request has a sale (its id in venteId).
    MouvementStock deciderDemande(const std::string& demandeId, bool valider, const std::optional<std::string>& raison,
                                  const std::string& userId);

private:
    void exigerDroit(const char* feature) const;
    void exigerGestionEntrepots() const;
    // Runs the steps as one write transaction on the server machine.
    template <class F>
    auto enUnTout(F&& etapes) -> decltype(etapes());
    // Where one exit line's goods leave from, read inside the exit's write:
    // the variant lowered (one that keeps its own stock), the location row
    // taken from (the given one, else the largest positive row; none when no
    // row holds it) and what it held before.
    struct LieuDeSortie {
        std::optional<std::string> varianteId;
        std::optional<std::string> emplacementId;
        double stockAvant = 0;
    };
    LieuDeSortie lieuDeSortie(const std::string& articleId, const std::optional<std::string>& varianteId,
                              const std::optional<std::string>& emplacementId);
    // The stock effect of one exit line, as a delta.
    static ChangementStock sortieDeLigne(const LigneMouvement& ligne, const LieuDeSortie& lieu);
    MouvementStock receptionSurServeur(const std::map<std::string, double>& quantitesRecues,
                                       const std::string& expressionId, const std::optional<std::string>& notes,
                                       bool partielle, const std::map<std::string, std::string>& emplacementIds,
                                       const std::map<std::string, std::string>& emplacementNoms,
                                       const std::optional<DateTime>& dateProchaineLivraison,
                                       const std::optional<std::string>& mouvementId);
    // The sale step of a decision; its writes go back alone on failure, the
    // step kept and told (kNatureDestockage).
    void suiteVente(const MouvementStock& decision, bool valider, const std::optional<std::string>& raison,
                    const std::string& userId, const std::string& userName);
    void etapeDeLaVente(const MouvementStock& decision, bool valider, const std::optional<std::string>& raison,
                        const std::string& userId, const std::string& userName);
    // The kept step again, from the decision as stored, for who decided.
    void refaireSuiteVente(const std::string& decisionId);
    static void notifyStockChange();

    IsarDatabaseService& db_;
    expression_besoin::ExpressionBesoinService& expressions_;
    EmplacementSessionService& session_;
    ActeurStock acteur_;
    Aval aval_;
};

// The JSON forms the operations travel in between machines.
Json articlesSelectionnesVersJson(const std::vector<ArticleSelectionne>& articles);
std::vector<ArticleSelectionne> articlesSelectionnesDepuisJson(const Json& j);

}  // namespace tavrin::stocks
