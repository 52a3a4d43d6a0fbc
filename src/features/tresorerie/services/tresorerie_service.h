#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/database/isar_database_service_administration.h"
#include "features/tresorerie/models/compte_tresorerie.h"
#include "features/tresorerie/models/operation_tresorerie.h"
#include "features/facturation/models/facture.h"
#include "features/facturation/models/mode_reglement.h"
#include "features/facturation/models/reglement.h"
#include "features/parametres/models/parametres_generaux.h"
#include "features/users/models/user.h"
#include "features/ventes/models/session_caisse.h"
#include "features/ventes/models/type_paiement.h"
#include "platform/date_time.h"

namespace tavrin {
class IsarDatabaseService;
}
namespace tavrin::comptabilite {
class ComptabiliteService;
}
namespace tavrin::facturation {
class FacturationService;
}

namespace tavrin {
class RecordPatchSession;
struct RecordPatchSpec;
}

namespace tavrin::tresorerie {

// How addOperation stores an operation.
struct AjoutOperation {
    // The money is already booked elsewhere (the cash desk's float, takings
    // and deposit, a settlement whose sale entry holds the cash): the
    // operation moves the balance but asks for no journal entry.
    bool sansEcriture = false;
};

inline constexpr const char* kModuleTresorerie = "tresorerie";
inline constexpr const char* kTresoPermissionRefusee = "Vous n'avez pas la permission d'effectuer cette action";

// What the service uses beyond the store and the books; each one left empty
// is the process-wide one (the signed-in user, the held settings).
struct TresorerieDependances {
    facturation::FacturationService* facturation = nullptr;
    // Who acts: rights are checked for this user before any write.
    std::function<std::optional<users::User>()> acteur{};
    // The settings whose currencies convert the balances and flows.
    std::function<std::optional<parametres::ParametresGeneraux>()> parametres{};
};

// A flow total per category label, in the order the labels first occur.
using FluxParCategorie = std::vector<std::pair<std::string, double>>;

// "Règlement client", "Frais généraux"...
std::string libelleCategorie(CategorieOperation categorie);

// The amount of the given currency in the main currency of these settings
// (compared by symbol; a currency outside the three counts as the main one).
double versDevisePrincipale(const parametres::ParametresGeneraux& p, std::string_view devise, double montant);

// [first day 00:00, first day of the next month 00:00), local time, of the
// month holding the instant.
std::pair<DateTime, DateTime> fenetreMois(const DateTime& instant);

// The treasury: cash, bank and mobile-money accounts, their operations and
// balances, and transfers between two accounts of the business. Keeps
// nothing in memory: every call reads the store. Dates, identifiers and
// number years come from the application clock.
//
// On the server machine each change of money is one transaction: an
// operation with its account's balance, an account with the default mark
// cleared elsewhere, an approved transfer with its twin and both balances.
// On a client machine the writes go to the server, and a refused one
// reaches the caller.
class TresorerieService {
public:
    static TresorerieService& instance();
    TresorerieService(IsarDatabaseService& db, comptabilite::ComptabiliteService& comptabilite,
                      TresorerieDependances dependances = {});
    TresorerieService(const TresorerieService&) = delete;
    TresorerieService& operator=(const TresorerieService&) = delete;

    // Nothing to set up: the dashboards call it before their first load.
    void initialize() {}

    // --- accounts -------------------------------------------------------------------
    std::vector<CompteTresorerie> getComptes();
    std::optional<CompteTresorerie> getCompteById(const std::string& id);
    std::vector<CompteTresorerie> getComptesByType(TypeCompte type);
    // Latest dateOperation first.
    std::vector<OperationTresorerie> getOperationsByCompte(const std::string& compteId);
    // "BQ-001", "CA-012", "MM-1000": the next number of the type's counter
    // ("CPT_BQ"), never one already given, on any machine; on a site the
    // cloud numbered, followed by the site's number ("BQ-001-3"), so that
    // no other site of the shop gives it.
    std::string generateNumeroCompte(TypeCompte type);
    // A new cash account "Caisse", stored and returned; marked default when
    // no account holds the mark (the shop's first account).
    CompteTresorerie creerCompteDefaut();
    // The kind of account a payment kind's money lands in: cash in a cash
    // account, mobile money in a mobile-money account, every other kind of
    // money (card, cheque, transfer) in a bank.
    static TypeCompte typeCompteDuMode(ventes::TypePaiement mode);
    // The active account of that kind that receives such money: the default
    // one when it is of that kind, else the first; none when the shop keeps none.
    std::optional<CompteTresorerie> compteDuMode(ventes::TypePaiement mode);
    // The same, made when the shop keeps no active account of that kind yet
    // ("Caisse", "Banque", "Mobile Money"), in the caller's write; a made
    // account never takes the default mark from another. Refused when the
    // shop's cash accounts are all inactive: those are waited for, never
    // replaced. Server machine only.
    CompteTresorerie compteDuModeOuCree(ventes::TypePaiement mode);
    // Cash put into a cash account by a cashier whose till is open is in
    // that drawer: the open session it counts in (none for other money, other
    // accounts or a cashier without an open session), and the count itself,
    // in the caller's write, so that the closing expects it and moves only
    // the rest. Server machine only.
    std::optional<ventes::SessionCaisse> tiroirOuvert(const std::optional<std::string>& caissierId, bool especes,
                                                      const CompteTresorerie& compte);
    void compterDansLeTiroir(ventes::SessionCaisse session, double montant);
    // The treasury's side of a settlement that moves money (a payment at the
    // treasury desk, one validated from its draft, a deposit on a client's
    // account), in the caller's write: its validated operation stored on
    // compte, that account's balance recomputed, and the money counted in
    // (an incoming operation) or out of the drawer tiroirOuvert finds for
    // who acts and whether it is cash. The settlement's entry is the
    // caller's: the operation asks for none. Server machine only.
    void porterAuCompte(const OperationTresorerie& operation, const CompteTresorerie& compte,
                        const std::optional<std::string>& acteurId, bool especes);
    // Cash paid out of a till's drawer (a charge, a supplier, wages, another
    // payout, in cash from a cash account), as its cashier's open session
    // counts it: the closing expects that much less in the drawer and moves
    // only the rest to the cash account. Neither a shop's own move of money
    // nor a closing's step is one.
    static bool estSortieDuTiroir(const OperationTresorerie& operation);
    // Beside the day's payments, the shop's own moves of money bring nothing
    // in and pay nothing out: a transfer between its accounts, the owner's
    // float at a till's opening, and a closing's move of a till's takings to
    // their accounts (the day's sales brought that money in).
    static bool estMouvementInterne(const OperationTresorerie& operation);
    // A till's closing moved it (the counted cash into the cash account, the
    // deposit's two legs, a mode's takings to its account): the sales' and
    // the closing's entries hold its money, so it is never reversed alone.
    static bool suitUneCloture(const OperationTresorerie& operation);
    // The session whose drawer took a client's cash (a cash-in or a deposit
    // counted by tiroirOuvert): the cashier's session open when the money
    // came in; none for other money, accounts or cash taken with no till open.
    static std::optional<ventes::SessionCaisse> tiroirDeLEncaissement(IsarDatabaseService& db,
                                                                      const OperationTresorerie& operation);
    // What, of the cash such drawers took, was handed back once their session
    // had closed, by cancellations made from depuis to fin of cash-ins dated
    // before depuis: of that cashier's when caissierId is given, else those
    // whose cashier has no till open (no drawer gave them back).
    // Handed back, that cash leaves the drawer open then (its cashier's), else
    // what the last closing left: the cancellation has already taken it out
    // of the cash account and its books, which a count must not do again.
    static double especesRenduesApresCloture(IsarDatabaseService& db, const DateTime& depuis, const DateTime& fin,
                                             const std::optional<std::string>& caissierId);
    // Every operation of the shop's cash accounts, whose ids it gives back in caisses.
    static std::vector<OperationTresorerie> operationsDesCaisses(IsarDatabaseService& db,
                                                                 std::vector<std::string>& caisses);
    // The default account, or the first, when any account is stored;
    // otherwise the new default cash account, in one transaction.
    CompteTresorerie compteDefautOuCree();
    // The symbol new accounts are kept in: the site's main currency ("FCFA", "€").
    std::string deviseNouveauCompte() const;

    // The user's own account changes, refused without the right
    // ("creer_compte", "modifier_compte", "supprimer_compte") before anything
    // is stored. The cash desk's calls above run under its own rights.
    // A new account is answered as stored: numbered when it has no number,
    // its balance its opening balance, which posts its entry against the
    // owner's account in the same write. Its id is the user's action: one
    // already stored under it is answered as it stands, never added twice.
    // A client machine has the server store it, once for its key.
    CompteTresorerie creerCompte(const CompteTresorerie& compte);
    // The account form's save and the active toggle: only what changed from
    // base (the account as shown) to edited, applied to the stored account in
    // one write with the default mark taken off the others; the current
    // balance stays as the operations left it. Throws RecordPatchConflict for
    // a field changed meanwhile.
    void modifierCompte(const CompteTresorerie& base, const CompteTresorerie& edite, RecordPatchSession& session);
    // Refused while the account has operations as stored, read in the same
    // write; false when no account has this id (gone already). A client
    // machine has the server delete it, once for the key of the user's press.
    bool supprimerCompte(const std::string& id);

    // --- operations -------------------------------------------------------------------
    // Latest dateOperation first.
    std::vector<OperationTresorerie> getOperations();
    std::optional<OperationTresorerie> getOperationById(const std::string& id);
    // Both bounds included; refused on a client machine.
    std::vector<OperationTresorerie> getOperationsByDateRange(const DateTime& start, const DateTime& end);
    // One page of the operations list with its totals (the server's query on
    // a client machine).
    OperationsTresoreriePage getOperationsPage(const OperationsTresorerieRequete& requete);
    // The n latest by dateOperation, by an indexed read on the server machine.
    std::vector<OperationTresorerie> getDernieresOperations(int n);
    // Both bounds included, latest first; on a client machine taken from the
    // server's list rather than refused (the dashboard's last days).
    std::vector<OperationTresorerie> getOperationsRecentes(const DateTime& start, const DateTime& end);
    // "OPT-2026-00001": the next number of the year's counter ("OPT_2026"),
    // followed by the site's number on a site the cloud numbered.
    std::string generateNumeroOperation();

    // Stores the operation; a validated one moves its account's balance in
    // the same transaction and asks for its journal entry (whose failure is
    // kept to be posted again and told to the administrators) unless told not to.
    void addOperation(const OperationTresorerie& operation, AjoutOperation options = {});
    // Posts the entry of a validated operation, as its recording does;
    // failures reach the caller (the recording itself only logs them).
    void posterEcriture(const OperationTresorerie& operation);
    // An operation or transfer request the user enters: refused without
    // "creer_operation", then stored as addOperation does.
    void saisirOperation(const OperationTresorerie& operation);
    // Replaces a stored operation and recomputes the balances concerned in
    // one transaction; the journal entry when it has just been validated.
    // Nothing for an unknown id. Of a validated operation only the
    // reconciliation changes (reglementId, estRapprochee,
    // dateRapprochement, updatedAt): any other change is refused, a
    // correction being an operation of its own. The server machine's own: a client machine
    // sends no stored operation back (refused), it asks for an approval,
    // a reconciliation or a new draft.
    void updateOperation(const OperationTresorerie& operation);
    // soldeCourant = soldeInitial + the signed validated operations.
    void recalculerSoldeCompte(const std::string& compteId);
    // Validates a transfer request and adds its incoming twin on the
    // destination account: one transaction for both operations and balances.
    // Moving money between accounts needs "gerer_comptes".
    void approuverDemandeVirement(const OperationTresorerie& demande, const std::string& userId,
                                  const std::string& userName);

    // A hand-entered draft carried through its life from its screen, the
    // stored copy deciding on the server machine. Validating moves its
    // account and posts its entry, like a transfer's approval (and with its
    // right, "gerer_comptes"); a transfer request is validated by its own
    // approval. Cancelling keeps it listed, counting nowhere; a draft or a
    // cancelled operation may be deleted. Both need "creer_operation". A
    // validated operation is never cancelled nor deleted: it is corrected by
    // its reverse (correctionDe).
    void validerOperation(const std::string& operationId);
    void annulerOperation(const std::string& operationId);
    // False when no operation has this id (deleted already).
    bool supprimerOperation(const std::string& operationId);
    // A hand-entered draft corrected from its form, before anyone validates
    // it: modifications holds only the fields the user changed, as a
    // RecordPatch's fields over champsBrouillon (field -> {"avant", "apres"}),
    // applied to the draft as stored now in one write, so that what another
    // machine changed meanwhile in the other fields stays; a field changed on
    // both sides throws RecordPatchConflict. Refused unless the stored copy is
    // still a draft and not a transfer request (approved, never edited), and
    // for any field outside the form's. Its id, number, status, creator and
    // reconciliation stay; its account's name follows the account. A draft
    // moves no balance and posts no entry. Needs "creer_operation"; a client
    // machine has the server apply it, once for the key of the user's press.
    // Answers the draft as stored.
    OperationTresorerie modifierBrouillon(const std::string& operationId, const Json& modifications);
    // The fields of a draft its form edits, as its JSON writes them: type,
    // categorie, compteId, dateOperation, montant, libelle, reference, notes.
    static Json champsBrouillon(const OperationTresorerie& operation);
    static const RecordPatchSpec& brouillonPatchSpec();
    // The draft that corrects a validated operation: the other direction, the
    // same account and amount, naming the operation it corrects. Entered
    // with saisirOperation, validated like any draft.
    static OperationTresorerie correctionDe(const OperationTresorerie& validee, const DateTime& now,
                                            const std::string& userId, const std::string& userName);

    // --- invoice cash-in and cash-out -----------------------------------------------------
    // Customer invoices neither draft nor cancelled: those with more than
    // 0.01 left first, then the latest dateFacture first.
    std::vector<facturation::Facture> getFacturesEncaissement();
    // Supplier invoices neither draft, cancelled nor paid, latest first.
    std::vector<facturation::Facture> getFacturesFournisseurNonReglees();
    // What may be paid of a supplier invoice now (a purchase's invoice: no
    // more than the goods received).
    double montantExigible(const facturation::Facture& facture);
    // One payment: the settlement with its entry (on the account that moved
    // the money), the validated operation already reconciled, the balance
    // and the invoice, as one transaction on the server machine. idPaiement
    // is the tail the caller drew once for this payment (a timedId without
    // its "reg_"): a press repeated after a lost answer meets the payment
    // already stored and stores nothing more. Empty: drawn here.
    void enregistrerEncaissement(const std::string& compteId, const std::string& userId,
                                 const std::string& userName, const std::string& factureId,
                                 facturation::ModeReglement mode, double montant,
                                 const std::optional<std::string>& reference,
                                 const std::string& idPaiement = {});
    void enregistrerDecaissement(const std::string& compteId, const std::string& userId,
                                 const std::string& userName, const std::string& factureId,
                                 const std::optional<std::string>& reference, double montant,
                                 const std::string& idPaiement = {});
    // A payment's id tail ("1735689600000_3f2b8c1e"), drawn once per payment.
    static std::string nouvelIdPaiement(const DateTime& now);

    // --- reconciliation --------------------------------------------------------------------
    // Validated operations not reconciled, latest first.
    std::vector<OperationTresorerie> getOperationsNonRapprochees();
    // Validated settlements that no operation names.
    std::vector<facturation::Reglement> getReglementsNonRapproches();
    // Every operation whose estRapprochee is set, latest first.
    std::vector<OperationTresorerie> getOperationsRapprochees();
    // The reconciliation page's three lists above, read side by side (each
    // on its own connection), so that the page waits for the longest only.
    struct ListesRapprochement {
        std::vector<OperationTresorerie> operations;
        std::vector<facturation::Reglement> reglements;
        std::vector<OperationTresorerie> rapprochees;
    };
    ListesRapprochement getListesRapprochement();
    // Refused unless the operation is validated and not reconciled and the
    // settlement validated and named by no operation.
    void rapprocher(const std::string& operationId, const std::string& reglementId);
    void dissocierRapprochement(const std::string& operationId);

    // --- statistics ------------------------------------------------------------------------
    // "soldeTotal" (active accounts, converted into the main currency),
    // "nbComptes", "entreeMois", "sortieMois", "soldeNetMois".
    std::map<std::string, double> getTresorerieStats();
    // "entrees", "sorties", "net" of the current month, converted.
    std::map<std::string, double> getFluxMois();
    // Signed sums of the validated operations of the period, bounds included, not converted.
    FluxParCategorie getFluxParCategorie(const DateTime& start, const DateTime& end);

private:
    // The open drawer a validated payout leaves (its mode then set to cash), if any.
    std::optional<ventes::SessionCaisse> tiroirDeLaSortie(OperationTresorerie& operation);
    struct Paiement {
        bool encaissement = true;
        std::string compteId, userId, userName, factureId;
        facturation::ModeReglement mode = facturation::ModeReglement::especes;
        double montant = 0;
        std::optional<std::string> reference;
        std::string idPaiement;
    };
    void enregistrerPaiement(const Paiement& p);
    void exigerDroit(const char* feature) const;
    facturation::FacturationService& facturation() const;
    parametres::ParametresGeneraux parametres() const;
    void effacerAutresDefauts(const CompteTresorerie& compte);
    // A default account takes the mark from every other one, in the same
    // transaction. Whole-record writes: the screens change an account only by
    // the creation above or a patch.
    void addCompte(const CompteTresorerie& compte);
    void demanderEcriture(const OperationTresorerie& operation);
    DateTime maintenant() const;

    IsarDatabaseService& db_;
    comptabilite::ComptabiliteService& comptabilite_;
    TresorerieDependances dependances_;
};

// Why an operation's date lies outside what its form offers (from 1 January
// 2020 to a year after today, on the calendar of today), none when within.
// Held at its creation by a client machine and at every edit of its draft.
std::optional<std::string> operationDateHorsDuFormulaire(const DateTime& date, const DateTime& today);

}  // namespace tavrin::tresorerie
