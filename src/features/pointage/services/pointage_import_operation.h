#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

#include "features/pointage/services/pointage_import_service.h"
#include "features/users/models/user.h"

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::pointage {

// The import stopped before writing anything: no right, or the records
// could not be read (a merge against an empty list would double every day).
class PointageImportRefuse : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PointageImportResultat {
    std::int64_t importes = 0;
    std::int64_t erreurs = 0;  // writes refused; invalid lines are not counted
};

// Writes the valid lines of an import: each merges into the record of its
// member and day when there is one (imported times win, the note becomes
// "Import badgeuse", the record is marked modified), else becomes a new
// record. Needs "importer" of "pointage" for `actor` (taken on the main
// thread by the caller; an administrator holds it). Before the first write
// it reads the staff and the records again, strictly, into services of its
// own that nothing else reloads. The records share transactions of kLot,
// each lot drawing its new identifiers at once and written as one batch in
// one savepoint; when a record of the lot is refused, the lot is written
// again record by record, so the refused one counts as an error and the
// others stay. A client machine has the server write each lot once for its
// key (see pointage_lan_operations.h): a network failure is thrown, and the
// import retried under the same action key writes only the lots not yet
// written. Blocking: run it on a worker.
class PointageImportOperation {
public:
    static constexpr std::size_t kLot = 250;
    static constexpr const char* kModuleCode = "pointage";
    static constexpr const char* kDroitImporter = "importer";
    static constexpr const char* kPermissionRefusee = "Vous n'avez pas la permission d'effectuer cette action";

    explicit PointageImportOperation(IsarDatabaseService& db) : db_(db) {}

    PointageImportResultat importer(const std::vector<PointageImportLine>& lines,
                                    const std::optional<users::User>& actor);

    static bool peutImporter(const std::optional<users::User>& actor);
    // The server machine's write of one lot, against the records stored
    // around its days; the caller checked the right.
    static PointageImportResultat ecrireLotServeur(IsarDatabaseService& db, const std::vector<Pointage>& lot);

private:
    IsarDatabaseService& db_;
};

}  // namespace tavrin::pointage
