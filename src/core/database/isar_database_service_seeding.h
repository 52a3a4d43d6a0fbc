#pragma once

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
    // Removes, in one write transaction and without deletion-log rows, the
    // audit entries stamped before 1980-01-01 00:00:00 UTC or after
    // 2100-12-31 23:59:59 UTC (the bounds themselves stay). Never throws: a
    // failure is a console diagnostic, as nothing at start-up can mend it.
    void cleanupCorruptedAuditTimestamps() noexcept;

protected:
    IsarSeedingOperations() = default;
    ~IsarSeedingOperations() = default;

private:
    IsarDatabaseService& service();
};

}  // namespace tavrin
