#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "features/facturation/models/avoir.h"
#include "features/facturation/models/condition_paiement.h"
#include "features/facturation/models/echeance.h"
#include "features/facturation/models/facture.h"
#include "features/facturation/models/mode_reglement.h"
#include "features/facturation/models/reglement.h"
#include "features/facturation/models/taxe.h"
#include "features/fournisseurs/services/email_service.h"
#include "features/users/models/user.h"
#include "platform/date_time.h"
#include "platform/value_notifier.h"

namespace tavrin {
class IsarDatabaseService;
}
namespace tavrin::users {
class UserService;
}
namespace tavrin::comptabilite {
class ComptabiliteService;
}
namespace tavrin::tresorerie {
struct CompteTresorerie;
struct OperationTresorerie;
class TresorerieService;
}
namespace tavrin::ventes {
struct Vente;
struct Paiement;
}  // namespace tavrin::ventes
namespace tavrin::expression_besoin {
struct ExpressionBesoin;
}

namespace tavrin {
class RecordPatchSession;
}

namespace tavrin::facturation {

inline constexpr const char* kModuleFacturationDevis = "facturation_devis";
inline constexpr const char* kPermissionRefusee = "Vous n'avez pas la permission d'effectuer cette action";

// The payer organisation's share written into the notes of a sale invoice.
struct MarqueurTiersPayant {
    std::string nom;
    std::string pourcentage;
    std::string montant;
    std::string totalNet;
    std::string reference;  // the cross reference of the payer's part
};

// The invoicing module's service: every read and write of invoices,
// settlements, dues, payment terms and taxes, and the owner of the invoice,
// settlement and ticket numbers. Refusals are std::runtime_error with their
// French message. Every write goes through the local database service, so
// that a call made inside a caller's write transaction joins it.
// The nature under which the books keep a sale's invoice that its
// validation could not store.
inline constexpr const char* kNatureFactureVente = "facturevente";
// The nature under which the books keep a refund given back in several
// modes: its key names each part, so that it is posted again part by part.
inline constexpr const char* kNatureRemboursementParts = "remboursementparts";

class FacturationService {
public:
    struct Options {
        IsarDatabaseService* database = nullptr;          // null: the process-wide one
        comptabilite::ComptabiliteService* compta = nullptr;  // null: the process-wide one
        users::UserService* users = nullptr;              // null: the process-wide one
        // Who acts, when not the signed-in user of users (the account of a
        // client machine's operation run by the server).
        std::function<std::optional<users::User>()> acteur;
    };

    static FacturationService& instance();
    // What the shop owes one supplier now (goods received or charges
    // invoiced, less what was paid) and what it paid, over that supplier's
    // invoices: the figures the payment screen and the supplier file show.
    struct CompteFournisseur {
        double du = 0;
        double paye = 0;
    };
    explicit FacturationService(Options options);
    ~FacturationService();
    FacturationService(const FacturationService&) = delete;
    FacturationService& operator=(const FacturationService&) = delete;

    // The module's change counter, of the main thread: raised once per
    // invoice or settlement write, told through the main thread's queue so
    // that a write made inside a caller's transaction is heard after its commit.
    static ValueNotifier<std::int64_t>& facturationChangeNotifier();

    // Opens the database and, on the server machine, stores the default
    // payment terms and taxes while none is stored. A client machine stores
    // nothing (it reads the server's, or the defaults while it holds none);
    // LanReadError when its server does not answer.
    void initialize();

    // --- stores and queries ----------------------------------------------------------
    // The whole invoice as given, for the server machine's own services
    // inside their transaction (a client machine's data layer refuses it):
    // screens go through creerFacture.
    void addFacture(const Facture& f);
    // The invoice form's save: only what changed from base (the invoice as
    // the form opened it) to edited, on the stored invoice; its settlement,
    // validation and entries stay as their operations left them. Refused once
    // the invoice is no longer a draft; RecordPatchConflict for a field
    // changed meanwhile. Answers the stored invoice.
    Facture modifierFacture(const Facture& base, const Facture& edite, RecordPatchSession& session);
    // Stores the settlement and posts the entry of a validated one (a posting
    // failure is kept to be posted again); poster false stores it without an entry. The
    // server machine's own write, as the two above.
    void addReglement(const Reglement& r, bool poster = true);
    // A treasury payment: the entry posts on the account that moved the
    // money, and its failure passes on (inside the caller's transaction,
    // nothing of the payment stays).
    void addReglementTresorerie(const Reglement& r, const tresorerie::CompteTresorerie& compte);

    std::vector<Facture> getFactures();
    std::optional<Facture> getFactureById(const std::string& id);
    // Newest dateFacture first.
    std::vector<Facture> getFacturesByOrigineId(const std::string& origineId);
    std::vector<Facture> getFacturesByClient(const std::string& clientId);
    std::vector<Reglement> getReglements();
    // Every credit note, in storage order (the server's list on a LAN client).
    std::vector<Avoir> getAvoirs();
    // Status changes of the list screens: each reads the record as stored, in
    // the transaction of its write, and refuses in French what that status no
    // longer allows (a record cancelled or validated on another machine since
    // the list was read, even after a confirmation shown before); only the
    // status and its time move (no invoice, entry, allocation or change
    // counter). The signed-in user needs the status's right. On a client
    // machine the server runs them, once per key of the user's action.
    Avoir validerAvoir(const std::string& avoirId);
    Avoir annulerAvoir(const std::string& avoirId);
    Reglement validerReglement(const std::string& reglementId);
    std::vector<Echeance> getEcheances();
    std::vector<ConditionPaiement> getConditionsPaiement();
    std::optional<ConditionPaiement> getConditionPaiementParDefaut();
    // Every stored tax, active or not, in stored order; the default three when none is stored.
    std::vector<Taxe> getTaxes();

    // --- numbering -------------------------------------------------------------------
    std::string generateNumeroFacture(TypeFacture type = TypeFacture::facture);
    // Supplier invoices: their own yearly sequence, FAF-<year>-<n>.
    std::string generateNumeroFactureFournisseur();
    std::string generateNumeroReglement();
    std::string generateNumeroTicketPOS(const std::string& suffixe = {});

    // --- sale invoices ---------------------------------------------------------------
    // A validated sale's invoice and its settlements that its validation
    // could not store, made from the sale as stored now (in one write); a
    // sale cancelled since, gone or already invoiced is let go. The books
    // call it for the sale's kept posting ("facturevente").
    void facturerVenteGardee(const std::string& venteId);
    Facture creerFactureDepuisVente(const std::string& venteId, const std::string& userId,
                                    const std::string& userName);
    void enregistrerReglementsDepuisVente(const std::string& userId, const std::string& userName,
                                          const Facture& facture, const ventes::Vente& vente);
    Facture autoriserSoldeFacture(const std::string& factureId, const std::string& userName);
    // The client's money already on the account (deposits and advances not
    // yet set against an invoice) settles the client's open sale invoices,
    // oldest first, by as much as they leave to pay beyond what the client's
    // account says the client owes: the account netted the sale against the
    // advance, the invoice now says so. Allocations only: nothing is posted
    // (the deposit's entry credited the client already). Answers the amount
    // set against invoices. The server machine's own write, in the caller's
    // transaction when there is one.
    double imputerAvancesClient(const std::string& clientId);
    // The payer marker of a sale invoice; none on any other invoice, whatever its notes.
    static std::optional<MarqueurTiersPayant> lireMarqueurTiersPayant(const Facture& f);

    // --- supplier invoices -----------------------------------------------------------
    Facture creerFactureDepuisAchat(const expression_besoin::ExpressionBesoin& eb, std::optional<DateTime> dateFacture = {},
                                    std::optional<std::string> numeroFactureFournisseur = {});
    Facture creerFactureDepuisCharge(const expression_besoin::ExpressionBesoin& eb);
    std::optional<Facture> getFactureAchatParOrigineId(const std::string& origineId);
    // What may be paid of an invoice now: its remainder, and for the invoice
    // of a purchase of goods no more than the value received less what was
    // paid (the rest falls due as the goods arrive).
    double montantExigible(const Facture& facture);
    CompteFournisseur compteFournisseur(const std::string& fournisseurId);
    // How many invoices of origin achat name each of the given requisitions
    // as their origin (a requisition without any is absent). Counted on the
    // origin index on the server machine, without reading an invoice; from
    // the invoice list on a client machine.
    std::map<std::string, std::int64_t> compterFacturesAchat(const std::vector<std::string>& origineIds);

    // --- receivables -----------------------------------------------------------------
    std::vector<Facture> getFacturesEnRetard();
    std::vector<Echeance> getEcheancesAVenir();
    std::map<std::string, double> getBalanceAgee();
    std::map<std::string, double> getFacturationStats();

    // --- validation and cancellation -------------------------------------------------
    // User actions: the signed-in user needs the matching right.
    // The validation stands even when its entry cannot be posted (a journal
    // or an account missing): the posting is then kept in the validation's
    // own write (`ComptabiliteService::posterOuGarder`), `ecritureNonGeneree`
    // receives why, and the books post it once they can
    // (`ComptabiliteService::posterFacturesSansEcriture`, or at start-up).
    Facture validerFacture(const std::string& factureId, const std::string& userId, const std::string& userName,
                           std::string* ecritureNonGeneree = nullptr);
    // A new invoice: the next number of its type drawn and the invoice stored
    // in one write (by the server on a client machine, once for the action's
    // key); an invoice of this id already stored is answered as stored, so a
    // press after a lost answer makes no second one.
    Facture creerFacture(Facture facture);
    Facture annulerFacture(const std::string& factureId, const std::string& raison);
    Facture creerFactureAnnulationDepuisFacture(const std::string& userId, const std::string& userName,
                                                const Facture& source, const std::optional<std::string>& raison);
    // A part of a refund as the books take it back: what the client paid in
    // one settlement mode.
    struct PartRemboursement {
        double montant = 0;
        ModeReglement mode = ModeReglement::especes;
    };
    // Stores the refund as given. Its entries post only what the mirror of
    // the sale's entry left: none for an invoice without client (the walk-in
    // sale's entry took the cash and its mirror gave it back); else one entry
    // per part when parts are given, none when they are empty (each on the
    // treasury account its mode names, so each settlement of the sale is
    // reversed where it was posted), else one entry of the whole refund.
    Reglement creerReglementRemboursementFacture(const std::string& userId, const std::string& userName,
                                                 const Facture& facture, ModeReglement mode,
                                                 const std::string& notes, double montant,
                                                 const std::string& reference,
                                                 const std::optional<std::vector<PartRemboursement>>& parts = {});
    // The key of a refund's kept posting in parts ("especes-300000-
    // carteBancaire-880000-<refund id>", amounts in hundredths) and back; a
    // key that does not read gives nothing.
    static std::string clePartsRemboursement(const std::string& reglementId,
                                             const std::vector<PartRemboursement>& parts);
    static std::optional<std::pair<std::string, std::vector<PartRemboursement>>> lirePartsRemboursement(
        const std::string& cle);
    // The parts of a kept refund posted again, on the refund as stored now;
    // a refund cancelled or gone since is let go.
    void posterPartsRemboursementGardees(const std::string& cle);
    static StatutFacture statutFactureAnnulation(double rembourse, double total);
    // Cancels a settlement in one transaction: its entry is reversed and its
    // allocations are given back to the invoices it paid (paid amount and
    // status worked out again), so no invoice stays paid by it.
    Reglement annulerReglement(const std::string& reglementId, const std::string& motif);

    // --- e-mailing (facturation_email.cpp) -------------------------------------------
    // Sends the invoice's PDF to its client through the mail API; changes
    // nothing stored and never throws. Blocking: callers run it on a worker.
    EmailResult envoyerFactureParEmail(const std::string& factureId,
                                       const std::optional<std::string>& message = std::nullopt);

    // Payer-share helpers of a sale (exposed for the tests and the sale screens).
    static double normaliserTauxCouverture(std::optional<double> taux);
    static bool isPaiementTiersPayant(const ventes::Paiement& p);
    // The payer's share billed on a covered sale's invoices and dues: the
    // share its payments recorded (ventes::Vente::partTiersPayant) when it
    // passes the paid threshold, else its rate of the net total; within 0
    // and the net total. 0 for a sale without payer. Billing only: every
    // figure of money received splits a sale by its payments alone.
    static double partTiersPayantVente(const ventes::Vente& v);
    // Each line's amount as the sale bills it: after its own discount and the
    // sale's, VAT included, in the order of the lines.
    static std::vector<double> valeursLignesVente(const ventes::Vente& v);
    // The payer's share of each line of a covered sale, VAT included, in the
    // order of its lines: each line's amount at the rate its coverage rule
    // gives (the stored payer, rules and catalogue, as the counter rates a
    // line), scaled so that the lines add up to partTiersPayantVente, each
    // within its line's amount; a line no rule covers bears none. When the
    // rules cover nothing now (a payer or rule deleted since the sale) the
    // share is spread over the lines by amount. All 0 without a share.
    std::vector<double> partsTiersPayantParLigne(const ventes::Vente& v);

    void creerEcheancesFacture(const Facture& f, const ConditionPaiement& condition);
    // Throws the refusal unless the signed-in user holds the feature.
    void exigerDroit(const std::string& feature) const;
    // Who is signed in, for the services that act in the user's name.
    users::UserService& users() const;
    // Who acts: the account of a client machine's operation on the server, else the signed-in user.
    std::optional<users::User> acteur() const;

private:
    // A cancelled cash-in of a cashier's open till leaves what that drawer should hold.
    void rendreAuTiroirOuvert(const tresorerie::OperationTresorerie& operation, const DateTime& now);
    // The treasury's payment settles the invoice it read in its own transaction.
    friend class tresorerie::TresorerieService;
    // The whole invoice over the stored one, written by this service's rules
    // after reading it in their transaction; never from a screen's copy.
    void updateFacture(const Facture& f);
    IsarDatabaseService& db() const;
    comptabilite::ComptabiliteService& compta() const;
    static void bump();
    // Posts the entry of a validated settlement; a posting failure is kept to
    // be posted again and told to the administrators.
    void posterReglement(const Reglement& r);
    // A refund's entries, one per part, each on the account of its mode.
    void posterParts(const Reglement& reg, const std::vector<PartRemboursement>& parts);
    // A sale invoice without client: the sale's own entry holds its cash, so
    // neither its settlements nor its refunds post an entry of their own.
    static bool tresorerieDansEcritureVente(const Facture& f) { return f.clientId.empty(); }
    std::string ticketPrefix();
    // The settlements allocated to the invoice: by the indexed first
    // allocation (premiere), else by any allocation. Every settlement on a
    // client machine; callers match the allocations themselves.
    std::vector<Reglement> reglementsAffectes(const std::string& factureId, bool premiere);
    // What the invoice's valid settlements not made from its sale bring to it.
    double regleHorsVente(const Facture& facture);
    Facture factureFournisseur(const expression_besoin::ExpressionBesoin& eb, const DateTime& now, const DateTime& date,
                               std::vector<LigneFacture> lignes, std::string notes,
                               std::optional<std::string> referenceExterne);

    Options options_;
};

}  // namespace tavrin::facturation
