#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "features/expression_besoin/models/expression_besoin.h"
#include "features/users/models/user.h"

namespace tavrin {
class IsarDatabaseService;
class LanOperationRegistry;
class RecordPatchSession;
}  // namespace tavrin

namespace tavrin::expression_besoin {

// A refusal of the requisition rules, with the text the screens show.
class ExpressionBesoinRefusee : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kExpressionIntrouvable = "Expression de besoin non trouvée";
inline constexpr const char* kExpressionNonReceptionnable =
    "L'expression doit être en attente de livraison ou partiellement livrée";
inline constexpr const char* kExpressionNonValidable =
    "L'expression de besoin ne peut pas être validee (doit être en brouillon avec au moins une ligne)";
inline constexpr const char* kExpressionDoitEtreValidee = "L'expression doit être validee";
inline constexpr const char* kChargeDoitEtreValidee = "La charge doit être validée";
inline constexpr const char* kExpressionNonCommandable = "L'expression doit être en attente de prix ou commandée";
inline constexpr const char* kExpressionDoitEtreEnAttentePrix = "L'expression doit être en attente de prix";
inline constexpr const char* kExpressionDoitEtreCommandee = "L'expression doit être commandée";
inline constexpr const char* kChargeNonConfirmable = "La charge doit être commandée pour être confirmée";
inline constexpr const char* kBonCommandeNonSupprimable = "Ce bon de commande ne peut plus être supprimé";
inline constexpr const char* kSeulBrouillonModifiable = "Seule une expression de besoin en brouillon peut être modifiée";
inline constexpr const char* kSeulBrouillonSupprimable =
    "Seule une expression de besoin en brouillon peut être supprimée";
inline constexpr const char* kPermissionRefusee = "Vous n'avez pas la permission d'effectuer cette action";

// The status actions a client machine has the server machine run on the
// requisition as stored, each once for its key.
inline constexpr const char* kOpEbValider = "expressionBesoin.valider";
inline constexpr const char* kOpEbPasserEnAttentePrix = "expressionBesoin.passerEnAttentePrix";
inline constexpr const char* kOpEbPasserEnAttenteLivraison = "expressionBesoin.passerEnAttenteLivraison";
inline constexpr const char* kOpEbPrendreEnChargeCharge = "expressionBesoin.prendreEnChargeCharge";
inline constexpr const char* kOpEbConfirmerCharge = "expressionBesoin.confirmerCharge";
inline constexpr const char* kOpEbSupprimerBonCommande = "expressionBesoin.supprimerBonCommande";
inline constexpr const char* kOpEbSupprimer = "expressionBesoin.supprimer";
// A client machine's new draft, keyed by the id its form drew at the first
// press: pressed again after a lost answer, the draft stored is the answer.
inline constexpr const char* kOpEbCreer = "expressionBesoin.creer";

// The user the service checks rights for: none refuses every right.
using UtilisateurExpression = std::function<std::optional<users::User>()>;

// The purchase requisitions: their status machine, purchase orders and
// delivery receipts, numbering and the lists of the screens. Every change is
// a read-modify-write of the stored record (IsarDatabaseService::
// modifyExpressionBesoin): guards run on the record as stored at the write,
// so two users never erase each other's orders or receipts. On a client
// machine the status actions and a draft's removal are the server's keyed
// operations: under the caller's action key (LanOperationKeyScope), a press
// again after a lost answer gets the first result instead of a refusal. The
// orders, the charges' prices and the receipts are written only where the
// database is: a client machine asks the purchasing desk's and the
// reception's own operations, which run them on the server. Refusals throw
// ExpressionBesoinRefusee with the sentence the user reads, and write nothing.
class ExpressionBesoinService {
public:
    // Rights are those of the logged-in user unless told.
    explicit ExpressionBesoinService(IsarDatabaseService& db, UtilisateurExpression utilisateur = {});
    static ExpressionBesoinService& instance();

    // Every requisition of both kinds, as the database gives them.
    std::vector<ExpressionBesoin> getAll();
    std::optional<ExpressionBesoin> getById(const std::string& id);

    // Stores the record as given, numbered here when it holds no number, and
    // answers it as stored; one already stored under its id is answered as it
    // stands (the same form pressed again). A draft needs
    // "expression_besoin"/"creer"; the supply requests other modules store
    // already awaiting delivery need no right here. On a client machine the
    // server stores a draft of the form's type, observation and lines, its
    // requester the signed-in user.
    ExpressionBesoin create(const ExpressionBesoin& expression);
    // The form's save: what changed from the copy it opened to its edit (the
    // observation, none clearing it; each charge line by its id; the article
    // lines as one field, having no id of their own) applied to the record as
    // stored, only while it is a draft. A change made meanwhile elsewhere to
    // another field or charge line stays; one to the same is refused, naming it
    // with its stored value, and the next press of the same session applies
    // the form's value over it. Status, orders and receipts are never written here.
    void update(const ExpressionBesoin& ouverte, const ExpressionBesoin& editee, RecordPatchSession& session);
    // Removes a draft; an unknown id does nothing.
    void remove(const std::string& id);

    ExpressionBesoin valider(const std::string& id);
    ExpressionBesoin passerEnAttentePrix(const std::string& id);
    // One purchase order for the given lines (with their agreed prices). The
    // new order is the last of bonCommandes.
    ExpressionBesoin ajouterBonCommande(const std::string& id, const std::string& fournisseurId,
                                        const std::string& fournisseurNom,
                                        const std::optional<std::string>& fournisseurEmail,
                                        const DateTime& dateReceptionPrevue,
                                        const std::vector<LigneExpressionBesoin>& lignes);
    ExpressionBesoin supprimerBonCommande(const std::string& numeroBonCommande, const std::string& id);
    ExpressionBesoin associerPrixCharges(const std::string& id, const std::optional<std::string>& fournisseurId,
                                         const std::optional<std::string>& fournisseurNom,
                                         const std::optional<std::string>& fournisseurEmail,
                                         const std::vector<LigneCharge>& lignesCharges);
    ExpressionBesoin passerEnAttenteLivraison(const std::string& id);
    ExpressionBesoin prendreEnChargeCharge(const std::string& id);
    // By the requester or an administrator, from commandee or awaiting delivery.
    ExpressionBesoin confirmerCharge(const std::string& id);

    // Not a draft, delivered or confirmed; newest dateCreation first.
    std::vector<ExpressionBesoin> getPourAchats();
    // Awaiting delivery or partly delivered, newest dateCreation first.
    std::vector<ExpressionBesoin> getEnAttenteLivraisonEtPartielles();
    // "total", "brouillons", "valides", "enAttentePrix", "commandees",
    // "enAttenteLivraison", "partiellementLivrees", "livrees", "confirmes".
    std::map<std::string, std::int64_t> getStats();

    // Numbers: prefix, the local date as yyyyMMdd, "-", a counter drawn in
    // one step from the server's counters (never repeated after a deletion
    // or across machines), padded to 3 ("EB-", "EC-") or 4 ("BC-", "BR-") digits.
    std::string generateNumeroAuto(TypeExpressionBesoin type);
    std::string generateNumero();
    std::string generateNumeroCharge();
    std::string generateNumeroBonCommande();
    std::string generateNumeroBonReception();

    // Appends the receipt and stores the requisition delivered (totale) or
    // partly delivered with the next delivery date (partielle). Refuses
    // kExpressionIntrouvable or kExpressionNonReceptionnable.
    ExpressionBesoin enregistrerReceptionTotale(const std::map<std::string, double>& articlesRecus,
                                                const std::string& expressionId, const std::string& mouvementStockId,
                                                const std::optional<std::string>& notes,
                                                const std::string& numeroBonReception);
    ExpressionBesoin enregistrerReceptionPartielle(const std::map<std::string, double>& articlesRecus,
                                                   const std::string& expressionId,
                                                   const std::string& mouvementStockId,
                                                   const std::optional<std::string>& notes,
                                                   const std::string& numeroBonReception,
                                                   const DateTime& prochaineLivraison);

private:
    // The server's run of a status operation, the requisition as it answered.
    ExpressionBesoin surServeur(const char* operation, const Json& args,
                                const std::optional<std::string>& cle = std::nullopt);
    ExpressionBesoin enregistrerReception(const std::map<std::string, double>& articlesRecus,
                                          const std::string& expressionId, const std::string& mouvementStockId,
                                          const std::optional<std::string>& notes,
                                          const std::string& numeroBonReception,
                                          const std::optional<DateTime>& prochaineLivraison);
    // Runs change on the stored record (absent: kExpressionIntrouvable).
    ExpressionBesoin modifier(const std::string& id, const std::function<ExpressionBesoin(const ExpressionBesoin&)>& change);
    void exigerDroit(const char* module, const char* feature) const;
    std::string numero(const char* prefixe, const char* cle, int largeur);

    IsarDatabaseService& db_;
    UtilisateurExpression utilisateur_;
};

// The status operations, each under the right its service method checks.
void registerExpressionBesoinLanOperations(LanOperationRegistry& registry);

}  // namespace tavrin::expression_besoin
