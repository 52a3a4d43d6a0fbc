#pragma once

#include <functional>
#include <string>

namespace tavrin {

class IsarDatabaseService;

// The start-up repairs that the server machine's start runs after the LAN
// server is up (the first-start seeds run inside initialize and are private
// to the service); IsarDatabaseService inherits them. Both do nothing on a
// client machine and record no change event.
class IsarSeedingOperations {
public:
    // Gives every stock-per-location row without an update time one and the
    // same stamp of the application clock, in one write transaction; no other
    // field changes. Failures reach the caller.
    void migrateStockEmplacementUpdatedAt();
    // Once per database file: gives every sale line without a purchase
    // price its article's current one (a line whose article is gone stays
    // without), then recomputes the sales summaries once, all in one write
    // transaction that also records the migration as done. The rows keep
    // their modification stamps and raise no change event: nothing is
    // pushed to the cloud, and an edit made at another site still wins over
    // the filled copy. Failures reach the caller; nothing is then kept.
    void migrateVenteLignesPrixAchat();
    // Once per database file: sets the purchases total (`totalAchats`) of
    // every client with a sale covered by a payer organisation to the sum
    // of the client's share (ventes::Vente::partClient) of its validated and
    // paid sales, never below 0, in one write transaction that also records
    // the migration as done; other clients keep theirs. Totals written
    // before the payer's share was left out counted it as the client's.
    // Like the migration above, the rows keep their stamps and raise no
    // change event: every site works the same absolute figure out from its
    // own sales, so nothing is counted twice. Failures reach the caller.
    void migrateClientsTotalAchats();
    // Removes, in one write transaction and without deletion-log rows, the
    // audit entries stamped before 1980-01-01 00:00:00 UTC or after
    // 2100-12-31 23:59:59 UTC (the bounds themselves stay). Never throws: a
    // failure is a console diagnostic, as nothing at start-up can mend it.
    void cleanupCorruptedAuditTimestamps() noexcept;
    // Once per database file: runs step in one write transaction that also
    // records name as done; false (step not run) when it was done already or
    // the machine holds no database. Failures reach the caller; nothing is
    // then kept, and the next start tries again.
    bool runDataMigrationOnce(const std::string& name, const std::function<void()>& step);

protected:
    IsarSeedingOperations() = default;
    ~IsarSeedingOperations() = default;

private:
    IsarDatabaseService& service();
};

}  // namespace tavrin
