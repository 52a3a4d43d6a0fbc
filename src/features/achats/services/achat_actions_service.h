#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "features/expression_besoin/models/expression_besoin.h"
#include "features/facturation/models/facture.h"
#include "features/fournisseurs/services/email_service.h"
#include "features/users/models/user.h"
#include "platform/date_time.h"

namespace tavrin {
class IsarDatabaseService;
class LanOperationRegistry;
}  // namespace tavrin
namespace tavrin::expression_besoin {
class ExpressionBesoinService;
}
namespace tavrin::facturation {
class FacturationService;
}

namespace tavrin::achats {

class BonCommandePdfService;

inline constexpr const char* kAchatPermissionRefusee = "Vous n'avez pas la permission d'effectuer cette action";
inline constexpr const char* kAchatSansAdresse = "Aucune adresse email pour ce fournisseur";
inline constexpr const char* kAchatSansNumeroBc = "Aucun numéro de bon de commande";

// The operations a client machine has the server machine run, each once for its key.
inline constexpr const char* kOpPasserEnAttenteLivraison = "achats.passerEnAttenteLivraison";
inline constexpr const char* kOpEnregistrerFacture = "achats.enregistrerFactureFournisseur";
inline constexpr const char* kOpAssocierPrix = "achats.associerPrix";
inline constexpr const char* kOpAssocierPrixCharges = "achats.associerPrixCharges";
inline constexpr const char* kAchatFournisseurIntrouvable = "Ce fournisseur n'existe plus";

// A refusal of the desk's rules, with the text the user reads.
class AchatRefusee : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A requisition sent to delivery and what became of its supplier invoice.
struct AttenteLivraison {
    expression_besoin::ExpressionBesoin expression;
    std::optional<facturation::Facture> facture;  // none: not made
    std::string erreurFacture;                    // why, when not made
};

// What the user chose when pricing a requisition: the supplier (none: the
// stored one stays, for charges), the expected delivery of an article order,
// and the unit price of each chosen line (article id, or charge line id). The
// machine holding the database applies it to the requisition as stored: the
// lines, the supplier's name and address are read there, never sent.
struct AssociationPrix {
    std::optional<std::string> fournisseurId;
    std::optional<DateTime> dateReceptionPrevue;
    std::map<std::string, double> prix;

    Json toJson() const;
    static AssociationPrix fromJson(const Json& j);
};

// The purchasing desk's actions beside the status machine: the list it
// shows with its invoice counts, the move to awaiting delivery with its
// supplier invoice, the invoice recorded by hand, and the purchase orders
// built for printing and mailed to their supplier. Each checks the
// desk's right of the user; status changes go through the requisition
// service, which checks its own. On a client machine the writes that touch
// a requisition and an invoice run on the server machine as one operation.
class AchatActionsService {
public:
    struct Options {
        IsarDatabaseService* db = nullptr;
        expression_besoin::ExpressionBesoinService* expressions = nullptr;
        facturation::FacturationService* facturation = nullptr;
        const EmailService* email = nullptr;
        BonCommandePdfService* pdf = nullptr;
        // The user acting; unset: the signed-in user.
        std::function<std::optional<users::User>()> utilisateur;
    };
    AchatActionsService();
    explicit AchatActionsService(Options options);

    // Administrators hold every right; nobody signed in holds none.
    bool peut(const char* feature) const;

    // Every requisition past approval, the delivered ones included (not the
    // drafts nor the confirmed charges), newest first.
    std::vector<expression_besoin::ExpressionBesoin> expressionsDuBureau();
    // The supplier invoices made from each requisition, by its id.
    std::map<std::string, std::int64_t> compterFactures(const std::vector<expression_besoin::ExpressionBesoin>& liste);

    // Under "passer_commande": the requisition goes to awaiting delivery,
    // then its invoice is made (a refused invoice leaves the status moved).
    AttenteLivraison passerEnAttenteLivraison(const std::string& id);
    // Under "enregistrer_facture": the supplier invoice of the stored requisition.
    facturation::Facture enregistrerFactureFournisseur(const std::string& expressionId, const std::string& numeroFacture,
                                                       const DateTime& dateFacture);

    // Under "associer_prix": a purchase order of the chosen article lines at
    // their prices, for the supplier; the requisition goes to ordered.
    expression_besoin::ExpressionBesoin associerPrix(const std::string& id, const AssociationPrix& choix);
    // Under "associer_prix": every charge line priced, the supplier named if chosen.
    expression_besoin::ExpressionBesoin associerPrixCharges(const std::string& id, const AssociationPrix& choix);

    // Under "imprimer_bc": the PDF of one order, or of the requisition's current order.
    std::string bonCommandePdf(const expression_besoin::BonCommandeInfo& bc);
    std::string bonCommandePdf(const expression_besoin::ExpressionBesoin& e);
    // Under "envoyer_bc", to a supplier with an address: the order e-mailed
    // with its PDF, written for the send in a private folder removed after
    // it. The mail API's answer is returned; the refusals and a failed
    // document throw. Blocking: the desk runs it on a worker.
    EmailResult envoyerBonCommande(const expression_besoin::BonCommandeInfo& bc);
    EmailResult envoyerBonCommande(const expression_besoin::ExpressionBesoin& e);

    // The server machine's own run of the two writes (the operation route's handlers).
    AttenteLivraison passerEnAttenteLivraisonIci(const std::string& id);
    facturation::Facture enregistrerFactureIci(const std::string& expressionId, const std::string& numeroFacture,
                                               const DateTime& dateFacture);
    expression_besoin::ExpressionBesoin associerPrixIci(const std::string& id, const AssociationPrix& choix);
    expression_besoin::ExpressionBesoin associerPrixChargesIci(const std::string& id, const AssociationPrix& choix);

private:
    void exiger(const char* feature) const;
    IsarDatabaseService& db() const;
    expression_besoin::ExpressionBesoinService& expressions() const;
    facturation::FacturationService& facturation() const;
    const EmailService& email() const;
    BonCommandePdfService& pdf() const;

    Options options_;
};

void registerAchatsLanOperations(LanOperationRegistry& registry);

}  // namespace tavrin::achats
