#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/comptabilite/models/compte.h"
#include "features/comptabilite/models/ecriture.h"
#include "features/comptabilite/models/exercice_comptable.h"
#include "features/comptabilite/models/journal.h"
#include "platform/date_time.h"

namespace tavrin {
class IsarDatabaseService;
}
namespace tavrin::facturation {
struct Facture;
struct Reglement;
}  // namespace tavrin::facturation
namespace tavrin::stocks {
struct MouvementStock;
struct LigneMouvement;
}
namespace tavrin::tresorerie {
struct OperationTresorerie;
struct CompteTresorerie;
enum class TypeCompte;
}
namespace tavrin::ventes {
struct SessionCaisse;
struct Vente;
}  // namespace tavrin::ventes

namespace tavrin {
struct RecordPatch;
}

namespace tavrin::comptabilite {

// The label that opens the treasury operation of a cash session's float.
inline constexpr std::string_view kLibelleOuvertureCaisse = "Ouverture caisse POS — ";
// The label that opens the treasury operation by which a closing moves the
// counted cash into the cash account.
inline constexpr std::string_view kLibelleClotureCaisse = "Clôture caisse POS — ";
// The label of both legs of a closing's deposit of the takings to another account.
inline constexpr std::string_view kLibelleVersementCaisse = "Versement caisse POS — ";

// The books: chart of accounts, journals, fiscal years, posting and
// numbering of entries, the accounts that serve a role, and the entries that
// the sales, cash desk, invoicing, treasury and stock modules ask for.
//
// Every record goes through the local database service: stored with its
// change event on the server machine, sent to the server from a client
// machine; a write the store or the server refuses reaches the caller. A
// refusal of this service is a std::runtime_error with its French message.
class ComptabiliteService {
public:
    static ComptabiliteService& instance();
    explicit ComptabiliteService(IsarDatabaseService& db);
    ComptabiliteService(const ComptabiliteService&) = delete;
    ComptabiliteService& operator=(const ComptabiliteService&) = delete;

    // The default chart (21 accounts), the six journals and the journals'
    // identifiers, as a fresh installation receives them.
    static std::vector<Compte> planComptableParDefaut(const DateTime& now);
    static std::vector<Journal> journauxParDefaut(const DateTime& now);

    // --- set-up, chart, journals, fiscal years ------------------------------------
    // Seeds what a fresh store lacks, all in one transaction on the server:
    // the default chart when no account exists, the six journals when none
    // exists, and the fiscal year of the current year when no year has its
    // identifier (a closed year stays closed). Nothing when accounts and
    // journals exist. A client machine decides from the server's lists.
    void initialize();

    std::vector<Compte> getComptes();
    // By numero ascending.
    std::vector<Compte> getComptesActifs();
    // The whole number must match ("411" does not find 411000).
    std::optional<Compte> getCompteByNumero(const std::string& numero);
    std::optional<Compte> getCompteById(const std::string& id);
    // Screens and imports write accounts by the patches below, never as whole
    // records (the seeding above and the data layer aside).
    // A new account, made under this thread's operation key (pressed again
    // after a lost answer, it is made once). Answers it as stored.
    Compte creerCompte(const Compte& compte);
    // The fields changed from base (the copy the form opened) to edite,
    // applied to the account as stored now: what another machine changed
    // meanwhile stays; a field changed on both sides is a RecordPatchConflict,
    // nothing written. Answers the account as stored, then empties the role cache.
    Compte modifierCompte(const Compte& base, const Compte& edite);
    // Creations and patches of accounts, all or none in one write under this
    // thread's operation key; the accounts as written, in order.
    std::vector<Compte> appliquerComptes(const std::vector<RecordPatch>& patches);
    // The patch from base to edite of one account.
    static RecordPatch patchCompte(const Compte& base, const Compte& edite);
    void clearCompteCache();

    std::vector<Journal> getJournaux();
    std::vector<Journal> getJournauxActifs();
    std::optional<Journal> getJournalByCode(const std::string& code);

    // Latest dateDebut first.
    std::vector<ExerciceComptable> getExercices();
    // The open year that starts latest.
    std::optional<ExerciceComptable> getExerciceEnCours();
    void addExercice(const ExerciceComptable& exercice);

    // The first active detail account of the role's prefixes (tried in
    // order), kept until the cache is emptied; "none" is kept too.
    std::optional<Compte> getCompteCaisse();
    std::optional<Compte> getCompteBanque();
    std::optional<Compte> getCompteTVACollectee();
    std::optional<Compte> getCompteTVADeductible();
    std::optional<Compte> getCompteVentesMarchandises();
    std::optional<Compte> getCompteAchatsMarchandises();
    std::optional<Compte> getCompteStockMarchandises();
    // The mobile-money account (552...) and the account money crosses
    // between two of the shop's own accounts (585...): the chart gets
    // 552000 "Mobile Money" or 585000 "Virements de fonds" at the first
    // entry that needs it when it has none (server machine).
    std::optional<Compte> getCompteMobileMoney();
    std::optional<Compte> getCompteVirementsDeFonds();
    // The change in stocks: what goods leaving stock cost (a sale, an exit,
    // a count below the stock) and goods a count finds above it.
    std::optional<Compte> getCompteVariationStocks();
    // The owner's account (108..., else 104...): money and goods the owner
    // brings into the shop or takes back out of it (a drawer's float, a
    // treasury account's opening balance, an opening stock) are neither
    // income nor charge. The chart gets 108000 "Compte de l'exploitant" at
    // the first entry that needs it when it has none (server machine).
    std::optional<Compte> getCompteExploitant();
    // The chart account that holds the money of a kind of treasury account:
    // the bank role (else 512000), the cash role (else 530000) or the
    // mobile-money account.
    std::optional<Compte> compteDuTresor(tresorerie::TypeCompte type);

    // --- entries ------------------------------------------------------------------
    // Stores the entry when its debits and credits differ by less than 0.01;
    // otherwise refuses it and stores nothing.
    void addEcriture(const Ecriture& ecriture);
    // A typed entry: its journal's next number drawn and the entry stored in
    // one write (by the server on a client machine, once for the action's
    // key); an entry of this id already stored is answered as stored, so a
    // press after a lost answer posts nothing twice.
    Ecriture enregistrerEcriture(Ecriture ecriture);
    // The next number of the journal in the current local year
    // ("VT-2026-00042"), drawn from the store's counter "VT_2026" in one step
    // (from the server on a client machine): two callers never share one.
    std::string generateNumeroEcriture(const std::string& journalCode);
    std::vector<Ecriture> getEcritures();
    // Both ends included.
    std::vector<Ecriture> getEcrituresByDateRange(const DateTime& start, const DateTime& end);

    // --- automatic entries --------------------------------------------------------
    // Each posts one validated entry, does nothing when the document calls for
    // none, or raises with its message. Callers post them through posterOuGarder.
    // A sale's entry also takes its goods out of stock at their cost (603700
    // against the stock account), so that the result is sales less their cost.
    void genererEcritureVente(const ventes::Vente& vente);
    // What the sale's goods cost: each line's quantity at the purchase price
    // the line kept, else the stored variant's or article's (services none).
    double coutDesMarchandisesVendues(const ventes::Vente& vente);
    // What one set menu's goods cost at their stored purchase prices (0 when
    // the set menu is gone).
    double coutDesComposants(const std::string& formuleId);
    void genererEcritureFermetureCaisse(const ventes::SessionCaisse& session);
    // A supplier invoice of a charges requisition posts the charge (628000)
    // against the supplier; one of goods, its purchase (607000).
    void genererEcritureFacture(const facturation::Facture& facture);
    bool estFactureDeCharges(const facturation::Facture& facture);
    // Validated invoices (paid or not, never cancelled) whose journal holds
    // no entry for them: their posting failed at the validation.
    std::vector<facturation::Facture> facturesSansEcriture();
    // Posts each of them, one savepoint each so that one still failing
    // leaves the others posted, and is kept and told (posterOuGarder); the
    // number posted. Nothing on a client machine: the server posts its own.
    int posterFacturesSansEcriture();
    // With the treasury account that moved the money, the entry posts on the
    // chart account of its kind (compteDuTresor; "CA" for cash, else "BQ")
    // whatever the payment mode says; without it, on the mode's kind.
    void genererEcritureReglement(const facturation::Reglement& reglement,
                                  const tresorerie::CompteTresorerie* compteTresorerie = nullptr);
    // A drawer's float (estFondDeCaisse) posts genererEcritureFondDeCaisse's entry.
    void genererEcritureOperation(const tresorerie::OperationTresorerie& operation);
    // The operation a cash session's opening stores for the cash brought
    // into the drawer (or taken out of it) beyond what the last closing left.
    static bool estFondDeCaisse(const tresorerie::OperationTresorerie& operation);
    // The correction of such a float (the other direction, naming it by its
    // number): its entry takes the float back from the owner's account.
    bool corrigeUnFondDeCaisse(const tresorerie::OperationTresorerie& operation);
    // The float's entry: the cash account against the owner's account
    // (raised: cash debited; lowered: the owner's account debited). Once per
    // operation ("ecr_fond_" + its id): a second call, or one for a float
    // already booked otherwise (an entry naming the operation), posts nothing.
    void genererEcritureFondDeCaisse(const tresorerie::OperationTresorerie& operation);
    // The opening balance of a treasury account: its chart account against
    // the owner's account (an overdraft the other way round). Once per
    // account ("ecr_ouv_" + its id); nothing for a zero balance.
    void genererEcritureOuvertureCompte(const tresorerie::CompteTresorerie& compte);
    void genererEcritureMouvementStock(const stocks::MouvementStock& mouvement);
    // The entry of goods that come in paid to nobody, at the lines' value,
    // once per movement, none at no value: an opening stock (motif "Stock
    // initial") is the owner's contribution, against the owner's account; a
    // count above the stock is a change in stocks, against 603700.
    void genererEcritureEntreeSansAchat(const stocks::MouvementStock& mouvement);

    // --- an earlier version's books brought to this version's rules ------------------
    // Each posts once under a fixed id and answers the amount it moved (0 for
    // nothing posted). Server machine's own (the start-up step).
    // The cost of goods a sale's entry lacks (an earlier version booked
    // none): 603700 against the stock account, "ecr_cmv_" + the sale's id, in
    // the sales journal and naming the sale, so that a cancellation reverses
    // it with the sale's entry. Nothing when an entry of the sale already
    // moves the stock account, or for a sale that is not validated. The
    // caller hands the sale's entries (read once for every sale).
    double genererCoutVenteManquant(const ventes::Vente& vente, const std::vector<const Ecriture*>& ecrituresDeLaVente);
    // Moves an entry's result lines (classes 6 and 7) to the owner's account,
    // "ecr_rcl_" + the entry's id: a float or an opening stock an earlier
    // version booked as income or charge.
    double genererReclassementVersExploitant(const Ecriture& ecriture, const std::string& libelle);
    // One valuation of the goods: what one unit of an article or variant is
    // worth in stock (a variant's own cost, else its article's purchase
    // price; none for a service or goods not stored), and a line's quantity
    // at that worth (at the line's own price when none is known).
    std::optional<double> coutAuStock(const std::string& articleId, const std::optional<std::string>& varianteId);
    double valeurAuStock(const stocks::LigneMouvement& ligne, double quantite, double prixLigne);
    // The stored cost of goods held changed (by ecart, their new worth less
    // their old): the stock account against the change in stocks (603700),
    // once for "ecr_val_" + id. The amount posted, signed.
    double genererEcartDeValorisation(const std::string& id, const DateTime& date, const std::string& libelle,
                                      double ecart);
    // Goods in stock the stock account never held (an opening stock an
    // earlier version did not book): the stock account against the owner's
    // account, once ("ecr_stock_mise_a_niveau").
    double genererStockNonComptabilise(double montant, const DateTime& date);

    // --- postings kept for later ----------------------------------------------------
    // Runs poster (which posts the entry of the record named by nature and
    // id) in a savepoint of its own. When it fails, the record is kept to be
    // posted again: a draft entry without lines "ecr_attente_<nature>_<id>"
    // tells the accountant what waits and why, and every active administrator
    // receives a notice naming the record (once, not at each retry). The
    // caller's own write stands either way, unless the posting cannot even
    // be kept: that raises, to the caller. Whether the entry was posted.
    // Natures: "vente", "operation", "mouvement", "entree", "fermeture",
    // "reglement", "ouverture", "facture", "destockage" (the sale a
    // destocking decision finalises or cancels), and those of
    // ajouterReposteur. A client machine only tries and logs.
    bool posterOuGarder(const std::string& nature, const std::string& id, const std::string& libelle,
                        const std::function<void()>& poster);
    static std::string idEnAttente(const std::string& nature, const std::string& id);
    // The poster of another module's kept records (a sale's invoice and its
    // settlements: "facturevente"), which posts one again from the record as
    // stored; registered by that module's service for as long as it lives
    // (the latest owner still registered answers; each removes only its own).
    void ajouterReposteur(const std::string& nature, const void* proprietaire,
                          std::function<void(const std::string& id)> reposteur);
    void retirerReposteur(const std::string& nature, const void* proprietaire);
    // The kept postings, oldest first.
    std::vector<Ecriture> ecrituresEnAttente();
    // Posts each kept record again from the record as stored now (one
    // savepoint each); a record gone or that calls for no entry any more
    // (a cancelled sale) is let go. The number of entries posted. The server
    // machine's own: nothing on a client machine.
    int posterEcrituresEnAttente();
    // The start of the server machine: the books set up (chart, journals,
    // year) and the kept postings posted again.
    void preparerAuDemarrage();

    // Reverses a posted entry: the same journal and accounts with debit and
    // credit swapped, labelled "Annulation " + the entry's label, linked to
    // the same source document, dated at date. One reversal per entry: a
    // second call returns the first. Joins the caller's transaction on the
    // server machine. Raises when the entry does not exist or is itself a
    // reversal.
    Ecriture genererEcritureAnnulation(const std::string& ecritureId, const DateTime& date,
                                       const std::string& motif);
    // The identifier of the reversal of an entry.
    static std::string idAnnulation(const std::string& ecritureId);

private:
    // The default chart's seeding, in one write.
    void ajouterComptes(const std::vector<Compte>& comptes);
    std::optional<Compte> compteParRole(const std::string& role, std::initializer_list<std::string_view> prefixes);
    // The role's account, else the account of that number.
    std::optional<Compte> roleOuNumero(std::optional<Compte> role, const std::string& numero);
    // The role's account, else the account of that number, else that
    // account made in the chart (class 5) where this machine holds the books.
    std::optional<Compte> roleOuCree(const std::string& role, const std::string& numero, const std::string& libelle,
                                     ClasseCompte classe = ClasseCompte::classe5_tresorerie);
    // compteDuTresor, or a refusal naming the missing account ("Compte Banque introuvable").
    Compte compteDuTresorOuEchec(tresorerie::TypeCompte type);
    // The account found, else the account of that number, else that account
    // made in the chart where this machine holds the books.
    std::optional<Compte> trouveOuCree(std::optional<Compte> trouve, const std::string& numero,
                                       const std::string& libelle, ClasseCompte classe);
    // The stock account, made (370000) when the chart lacks it.
    Compte compteStockOuCree();
    // The books set up when the store has none yet (a fresh install whose
    // accounting screen was never opened): every automatic entry calls it first.
    void assurerLivres();
    void garderEnAttente(const std::string& nature, const std::string& id, const std::string& libelle,
                         const std::string& raison);
    // Posts the kept record again from its stored copy (nothing when it is gone).
    void reposter(const std::string& nature, const std::string& id);
    // Account 411000, else 411 (the same for 401000 and 401).
    std::optional<Compte> compteTiers(const std::string& numero);
    Journal journalOuEchec(const std::string& code, const std::string& message);
    // Numbers, stamps and posts an automatic entry after the balance test.
    void posterEcritureAuto(Ecriture& ecriture);
    // Posts an entry the system makes by itself, made and validated by
    // "Système", in the journal named.
    void posterEcritureSysteme(std::string id, const Journal& journal, const DateTime& date, std::string libelle,
                               std::vector<LigneEcriture> lignes, std::optional<std::string> venteId = std::nullopt);

    IsarDatabaseService& db_;
    std::mutex cacheMutex_;
    std::map<std::string, std::optional<Compte>> roleCache_;
    // The last one added for the nature, none when no service added one.
    std::function<void(const std::string&)> reposteurDe(const std::string& nature);
    std::mutex reposteursMutex_;
    // By nature, the owners in the order they came: the latest still there answers.
    std::map<std::string, std::vector<std::pair<const void*, std::function<void(const std::string&)>>>> reposteurs_;
};

// A line on a chart account: its id, number and label copied in.
LigneEcriture ligneEcriture(const Compte& compte, const std::string& libelle, double debit, double credit);
// A line on an account named by fixed identifier, number and label.
LigneEcriture ligneEcriture(const std::string& compteId, const std::string& numero, const std::string& compteLibelle,
                            const std::string& libelle, double debit, double credit);

}  // namespace tavrin::comptabilite
