#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin {

class IsarDatabaseService;

// The documents the cloud sync mirrors, by collection name: the whole
// collection, the rows changed since an instant, one document, a row's local
// update time, the pending rows of the flagged kinds with the clearing of
// their flags, and the removal of a document deleted elsewhere. Names are
// compared exactly. On a machine without database everything is empty,
// false or nothing, and nothing is asked of the data repository.
//
// Documents carry "_modifiedAt" (the row's modification stamp, integer
// microseconds on the application clock) when the row has one.
class IsarSyncDocumentsOperations {
public:
    // The 66 mirrored collection names, in the cloud sync's order.
    static const std::vector<std::string_view>& mirroredCollectionNames();
    // The eleven names whose rows carry pending flags.
    static bool isFlaggedCollection(std::string_view name);

    // Every stored row of the collection (soft-deleted ones too, without a
    // mark), in storage order. A row that cannot be read is left out with a
    // diagnostic.
    std::vector<Json> getAllDocumentsAsJsonList(std::string_view collectionName);
    // The same, restricted to rows whose change stamp is not before since;
    // rows without one (last written by a pull, or older) only when since is
    // the epoch (a full push).
    std::vector<Json> getDocumentsChangedSince(std::string_view collectionName, const DateTime& since);
    // One document as the export writes it; a row that cannot be read fails
    // with its error.
    std::optional<Json> getDocumentAsMap(std::string_view collectionName, const std::string& id);
    // The same as the screens see it: none for a row marked deleted (kept
    // stored only until the cloud has the deletion).
    std::optional<Json> getLiveDocumentAsMap(std::string_view collectionName, const std::string& id);
    // The row's modification stamp, else its own update date.
    std::optional<DateTime> getLocalUpdatedAt(std::string_view collectionName, const std::string& id);

    struct PendingDocument {
        Json document;  // "_deleted": true for a row deleted here
        std::int64_t version = 0;
    };
    std::vector<PendingDocument> getPendingDocuments(std::string_view collectionName);
    struct PushedDocument {
        std::string id;
        std::int64_t version = 0;
    };
    // For the documents the cloud accepted, in one write transaction: clears
    // syncPending, or removes a row deleted here, only while the row is still
    // at the version that was pushed (a change made since stays pending).
    void clearSyncFlags(std::string_view collectionName, const std::vector<PushedDocument>& accepted);
    // A date-selected document the cloud settled (it accepted this copy, or
    // kept a newer one): its row is no longer a change of this machine's to
    // send, unless it changed again since (its modification stamp moved).
    struct SettledDocument {
        std::string id;
        std::int64_t modifiedAt = 0;
    };
    void markDocumentsSettled(std::string_view collectionName, const std::vector<SettledDocument>& settled);
    bool hasPendingChanges(std::string_view collectionName, const std::string& id);
    // Applies a deletion made elsewhere as a cloud pull: the row goes, with no
    // change event and no deletion-log row. "parametres" deletes nothing.
    void deleteDocumentFromSync(std::string_view collectionName, const std::string& id);

protected:
    IsarSyncDocumentsOperations() = default;
    ~IsarSyncDocumentsOperations() = default;

private:
    IsarDatabaseService& service();
    std::optional<Json> readSingleDocument(std::string_view collectionName, const std::string& id, bool liveOnly);
};

}  // namespace tavrin
