/*
 * Carries out the staff module's reads, writes, identifier draws and first-run seeding. A typical
 * operation first asks whether a local database is open: without one it hands the call to the
 * repository, with one it goes through the family templates. The Kind structs tell those templates
 * which record, row, collection, sort order and way of removal apply. Staff members, departments
 * and positions are written by staffUpsert, which settles their creation and modification times;
 * the other kinds use family::add and family::update directly. Where a write depends on what is
 * already stored, as in seeding, payslip adds and moves, and block reservations, the look-up and
 * the write share one transaction.
 */
#include "core/database/isar_database_service_personnel.h"

#include <algorithm>

#include "core/database/isar_database_service_family.h"
#include "core/database/isar_database_service_pointage_lot.h"
#include "core/database/isar_models/personnel/competence_isar.h"
#include "core/database/isar_models/personnel/conge_isar.h"
#include "core/database/isar_models/personnel/department_isar.h"
#include "core/database/isar_models/personnel/fiche_paie_isar.h"
#include "core/database/isar_models/personnel/personnel_competence_isar.h"
#include "core/database/isar_models/personnel/personnel_isar.h"
#include "core/database/isar_models/personnel/poste_isar.h"
#include "core/database/isar_models/facturation/sequence_facturation_isar.h"
#include "core/database/isar_models/pointage/pointage_isar.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "platform/preferences.h"

namespace tavrin {

namespace {

using personnel::Competence;
using personnel::Conge;
using personnel::Department;
using personnel::FichePaie;
using personnel::Personnel;
using personnel::PersonnelCompetence;
using personnel::Poste;
using pointage::Pointage;

// Kinds whose rows carry the sync flags: soft delete, marked for the cloud.
template <class R, class W, const char* Name>
struct StaffFlaggedKind {
    using Record = R;
    using Row = W;
    static constexpr std::string_view collection = Name;
    static constexpr family::WritePath writePath = family::WritePath::eventInTransaction;
    static constexpr family::Removal removal = family::Removal::soft;
    static constexpr bool flagged = true;
    // No sort of its own; a kind that needs one declares another order(), as CongeKind and
    // PointageKind do.
    static std::vector<store::Sort> order() { return {}; }
    static std::int64_t idOf(const Record& r) { return r.id; }
};

// Kinds whose rows carry no sync flags: a deletion removes the row itself instead of marking it.
// Apart from removal and flagged, the settings equal those of StaffFlaggedKind.
template <class R, class W, const char* Name>
struct StaffPlainKind {
    using Record = R;
    using Row = W;
    static constexpr std::string_view collection = Name;
    static constexpr family::WritePath writePath = family::WritePath::eventInTransaction;
    static constexpr family::Removal removal = family::Removal::hard;
    static constexpr bool flagged = false;
    static std::vector<store::Sort> order() { return {}; }
    static std::int64_t idOf(const Record& r) { return r.id; }
};

// The names are arrays with static storage because the Kind templates take them as a const char*
// argument, and a string literal cannot be passed there directly.
constexpr char kStaffPersonnels[] = "personnels";
constexpr char kStaffDepartments[] = "departments";
constexpr char kStaffPostes[] = "postes";
constexpr char kStaffCompetences[] = "competences";
constexpr char kStaffFichesPaie[] = "fiches_paie";

using PersonnelKind = StaffFlaggedKind<Personnel, PersonnelIsar, kStaffPersonnels>;
using DepartmentKind = StaffFlaggedKind<Department, DepartmentIsar, kStaffDepartments>;
using PosteKind = StaffFlaggedKind<Poste, PosteIsar, kStaffPostes>;
using CompetenceKind = StaffPlainKind<Competence, CompetenceIsar, kStaffCompetences>;
using FichePaieKind = StaffPlainKind<FichePaie, FichePaieIsar, kStaffFichesPaie>;

constexpr char kStaffConges[] = "conges";
constexpr char kStaffPointages[] = "pointages";

// order() hides the base's version; nothing is virtual, so the sort applies only where a template
// is instantiated with CongeKind itself and not with its StaffPlainKind base.
struct CongeKind : StaffPlainKind<Conge, CongeIsar, kStaffConges> {
    static std::vector<store::Sort> order() { return {CongeIsar::sortByDateDebutDesc()}; }
};

// Latest date first, by the same hiding of order() as in CongeKind; getPointagesBetween relies on
// it for its order when the database is local.
struct PointageKind : StaffPlainKind<Pointage, PointageIsar, kStaffPointages> {
    static std::vector<store::Sort> order() { return {PointageIsar::sortByDateDesc()}; }
};

// A held skill has no identifier of its own: the pair names it.
struct PersonnelCompetenceKind {
    using Record = PersonnelCompetence;
    using Row = PersonnelCompetenceIsar;
    static constexpr std::string_view collection = "personnel_competences";
    static constexpr family::WritePath writePath = family::WritePath::eventInTransaction;
    static constexpr family::Removal removal = family::Removal::hard;
    static constexpr bool flagged = false;
    static std::vector<store::Sort> order() { return {}; }
    // A text key, where the other kinds return an integer; family::remove for this kind is
    // therefore called with a string.
    static std::string idOf(const Record& r) { return r.businessKey(); }
};

// Add and update of the flagged kinds. The row's creation time is its own:
// an update keeps the stored one, an add takes the application clock (a
// department's or position's dateCreation gives way to it), and the change
// event carries the record as stored. A cloud pull keeps what was pulled
// (the record's dates, the pull's modification stamp) and the creation time
// already stored for a staff member, whose record has none.
template <class K>
void staffUpsert(IsarDatabaseService& s, const typename K::Record& r, bool isUpdate) {
    store::Store& db = s.isar();
    const bool pull = s.isCloudPull();
    db.writeTxn([&] {
        // Looked up by business identifier inside the write transaction, so the creation time
        // taken from it below cannot be outdated by another write.
        auto found = family::storedRow<K>(db, K::idOf(r));
        auto row = K::Row::fromDomain(r);
        // The new row takes over the key of the stored one, so that the write replaces it; without
        // this the same business identifier would end up on two rows.
        if (found) row.id = found->id;
        // True for record types that have a dateCreation member, false for the others. The test is
        // made at compile time, which lets one template serve both shapes.
        constexpr bool datedRecord = requires { r.dateCreation; };
        if (pull) {
            const auto stamp = s.currentPulledModifiedAt();
            // Without a pulled stamp, updatedAt stays as fromDomain left it.
            if (stamp) row.updatedAt = DateTime::fromMicrosecondsSinceEpoch(*stamp, true);
            bool recordDated = false;
            // Needs if constexpr: for a record type without the member, the access would not
            // compile.
            if constexpr (datedRecord) recordDated = r.dateCreation.has_value();
            // A pulled record with its own date keeps it. Otherwise the stored creation time wins,
            // and a first arrival takes the pulled stamp: a staff member pulled with stamp T and
            // not yet stored gets createdAt = T, and a later pull with stamp U changes only
            // updatedAt to U.
            if (!recordDated) {
                if (found)
                    row.createdAt = found->createdAt;
                else if (stamp)
                    row.createdAt = row.updatedAt;
            }
        } else {
            // Read once, so that a new row's creation and modification times are identical.
            const DateTime now = MongoSyncService::now();
            // Both conditions count: an update of a missing row is dated now like an add, and an
            // add over an identifier already stored restarts the creation time.
            row.createdAt = found && isUpdate ? found->createdAt : now;
            row.updatedAt = now;
            row.syncPending = true;
            // Writing a record again also lifts an earlier deletion mark, so a row that was
            // waiting to be deleted becomes a live one again.
            row.deletePending = false;
        }
        // A copy, since r is const: the payload of the event must show the creation time settled
        // above and not the one the caller passed.
        auto stored = r;
        if constexpr (datedRecord) stored.dateCreation = row.createdAt;
        // The event kind follows what happened to the store: an update that found no row is
        // announced as an insert. The row is put by the callback, so the write and its event are
        // handled together by family::write.
        family::write<K>(
            s, family::idText(K::idOf(r)), found && isUpdate ? SyncEvent::kUpdate : SyncEvent::kInsert,
            [&] { family::putRow<K>(s, row, family::RowMark::asConverted); }, family::payloadOf<K>(stored));
    });
}

// Highest business identifier of one kind within [lower, upper), found by sorting downwards and
// taking the first row. The result is 0 when the range holds none, even if lower is larger, so a
// caller must not take it for an identifier inside the range.
template <class K>
std::int64_t staffHighestOf(store::Store& db, std::int64_t lower, std::int64_t upper) {
    // Marked rows count: their identifiers still name them until the cloud
    // has the deletion, and staff records may still point at them.
    const auto row = db.collection<typename K::Row>()
                         .query()
                         .where(store::Filter::between("businessId", lower, upper - 1))
                         .sortBy("businessId", true)
                         .findFirst();
    return row ? static_cast<std::int64_t>(row->businessId) : 0;
}

}  // namespace

// Picks the row type from the collection name at run time. The names accepted here are the same
// six as in integerIdCollections(), and a collection added to one must be added to the other. An
// empty optional means an unknown collection, whereas 0 means a known one with nothing in the
// range.
std::optional<std::int64_t> staffHighestStoredId(store::Store& db, std::string_view collection, std::int64_t lower,
                                                 std::int64_t upper) {
    if (collection == PersonnelKind::collection) return staffHighestOf<PersonnelKind>(db, lower, upper);
    if (collection == CongeKind::collection) return staffHighestOf<CongeKind>(db, lower, upper);
    if (collection == DepartmentKind::collection) return staffHighestOf<DepartmentKind>(db, lower, upper);
    if (collection == PosteKind::collection) return staffHighestOf<PosteKind>(db, lower, upper);
    if (collection == FichePaieKind::collection) return staffHighestOf<FichePaieKind>(db, lower, upper);
    if (collection == PointageKind::collection) return staffHighestOf<PointageKind>(db, lower, upper);
    return std::nullopt;
}

// Site 3 starts at 3,000,000,000,000, and its range ends just before siteIdRangeStart(4). The
// argument is not checked here; siteNumber() is what keeps it between 0 and kMaxSiteNumber.
std::int64_t siteIdRangeStart(std::int64_t site) { return site * IsarPersonnelOperations::kSiteIdSpan; }

const std::vector<std::string>& IsarPersonnelOperations::integerIdCollections() {
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. Skills and held skills are left out: nextIntegerId refuses both.
    static const std::vector<std::string> names{kStaffPersonnels, kStaffConges,     kStaffDepartments,
                                                kStaffPostes,     kStaffFichesPaie, kStaffPointages};
    return names;
}

// Reads the number from the machine's own preferences on every call, so a number handed out later
// is seen without a restart.
std::int64_t IsarPersonnelOperations::siteNumber() {
    const std::int64_t site = service().machinePreferences().getInt(kSiteNumberPreference).value_or(0);
    // A value outside 1 to kMaxSiteNumber counts as no number: both -1 and 9007 give 0. A larger
    // site would push identifiers past what a double holds exactly.
    return site > 0 && site <= kMaxSiteNumber ? site : 0;
}

std::int64_t IsarPersonnelOperations::nextIntegerId(const std::string& collection) {
    const auto& known = integerIdCollections();
    // Checked before the draw, so that a mistyped name fails at once and does not start a counter
    // of its own.
    if (std::find(known.begin(), known.end(), collection) == known.end())
        throw std::invalid_argument("Collection sans identifiant entier : " + collection);
    // The counter key for "conges" is "ID_conges". reserveIntegerIds looks up the same counter row
    // by this key, so both must build it the same way.
    return service().nextSequenceFacturation("ID_" + collection);
}

std::vector<std::int64_t> IsarPersonnelOperations::reserveIntegerIds(const std::string& collection, std::size_t n) {
    std::vector<std::int64_t> ids;
    // Leaves before the collection name is checked and before any draw, so an empty request never
    // moves a counter.
    if (n == 0) return ids;
    ids.reserve(n);
    auto& s = service();
    if (!s.hasDatabase()) {
        // One call per identifier: other machines may draw in between, so the numbers returned on
        // this path need not be consecutive.
        for (std::size_t i = 0; i < n; ++i) ids.push_back(nextIntegerId(collection));
        return ids;
    }
    store::Store& db = s.isar();
    // The outer transaction covers both the draw and the move of the counter. If they were apart,
    // another draw could land inside the block being reserved.
    const std::int64_t first = db.writeTxn([&] {
        // The single draw raises the counter above any stored identifier;
        // the block's end is then written in the same transaction.
        const std::int64_t drawn = nextIntegerId(collection);
        const std::string key = "ID_" + collection;
        auto counters = db.collection<SequenceFacturationIsar>();
        auto row = counters.query().where(SequenceFacturationIsar::businessIdEqualTo(key)).findFirst();
        // Copying the row that was found keeps its key, so the put below replaces the counter; a
        // new one is built only if the look-up finds nothing.
        auto moved = row ? *row : SequenceFacturationIsar::fromValues(key, 0);
        // The drawn number is already the first of the block, hence the - 1. With a draw of 101
        // and n = 5 the counter is left at 105 and the caller gets 101 to 105; with n = 1 it stays
        // at the drawn value.
        moved.valeur = drawn + static_cast<std::int64_t>(n) - 1;
        counters.put(moved);
        return drawn;
    });
    // Filled in only after the transaction has returned, so a failure inside it hands out no
    // numbers.
    for (std::size_t i = 0; i < n; ++i) ids.push_back(first + static_cast<std::int64_t>(i));
    return ids;
}

bool IsarPersonnelOperations::seedDepartmentsIfEmpty(const std::vector<Department>& defaults) {
    auto& s = service();
    if (!s.hasDatabase()) {
        Json list = Json::array();
        for (const auto& d : defaults) list.push_back(d.toJson());
        // The whole list travels in one operation, so the test for emptiness is made where the
        // records are stored and not on this machine.
        const Json r = s.repository().runOperation(kSeedDepartmentsOperation,
                                                   lanOperationKey(kSeedDepartmentsOperation),
                                                   Json{{"departments", list}});
        // A reply that is not an object, or that lacks "seeded", counts as not written.
        return r.is_object() && r.value("seeded", false);
    }
    return s.isar().writeTxn([&] {
        // Counted inside the write transaction: of two callers seeding at once, the second finds
        // the first one's rows and returns false. Counting beforehand would let both write.
        if (family::count<DepartmentKind>(s) > 0) return false;
        // staffUpsert opens its own writeTxn within this one. The departments go in as adds, dated
        // by the application clock. An empty defaults list writes nothing and still returns true.
        for (const auto& d : defaults) staffUpsert<DepartmentKind>(s, d, false);
        return true;
    });
}

bool IsarPersonnelOperations::seedCompetencesIfEmpty(const std::vector<Competence>& defaults) {
    auto& s = service();
    if (!s.hasDatabase()) {
        Json list = Json::array();
        for (const auto& c : defaults) list.push_back(c.toJson());
        const Json r = s.repository().runOperation(kSeedCompetencesOperation,
                                                   lanOperationKey(kSeedCompetencesOperation),
                                                   Json{{"competences", list}});
        return r.is_object() && r.value("seeded", false);
    }
    return s.isar().writeTxn([&] {
        if (family::count<CompetenceKind>(s) > 0) return false;
        // Skills have no creation time or sync flags to settle, so family::add is enough where
        // departments need staffUpsert.
        for (const auto& c : defaults) family::add<CompetenceKind>(s, c);
        return true;
    });
}

// The downcast holds because IsarDatabaseService inherits this class, and the protected
// constructor and destructor keep anyone from creating this part alone. It is not checked at run
// time, so no other class may derive from it and call these methods.
IsarDatabaseService& IsarPersonnelOperations::service() { return static_cast<IsarDatabaseService&>(*this); }

// --- staff members ------------------------------------------------------------------

Subscription IsarPersonnelOperations::watchPersonnels(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    // The watches have no hasDatabase() branch: on both kinds of machine the callback is
    // registered through family::watch.
    return family::watch<PersonnelKind>(service(), std::move(fn), std::move(d));
}

std::vector<Personnel> IsarPersonnelOperations::getPersonnels() {
    auto& s = service();
    // No local database means a client machine, where the repository answers. This test must come
    // before any use of the store, and the methods below repeat it for that reason.
    if (!s.hasDatabase()) return s.repository().getPersonnels();
    return family::list<PersonnelKind>(s);
}

std::int64_t IsarPersonnelOperations::countPersonnels() {
    auto& s = service();
    // A client machine fetches the whole list just to count it, so this costs far more there than
    // on the machine holding the database. The other counts work the same way.
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getPersonnels().size());
    return family::count<PersonnelKind>(s);
}

void IsarPersonnelOperations::addPersonnel(const Personnel& p) {
    auto& s = service();
    // Adding and updating a staff member both end in savePersonnel on a client machine; the
    // difference between them exists only in the local branch. Departments and positions keep two
    // separate repository calls.
    if (!s.hasDatabase()) return s.repository().savePersonnel(p);
    staffUpsert<PersonnelKind>(s, p, false);
}

void IsarPersonnelOperations::updatePersonnel(const Personnel& p) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().savePersonnel(p);
    // true lets staffUpsert keep the stored creation time.
    staffUpsert<PersonnelKind>(s, p, true);
}

void IsarPersonnelOperations::deletePersonnel(std::int64_t id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deletePersonnel(id);
    // PersonnelKind asks for a soft removal, so the row stays in the collection and still counts
    // in staffHighestStoredId.
    family::remove<PersonnelKind>(s, id);
}

// --- skills ---------------------------------------------------------------------------

Subscription IsarPersonnelOperations::watchCompetences(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<CompetenceKind>(service(), std::move(fn), std::move(d));
}

std::vector<Competence> IsarPersonnelOperations::getCompetences() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getCompetences();
    return family::list<CompetenceKind>(s);
}

std::int64_t IsarPersonnelOperations::countCompetences() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getCompetences().size());
    return family::count<CompetenceKind>(s);
}

void IsarPersonnelOperations::addCompetence(const Competence& c) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addCompetence(c);
    family::add<CompetenceKind>(s, c);
}

void IsarPersonnelOperations::updateCompetence(const Competence& c) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateCompetence(c);
    family::update<CompetenceKind>(s, c);
}

void IsarPersonnelOperations::deleteCompetence(std::int64_t id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteCompetence(id);
    // Nothing is concluded from this call: the held skills below are cleared even when the skill
    // itself was not stored.
    family::remove<CompetenceKind>(s, id);
    // A pulled deletion touches nothing else: the held skills come with their own documents.
    if (s.isCloudPull()) return;
    store::Store& db = s.isar();
    db.writeTxn([&] {
        // The keys are gathered before the first removal, so the query is finished when rows start
        // to disappear.
        const auto keys = db.collection<PersonnelCompetenceIsar>()
                              .query()
                              .where(PersonnelCompetenceIsar::competenceIdEqualTo(id))
                              .findKeys();
        // These are row keys from the store and not the text identifiers of held skills, hence
        // removeRow where deletePersonnelCompetence uses remove.
        for (auto key : keys) family::removeRow<PersonnelCompetenceKind>(s, key);
    });
}

// --- skills held ----------------------------------------------------------------------

Subscription IsarPersonnelOperations::watchPersonnelCompetences(std::function<void()> fn,
                                                                std::shared_ptr<Dispatcher> d) {
    return family::watch<PersonnelCompetenceKind>(service(), std::move(fn), std::move(d));
}

std::vector<PersonnelCompetence> IsarPersonnelOperations::getPersonnelCompetences() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getPersonnelCompetences();
    return family::list<PersonnelCompetenceKind>(s);
}

void IsarPersonnelOperations::assignCompetence(const PersonnelCompetence& pc) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().assignCompetence(pc);
    family::add<PersonnelCompetenceKind>(s, pc);
}

// id is the pair key: "12_3" names skill 3 as held by staff member 12.
void IsarPersonnelOperations::deletePersonnelCompetence(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deletePersonnelCompetence(id);
    family::remove<PersonnelCompetenceKind>(s, id);
}

// --- leave ----------------------------------------------------------------------------

Subscription IsarPersonnelOperations::watchConges(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<CongeKind>(service(), std::move(fn), std::move(d));
}

std::vector<Conge> IsarPersonnelOperations::getConges() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getConges();
    // The sort comes from CongeKind::order(). On a client machine the list is passed on in the
    // order the repository gives it.
    return family::list<CongeKind>(s);
}

std::int64_t IsarPersonnelOperations::countConges() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getConges().size());
    return family::count<CongeKind>(s);
}

void IsarPersonnelOperations::addConge(const Conge& c) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addConge(c);
    family::add<CongeKind>(s, c);
}

void IsarPersonnelOperations::updateConge(const Conge& c) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateConge(c);
    family::update<CongeKind>(s, c);
}

void IsarPersonnelOperations::deleteConge(std::int64_t id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteConge(id);
    family::remove<CongeKind>(s, id);
}

// --- departments ----------------------------------------------------------------------

Subscription IsarPersonnelOperations::watchDepartments(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<DepartmentKind>(service(), std::move(fn), std::move(d));
}

std::vector<Department> IsarPersonnelOperations::getDepartments() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getDepartments();
    return family::list<DepartmentKind>(s);
}

std::int64_t IsarPersonnelOperations::countDepartments() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getDepartments().size());
    return family::count<DepartmentKind>(s);
}

void IsarPersonnelOperations::addDepartment(const Department& d) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addDepartment(d);
    // The department's own dateCreation is replaced by the clock here, so a caller that needs the
    // stored date must read it back.
    staffUpsert<DepartmentKind>(s, d, false);
}

void IsarPersonnelOperations::updateDepartment(const Department& d) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateDepartment(d);
    staffUpsert<DepartmentKind>(s, d, true);
}

void IsarPersonnelOperations::deleteDepartment(std::int64_t id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteDepartment(id);
    // Only the department is marked; this method does not touch staff members that refer to it.
    // That is one reason its identifier must not be given out again.
    family::remove<DepartmentKind>(s, id);
}

// --- positions ------------------------------------------------------------------------

Subscription IsarPersonnelOperations::watchPostes(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<PosteKind>(service(), std::move(fn), std::move(d));
}

std::vector<Poste> IsarPersonnelOperations::getPostes() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getPostes();
    return family::list<PosteKind>(s);
}

std::int64_t IsarPersonnelOperations::countPostes() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getPostes().size());
    return family::count<PosteKind>(s);
}

void IsarPersonnelOperations::addPoste(const Poste& p) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addPoste(p);
    staffUpsert<PosteKind>(s, p, false);
}

void IsarPersonnelOperations::updatePoste(const Poste& p) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updatePoste(p);
    // As with departments, true keeps the stored creation time, whatever dateCreation the caller's
    // copy holds.
    staffUpsert<PosteKind>(s, p, true);
}

void IsarPersonnelOperations::deletePoste(std::int64_t id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deletePoste(id);
    family::remove<PosteKind>(s, id);
}

// --- payslips -------------------------------------------------------------------------

Subscription IsarPersonnelOperations::watchFichesPaie(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<FichePaieKind>(service(), std::move(fn), std::move(d));
}

std::vector<FichePaie> IsarPersonnelOperations::getFichesPaie() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getFichesPaie();
    return family::list<FichePaieKind>(s);
}

std::int64_t IsarPersonnelOperations::countFichesPaie() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getFichesPaie().size());
    return family::count<FichePaieKind>(s);
}

// Works on values alone and writes nothing; avancerFichePaie does the storing. A draft with
// attendu = brouillon comes back as valide with dateValidation = quand. Asking again with
// brouillon then gives none, because the stored status has become valide, so a repeated click
// cannot advance a payslip twice.
std::optional<FichePaie> fichePaieAvancee(const FichePaie& stored, personnel::StatutPaie attendu, const DateTime& quand) {
    using personnel::StatutPaie;
    if (stored.statut != attendu) return std::nullopt;
    switch (attendu) {
        case StatutPaie::brouillon: return stored.copyWith({.statut = StatutPaie::valide, .dateValidation = quand});
        case StatutPaie::valide: return stored.copyWith({.statut = StatutPaie::paye, .datePaiement = quand});
        // The last status has no successor, so it falls through to the empty result. There is no
        // default label, which lets the compiler warn when a status is added to the enum but not
        // handled here.
        case StatutPaie::paye: break;
    }
    return std::nullopt;
}

void IsarPersonnelOperations::addFichePaie(const FichePaie& f) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addFichePaie(f);
    // Taken before the duplicate check, so that a pulled payslip is never refused.
    if (s.isCloudPull()) return family::add<FichePaieKind>(s, f);
    store::Store& db = s.isar();
    db.writeTxn([&] {
        // A payslip with the same identifier is left out of the search, as it is the same payslip
        // and not a second one. If payslip 7 covers staff member 3 for May 2024, adding 8 for that
        // month is refused, while adding 7 again passes. One key is enough to decide, hence the
        // limit.
        const auto same = db.collection<FichePaieIsar>()
                              .query()
                              .where(store::Filter::equalTo("personnelId", f.personnelId) &&
                                     store::Filter::equalTo("mois", f.mois) && store::Filter::equalTo("annee", f.annee) &&
                                     store::Filter::notEqualTo("businessId", f.id))
                              .limit(1)
                              .findKeys();
        // Thrown before the add, so a refused payslip is not written.
        if (!same.empty()) throw FichePaieExistanteError();
        family::add<FichePaieKind>(s, f);
    });
}

std::optional<FichePaie> IsarPersonnelOperations::avancerFichePaie(std::int64_t id, personnel::StatutPaie attendu,
                                                                   const DateTime& quand) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().avancerFichePaie(id, attendu, quand);
    // The return type is spelled out because the body returns both std::nullopt and an optional,
    // from which no common type can be deduced.
    return s.isar().writeTxn([&]() -> std::optional<FichePaie> {
        const auto stored = family::byId<FichePaieKind>(s, id);
        if (!stored) return std::nullopt;
        auto next = fichePaieAvancee(*stored, attendu, quand);
        // Written only if the status matched; the caller receives the very record that was passed
        // to the update.
        if (next) family::update<FichePaieKind>(s, *next);
        return next;
    });
}

void IsarPersonnelOperations::updateFichePaie(const FichePaie& f) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateFichePaie(f);
    // Passes on the caller's copy without comparing its status with the stored one. Moves from one
    // status to the next go through avancerFichePaie, which rereads the payslip first.
    family::update<FichePaieKind>(s, f);
}

void IsarPersonnelOperations::deleteFichePaie(std::int64_t id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteFichePaie(id);
    family::remove<FichePaieKind>(s, id);
}

// --- time-clock records ---------------------------------------------------------------

Subscription IsarPersonnelOperations::watchPointages(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<PointageKind>(service(), std::move(fn), std::move(d));
}

std::vector<Pointage> IsarPersonnelOperations::getPointages() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getPointages();
    return family::list<PointageKind>(s);
}

std::vector<Pointage> IsarPersonnelOperations::getPointagesBetween(const DateTime& debut, const DateTime& fin) {
    auto& s = service();
    if (!s.hasDatabase()) {
        auto all = s.repository().getPointages();
        // Drops what lies strictly outside, so records dated exactly debut or fin stay, as in the
        // database query below.
        std::erase_if(all, [&](const Pointage& p) { return p.date.isBefore(debut) || p.date.isAfter(fin); });
        // Latest first, to match PointageKind::order(); being stable, it leaves records of equal
        // date in the order the repository gave.
        std::stable_sort(all.begin(), all.end(), [](const Pointage& a, const Pointage& b) { return a.date.isAfter(b.date); });
        return all;
    }
    // Both ends are included, as instants and not as whole days: with fin at 31 May 00:00, a
    // record dated 31 May 08:00 is left out.
    return family::list<PointageKind>(s, store::Filter::between("date", debut, fin, true, true));
}

std::int64_t IsarPersonnelOperations::countPointages() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getPointages().size());
    return family::count<PointageKind>(s);
}

void IsarPersonnelOperations::addPointage(const Pointage& p) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addPointage(p);
    family::add<PointageKind>(s, p);
}

void IsarPersonnelOperations::updatePointage(const Pointage& p) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updatePointage(p);
    family::update<PointageKind>(s, p);
}

// Lets code elsewhere write a batch of time-clock records although PointageKind is visible only
// here. There is no repository branch, so the caller must hold a local database.
void putPointagesLot(IsarDatabaseService& db, const std::vector<Pointage>& records) {
    family::putMany<PointageKind>(db, records);
}

void IsarPersonnelOperations::deletePointage(std::int64_t id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deletePointage(id);
    // A hard removal: the row itself goes, so its identifier no longer shows in
    // staffHighestStoredId, and only the counter keeps it from being drawn again.
    family::remove<PointageKind>(s, id);
}

}  // namespace tavrin
