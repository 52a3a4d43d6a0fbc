#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/sync/cloud_store.h"
#include "core/sync/models/sync_event.h"

namespace tavrin {

class IsarDatabaseService;

// The stock figures that move by signed increments (a sale, a reception, a
// transfer), never by the last copy written: two sites selling one article
// must both count. Each increment is a change event of its own ("delta",
// with its event id); the push adds it once to the cloud's figure, which
// remembers the ids it took in. A site holds the cloud's figure plus its own
// increments not yet taken in there.
struct CloudStockFigure {
    const char* collection;
    const char* field;  // the figure's member in the documents and its column
};

// The figure that the collection's documents carry, or none.
const CloudStockFigure* cloudStockFigureOf(const std::string& collection);

// How many increment ids a cloud document keeps: far more than can reach one
// record between a push and its check.
inline constexpr int kCloudStockDeltaIdsKept = 1000;
inline constexpr const char* kCloudStockDeltaIdsField = "_deltas";

struct PendingStockDelta {
    std::string eventId;
    std::string documentId;
    double amount = 0;
};
// This site's increments of the collection's figure that the cloud has not
// taken in yet, oldest first.
std::vector<PendingStockDelta> pendingStockDeltas(const std::vector<SyncEvent>& pendingEvents,
                                                  const CloudStockFigure& figure);
std::map<std::string, double> pendingStockDeltaSums(const std::vector<PendingStockDelta>& deltas);
// The same sums read from the stored events, by record: inside a write
// transaction, nothing can come between them and a figure written from them.
std::map<std::string, double> unsentStockDeltaSums(IsarDatabaseService& s, const CloudStockFigure& figure);
// Sets the figures stored here to the cloud's copies plus the increments not
// yet taken in there, in one write transaction.
void holdCloudStockFigures(IsarDatabaseService& s, const CloudStockFigure& figure, const std::vector<Json>& cloudCopies);

// A whole copy of a stock record never sets the cloud's figure, which only
// increments move: it brings the figure once, when the record is new there,
// without this site's increments (unsent), which go as increments.
void pushStockFigureOnInsertOnly(CloudUpdateOne& op, const CloudStockFigure& figure, double unsent);

// The figure stored here for the record, and a write of the figure alone
// (no change event, no stamp, no pending mark: the rest of the record stays
// as it is, whatever its last-writer rule decides).
std::optional<double> storedStockFigure(IsarDatabaseService& s, const CloudStockFigure& figure,
                                        const std::string& id);
void storeStockFigure(IsarDatabaseService& s, const CloudStockFigure& figure, const std::string& id, double value);

}  // namespace tavrin
