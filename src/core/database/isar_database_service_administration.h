#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/audit/audit_entry.h"
#include "core/models/commentaire.h"
#include "features/comptabilite/models/compte.h"
#include "features/comptabilite/models/ecriture.h"
#include "features/comptabilite/models/exercice_comptable.h"
#include "features/comptabilite/models/journal.h"
#include "features/comptabilite/models/mouvement_compte.h"
#include "features/parametres/models/parametres_generaux.h"
#include "features/parametres/models/parametres_modules.h"
#include "features/tresorerie/models/compte_tresorerie.h"
#include "features/tresorerie/models/operation_tresorerie.h"
#include "features/users/models/permission_group.h"
#include "features/users/models/user.h"
#include "platform/date_time.h"
#include "platform/dispatcher.h"
#include "platform/subscription.h"

namespace tavrin {

class IsarDatabaseService;

// The user's own module labels: module code to {"title", "desc", "singular"}
// texts (only those the user filled).
using ModuleLabels = std::map<std::string, std::map<std::string, std::string>>;

// The optional filters of the audit journal query; an empty text filters nothing.
struct AuditLogFilters {
    std::optional<DateTime> dateDebut{};
    // The whole calendar day of dateFin (local time) is kept.
    std::optional<DateTime> dateFin{};
    std::optional<std::string> module{};
    std::optional<std::string> recordId{};
    // Case-insensitive, in the action label, user name, record id or module.
    std::optional<std::string> search{};
    std::optional<std::string> userId{};
};

// One page of the treasury operations list, filtered, sorted and cut by
// the database (on a client machine by the server's).
struct OperationsTresorerieRequete {
    enum class Tri { dateDesc, dateAsc, montantDesc, montantAsc };
    std::optional<std::string> compteId{};
    std::optional<tresorerie::TypeOperation> type{};
    std::optional<tresorerie::CategorieOperation> categorie{};
    std::optional<tresorerie::StatutOperation> statut{};
    std::optional<DateTime> debut{};  // included
    std::optional<DateTime> fin{};    // excluded
    // Letter case ignored, in the label, number, account name, third party
    // or reference; empty: no search.
    std::string recherche{};
    Tri tri = Tri::dateDesc;
    std::int64_t decalage = 0;
    std::int64_t limite = -1;  // negative: every row from decalage on
};

// What the list shows around a page: how many operations match and the
// totals of the validated ones among them, and for each local day of the
// page (in the order it first occurs there) the totals of every validated
// operation of that day that matches, on the page or not.
struct OperationsTresoreriePage {
    struct Jour {
        int annee = 0;
        int mois = 0;
        int jour = 0;
        double entrees = 0;
        double sorties = 0;
        bool operator==(const Jour&) const = default;
    };
    std::vector<tresorerie::OperationTresorerie> operations{};
    std::int64_t nombre = 0;
    double entrees = 0;
    double sorties = 0;
    std::vector<Jour> jours{};
};

// The local database service's operations on user accounts, permission
// groups, the chart of accounts, journals, entries, fiscal years and their
// number counters, treasury accounts and operations, the audit journal,
// comments and the settings rows; IsarDatabaseService inherits them.
class IsarAdministrationOperations {
public:
    // --- users and permission groups -----------------------------------------------
    // A username already held by another account is refused
    // (store::UniqueViolationError): neither the row nor its event is stored.
    // Change events never carry the password hash or the reset token.
    Subscription watchUsers(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<users::User> getUsers();
    std::int64_t countUsers();
    void addUser(const users::User& u);
    void updateUser(const users::User& u);
    void deleteUser(const std::string& id);

    Subscription watchPermissionGroups(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<users::PermissionGroup> getPermissionGroups();
    std::int64_t countPermissionGroups();
    void addPermissionGroup(const users::PermissionGroup& g);
    void updatePermissionGroup(const users::PermissionGroup& g);
    void deletePermissionGroup(const std::string& id);

    // --- accounting ---------------------------------------------------------------
    Subscription watchComptes(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<comptabilite::Compte> getComptes();
    std::int64_t countComptes();
    std::optional<comptabilite::Compte> getCompteById(const std::string& id);
    // Active accounts by numero (text order); a client machine keeps the server's order.
    std::vector<comptabilite::Compte> getComptesActifs();
    // The first account whose numero is exactly that text (indexed on the server).
    std::optional<comptabilite::Compte> getCompteByNumero(const std::string& numero);
    // Every account, active or not.
    std::int64_t getComptesCount();
    void addCompte(const comptabilite::Compte& c);
    void updateCompte(const comptabilite::Compte& c);
    void deleteCompte(const std::string& id);
    // Empties the chart in one transaction, without events (a chart model
    // replaces the whole chart). Refused on a client machine.
    void clearAllComptes();

    Subscription watchJournaux(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<comptabilite::Journal> getJournaux();
    std::int64_t countJournaux();
    // The first journal whose code is exactly that text (indexed on the server).
    std::optional<comptabilite::Journal> getJournalByCode(const std::string& code);
    void addJournal(const comptabilite::Journal& j);
    void updateJournal(const comptabilite::Journal& j);
    void deleteJournal(const std::string& id);

    Subscription watchEcritures(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    // Latest date first.
    std::vector<comptabilite::Ecriture> getEcritures();
    std::int64_t countEcritures();
    std::optional<comptabilite::Ecriture> getEcritureById(const std::string& id);
    // The entries dated from start to end, both included (indexed on the
    // server, latest first; a client machine keeps the server's order).
    std::vector<comptabilite::Ecriture> getEcrituresByDateRange(const DateTime& start, const DateTime& end);
    // The entries posted for that invoice.
    std::vector<comptabilite::Ecriture> getEcrituresByFacture(const std::string& factureId);
    void addEcriture(const comptabilite::Ecriture& e);
    void updateEcriture(const comptabilite::Ecriture& e);
    void deleteEcriture(const std::string& id);
    // The reports' reads: on a client machine they raise when the server's
    // documents cannot be read, instead of giving an empty period.
    // Every account, active or not.
    std::vector<comptabilite::Compte> getComptesPourRapport();
    // The lines of the validated and closed entries dated from start to end
    // (both included), summed per (compteId, compteNumero).
    std::vector<comptabilite::MouvementsCompte> getMouvementsParCompte(const DateTime& start, const DateTime& end);
    // The same entries' lines whose compteId is compteId or whose compteNumero
    // is compteNumero, by date, then entry number, then line order.
    std::vector<comptabilite::LigneCompteLue> getLignesPostees(const std::string& compteId,
                                                              const std::string& compteNumero,
                                                              const DateTime& start, const DateTime& end);
    // The same lines counted and summed per day (the partial first and last
    // days of the period apart), in time order: read from the kept summaries,
    // so a year costs a few rows per day. None on a client machine or while
    // the summaries are being rebuilt: the caller reads the lines instead.
    std::optional<std::vector<comptabilite::LignesPosteesDuJour>> getLignesPosteesParJour(
        const std::string& compteId, const std::string& compteNumero, const DateTime& start, const DateTime& end);

    Subscription watchExercices(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    // Latest dateDebut first.
    std::vector<comptabilite::ExerciceComptable> getExercices();
    std::int64_t countExercices();
    void addExercice(const comptabilite::ExerciceComptable& e);
    void updateExercice(const comptabilite::ExerciceComptable& e);
    void deleteExercice(const std::string& id);

    // Number counters: the last number given under a key ("VT_2026",
    // "DEV_2026"), 0 for a key never used and on a client machine.
    std::int64_t getSequenceCompta(const std::string& key);
    // Refused on a client machine: a counter lives on the server only.
    void setSequenceCompta(const std::string& key, std::int64_t value);
    // Draws the key's next number in one transaction, so that two callers
    // never share one; a client machine draws it from the server and raises
    // when it cannot. The treasury keys ("OPT_" and year for operations,
    // "CPT_" and prefix for accounts) start, when missing, past the highest
    // number already stored under them, so that a counter arriving on a
    // store that has numbered records never repeats one.
    std::int64_t nextSequenceCompta(const std::string& key);

    // Runs write in one write transaction on the server machine: the rows and
    // change events of the service's writes inside it are stored together or
    // not at all. On a client machine write runs as it is (each forwarded
    // write lands on its own).
    void runInWriteTransaction(const std::function<void()>& write);

    // --- treasury -----------------------------------------------------------------
    // A numero already held by another account or operation is refused:
    // neither the row nor its event is stored.
    Subscription watchComptesTresorerie(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<tresorerie::CompteTresorerie> getComptesTresorerie();
    std::int64_t countComptesTresorerie();
    std::optional<tresorerie::CompteTresorerie> getCompteTresorerieById(const std::string& id);
    // Its one caller asks for the cash desks.
    std::vector<tresorerie::CompteTresorerie> getComptesTresorerieByType(
        tresorerie::TypeCompte type = tresorerie::TypeCompte::caisse);
    std::int64_t countComptesTresorerieByType(tresorerie::TypeCompte type);
    void addCompteTresorerie(const tresorerie::CompteTresorerie& c);
    void updateCompteTresorerie(const tresorerie::CompteTresorerie& c);
    void deleteCompteTresorerie(const std::string& id);

    Subscription watchOperationsTresorerie(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    // Latest dateOperation first (a client machine keeps the server's order).
    std::vector<tresorerie::OperationTresorerie> getOperationsTresorerie();
    std::int64_t countOperationsTresorerie();
    std::optional<tresorerie::OperationTresorerie> getOperationTresorerieById(const std::string& id);
    // The operations drawn on the account (not those only paid into it).
    std::vector<tresorerie::OperationTresorerie> getOperationsTresorerieByCompte(const std::string& compteId);
    // Both bounds included, latest first.
    std::vector<tresorerie::OperationTresorerie> getOperationsTresorerieByDateRange(const DateTime& start,
                                                                                    const DateTime& end);
    // One page of the list with its totals and day totals; a client machine
    // asks the server for it and raises when it cannot.
    OperationsTresoreriePage getOperationsTresoreriePage(const OperationsTresorerieRequete& requete);
    // The operations dated in the calendar year (local time), to its last instant.
    std::int64_t countOperationsTresorerieByYear(int year);
    // The `limit` latest by dateOperation, by one indexed query (the dashboards).
    std::vector<tresorerie::OperationTresorerie> getDernieresOperationsTresorerie(std::int64_t limit);
    // The reconciliation's lists, latest first, through the indexes: the
    // validated operations not reconciled, and every reconciled one.
    std::vector<tresorerie::OperationTresorerie> getOperationsTresorerieNonRapprochees();
    std::vector<tresorerie::OperationTresorerie> getOperationsTresorerieRapprochees();
    // The operations (any status) that name the settlement.
    std::vector<tresorerie::OperationTresorerie> getOperationsTresorerieByReglementId(const std::string& reglementId);
    void addOperationTresorerie(const tresorerie::OperationTresorerie& o);
    void updateOperationTresorerie(const tresorerie::OperationTresorerie& o);
    void deleteOperationTresorerie(const std::string& id);

    // --- audit journal ------------------------------------------------------------
    Subscription watchAuditLogs(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    // Newest first, filtered, at most limit entries (all for a negative
    // limit); a client machine asks the server for them and raises when it
    // cannot.
    std::vector<AuditEntry> getAuditLogs(std::int64_t limit, const AuditLogFilters& filters = {});
    // originalCreatedAt: the creation time of an entry made at another site.
    // On a client machine the entry goes to the server's journal; a failure
    // there is a diagnostic, never an error of the audited action.
    void addAuditLog(const AuditEntry& entry, const std::optional<DateTime>& originalCreatedAt = std::nullopt);
    // Raises the client-mode state error on a client machine.
    void deleteAuditLog(const std::string& id);

    // --- comments -----------------------------------------------------------------
    Subscription watchCommentaires(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    // The live comments of one record, newest first; empty on a client machine.
    std::vector<Commentaire> getCommentaires(const std::string& targetId, const std::string& targetType);
    // Refused on a client machine.
    void addCommentaire(const Commentaire& c);
    // Marks the comment deleted (its row stays); nothing when absent or
    // already deleted. Refused on a client machine.
    void deleteCommentaire(const std::string& id);

    // --- settings rows ------------------------------------------------------------
    Subscription watchParametres(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::optional<parametres::ParametresGeneraux> getParametres();
    void saveParametres(const parametres::ParametresGeneraux& p);
    std::optional<parametres::ParametresModules> getParametresModules();
    void saveParametresModules(const parametres::ParametresModules& m);
    // Empty when absent, unreadable or of another shape, and on a client machine.
    ModuleLabels getModuleLabels();
    // Without change event. Refused on a client machine.
    void saveModuleLabels(const ModuleLabels& labels);

protected:
    IsarAdministrationOperations() = default;
    ~IsarAdministrationOperations() = default;

private:
    IsarDatabaseService& service();
};

}  // namespace tavrin
