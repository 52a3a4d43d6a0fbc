#pragma once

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
    // Goods that come in without a purchase (an opening stock, a count
    // above the stock) are taken in against the change in stocks.
    std::optional<Compte> getCompteVariationStocks();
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
    // none, or raises with its message. Callers drop the failure.
    void genererEcritureVente(const ventes::Vente& vente);
    void genererEcritureFermetureCaisse(const ventes::SessionCaisse& session);
    void genererEcritureFacture(const facturation::Facture& facture);
    // Validated invoices (paid or not, never cancelled) whose journal holds
    // no entry for them: their posting failed at the validation.
    std::vector<facturation::Facture> facturesSansEcriture();
    // Posts each of them, one savepoint each so that one still failing
    // leaves the others posted; the number posted. Nothing on a client
    // machine: the server posts its own.
    int posterFacturesSansEcriture();
    // With the treasury account that moved the money, the entry posts on the
    // chart account of its kind (compteDuTresor; "CA" for cash, else "BQ")
    // whatever the payment mode says; without it, on the mode's kind.
    void genererEcritureReglement(const facturation::Reglement& reglement,
                                  const tresorerie::CompteTresorerie* compteTresorerie = nullptr);
    void genererEcritureOperation(const tresorerie::OperationTresorerie& operation);
    void genererEcritureMouvementStock(const stocks::MouvementStock& mouvement);
    // The entry of goods that come in paid to nobody (an opening stock, a
    // count above the stock): the stock account against the change in
    // stocks, at the lines' value; once per movement, none at no value.
    void genererEcritureEntreeSansAchat(const stocks::MouvementStock& mouvement);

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
    // Account 411000, else 411 (the same for 401000 and 401).
    std::optional<Compte> compteTiers(const std::string& numero);
    Journal journalOuEchec(const std::string& code, const std::string& message);
    // Numbers, stamps and posts an automatic entry after the balance test.
    void posterEcritureAuto(Ecriture& ecriture);

    IsarDatabaseService& db_;
    std::mutex cacheMutex_;
    std::map<std::string, std::optional<Compte>> roleCache_;
};

// A line on a chart account: its id, number and label copied in.
LigneEcriture ligneEcriture(const Compte& compte, const std::string& libelle, double debit, double credit);
// A line on an account named by fixed identifier, number and label.
LigneEcriture ligneEcriture(const std::string& compteId, const std::string& numero, const std::string& compteLibelle,
                            const std::string& libelle, double debit, double credit);

}  // namespace tavrin::comptabilite
