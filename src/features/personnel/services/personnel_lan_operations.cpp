/*
 * Registers the staff operations that a client machine asks of the machine holding the database:
 * creating records, generating and advancing payslips, cancelling or ending leaves, and seeding
 * defaults. A handler receives the database, the caller and JSON arguments, passes them to the
 * service function that works on the local database, and answers with the resulting records or
 * outcome as JSON. Business refusals are rethrown as LanOperationRefused with their French text.
 * Beside the handlers stand declarations of which record an operation creates or acts on, or why
 * it acts on none, and of the fields the storing machine controls.
 */
#include "features/personnel/services/personnel_lan_operations.h"

#include "core/database/isar_database_service_native.h"
#include "core/services/lan_operation_declarations.h"
#include "core/services/lan_operations.h"
#include "core/services/mongo_sync_service.h"
#include "features/personnel/services/conge_service.h"
#include "features/personnel/services/paie_service.h"
#include "features/personnel/services/staff_creation.h"
#include "features/personnel/services/staff_deletion.h"

namespace tavrin::personnel {

namespace {

// The handler keeps a reference to kind, not a copy, so the object passed in must outlive the
// registered handler. The identifier is declared as a path inside the arguments: a champ of "x"
// gives "x.id".
template <class R>
void ajouterCreationPersonnel(LanOperationRegistry& registry, const StaffCreationKind<R>& kind, const char* feature) {
    registry.add(kind.operation, LanOperationRight::feature("personnel", feature),
                 [&kind](IsarDatabaseService& db, const LanOperationCaller&, const Json& args) {
                     return creerFicheDemandee(db, kind, args);
                 });
    // Its id is the one the creating press drew: never a stored record's.
    lanOperationCreates(registry, kind.operation,
                        {.collection = kind.collection, .idArgument = std::string(kind.champ) + ".id",
                         .exists = "Cette fiche existe déjà", .whenGiven = true});
}

// attendu is the status the payslip must have before the step, not the one it reaches; it is
// captured by value because the handler runs long after this call returns.
void ajouterEtapePaie(LanOperationRegistry& registry, const char* operation, StatutPaie attendu) {
    registry.add(operation, LanOperationRight::module("personnel"),
                 [attendu](IsarDatabaseService& db, const LanOperationCaller&, const Json& args) {
                     try {
                         const std::int64_t id = args.at("ficheId").get<std::int64_t>();
                         // The client sends only the identifier. The date comes from this side,
                         // and the status is checked on the payslip as stored, so an outdated
                         // screen cannot impose its own copy.
                         return Json{{"fiche", PaieService::avancerFicheIci(db, id, attendu, MongoSyncService::now()).toJson()}};
                     } catch (const PaieRefusee& e) {
                         // Carries the reason across unchanged, since the client shows it to the
                         // user.
                         throw LanOperationRefused(e.what());
                     }
                 });
    registry.actsOn(operation, {.collection = "fiches_paie", .idArgument = "ficheId",
                                .missing = "Cette fiche de paie a été supprimée entre-temps"});
}

// The most members one generation names: more than any site employs.
constexpr std::size_t kPaieMembresParGeneration = 5000;

// Reads and checks the whole request before touching the database, so a malformed one stores
// nothing.
Json genererFichesDemandees(IsarDatabaseService& db, const Json& args) {
    int mois = 0;
    int annee = 0;
    std::vector<std::int64_t> ids;
    // One catch covers a missing key, a wrong type and a bad element in the list: whichever fails,
    // the caller gets the same refusal.
    try {
        mois = args.at("mois").get<int>();
        annee = args.at("annee").get<int>();
        for (const auto& id : args.at("personnelIds")) ids.push_back(id.get<std::int64_t>());
    } catch (const std::exception&) {
        throw LanOperationRefused("Demande de génération des fiches de paie illisible");
    }
    // Both ends are included: months 1 and 12 pass, 0 and 13 are refused, as are years before 1900
    // or after 9999.
    if (mois < 1 || mois > 12 || annee < 1900 || annee > 9999) throw LanOperationRefused("Mois de paie invalide");
    // Exactly 5000 identifiers are accepted and 5001 refused. Repeated identifiers count each
    // time, as the list is taken as sent.
    if (ids.size() > kPaieMembresParGeneration)
        throw LanOperationRefused("Trop d'employés pour une seule génération de fiches de paie");
    try {
        const GenerationPaie fait = PaieService::genererFichesIci(db, ids, mois, annee);
        Json fiches = Json::array();
        for (const auto& f : fait.fiches) fiches.push_back(f.toJson());
        // The payslips go back as stored, with their drawn identifiers, so that the client can add
        // them to its list; creees is not sent beside them.
        return Json{{"fiches", std::move(fiches)}, {"ignorees", fait.ignorees}};
    } catch (const PaieRefusee& e) {
        throw LanOperationRefused(e.what());
    }
}

}  // namespace

// Gathers every registration of this area in one call. An operation's name must be the same in its
// handler and in its declaration, as the name is all that ties the two together.
void registerPersonnelLanOperations(LanOperationRegistry& registry) {
    // What the storing machine sets itself on a new staff record.
    lanRecordServerFields({.collection = "departments", .madeAt = {"dateCreation"},
                           .userFields = {"statut"}});
    lanRecordServerFields({.collection = "postes", .madeAt = {"dateCreation"},
                           .userFields = {"statut"}});
    // A leave's statut is listed under byOperation, unlike that of departments and postes:
    // cancelling and ending a leave have their own operations below.
    lanRecordServerFields({.collection = "conges", .madeAt = {"dateCreation"}, .byOperation = {"statut"},
                           .userFields = {"dateDebut", "dateFin"}, .derived = {"notificationDate"}});
    // No field is listed for staff members; the reason is given in place of the lists.
    lanRecordServerFields({.collection = "personnels",
                           .noneBecause = "la fiche d'un employé est toute de la saisie des ressources humaines"});
    // Each kind of record is created under a feature right of its own, so permission to create a
    // leave does not give permission to create a staff member.
    ajouterCreationPersonnel(registry, creationDepartement(), "creer_departement");
    ajouterCreationPersonnel(registry, creationPoste(), "creer_poste");
    ajouterCreationPersonnel(registry, creationPersonnel(), "creer_personnel");
    ajouterCreationPersonnel(registry, creationConge(), "creer_conge");
    ajouterSuppressionsPersonnel(registry);
    registry.add(kOpGenererFichesPaie, LanOperationRight::module("personnel"),
                 [](IsarDatabaseService& db, const LanOperationCaller&, const Json& args) {
                     return genererFichesDemandees(db, args);
                 });
    // The members are read as stored: one deleted or gone inactive since the
    // screen listed it is left out (the others are still paid), and each
    // payslip takes an id drawn here.
    lanOperationActsOnNoRecord(registry, kOpGenererFichesPaie,
                               "les employés nommés, lus tels que stockés : un employé absent ou inactif est laissé "
                               "de côté ; chaque fiche prend un identifiant tiré ici");
    // The two steps differ only in operation name and starting status: a draft is validated, a
    // validated payslip is paid. Swapping the statuses would make each operation refuse the
    // payslips it is meant for.
    ajouterEtapePaie(registry, kOpValiderFichePaie, StatutPaie::brouillon);
    ajouterEtapePaie(registry, kOpPayerFichePaie, StatutPaie::valide);
    // The client supplies the default departments, and the emptiness check happens here on the
    // stored collection; seeded returns what that call reports.
    registry.add(kSeedDepartmentsOperation, LanOperationRight::feature("personnel", "creer_departement"),
                 [](IsarDatabaseService& db, const LanOperationCaller&, const Json& args) {
        std::vector<Department> defaults;
        for (const auto& d : args.at("departments")) defaults.push_back(Department::fromJson(d));
        return Json{{"seeded", db.seedDepartmentsIfEmpty(defaults)}};
    });
    // Competences are seeded under the right to create staff members, not the one for departments.
    registry.add(kSeedCompetencesOperation, LanOperationRight::feature("personnel", "creer_personnel"),
                 [](IsarDatabaseService& db, const LanOperationCaller&, const Json& args) {
        std::vector<Competence> defaults;
        for (const auto& c : args.at("competences")) defaults.push_back(Competence::fromJson(c));
        return Json{{"seeded", db.seedCompetencesIfEmpty(defaults)}};
    });
    registry.add(kOpAnnulerConge, LanOperationRight::feature("personnel", "annuler_conge"),
                 [](IsarDatabaseService& db, const LanOperationCaller&, const Json& args) {
        try {
            const std::int64_t id = args.at("congeId").get<std::int64_t>();
            // The cancellation runs inside runBatchedSyncEvents, and its result is the leave sent
            // back, so the client receives the record as changed here.
            return Json{{"conge", db.runBatchedSyncEvents([&] { return CongeService::annulerCongeIci(db, id); }).toJson()}};
        } catch (const std::runtime_error& e) {
            // The rule's own text: the client machine shows it.
            throw LanOperationRefused(e.what());
        }
    });
    registry.add(kOpTerminerConge, LanOperationRight::module("personnel"),
                 [](IsarDatabaseService& db, const LanOperationCaller&, const Json& args) {
        try {
            const std::int64_t id = args.at("congeId").get<std::int64_t>();
            return Json{{"conge", db.runBatchedSyncEvents([&] {
                                      // The end is judged against this machine's current time; the
                                      // client sends no date.
                                      return CongeService::terminerCongeIci(db, id, DateTime::now());
                                  }).toJson()}};
        } catch (const std::runtime_error& e) {
            throw LanOperationRefused(e.what());
        }
    });
    // Defaults go only into an empty collection: never over a stored record.
    lanOperationActsOnNoRecord(registry, kSeedDepartmentsOperation,
                               "des valeurs par défaut, écrites seulement dans une collection vide");
    lanOperationActsOnNoRecord(registry, kSeedCompetencesOperation,
                               "des valeurs par défaut, écrites seulement dans une collection vide");
    // Both leave operations name their record by the same argument, so one declaration serves
    // them; a new operation on congeId can join this list.
    for (const char* op : {kOpAnnulerConge, kOpTerminerConge})
        registry.actsOn(op, {.collection = "conges", .idArgument = "congeId", .missing = "Congé introuvable"});
}

}  // namespace tavrin::personnel
