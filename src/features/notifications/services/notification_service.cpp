/*
 * Keeps an in-memory list of notifications in step with either a shared remote document or the
 * local database, and publishes the list to listeners after a change. useRemote picks the store
 * anew for each operation. Loading and the changing operations run one at a time under
 * operations_, while listMutex_ is held only briefly around the list itself, so readers need not
 * wait for a store. Remote changes go through writeRemote, which edits the document's list and
 * then replaces the one in memory with the result.
 */
#include "features/notifications/services/notification_service.h"

#include <algorithm>

#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "platform/log.h"
#include "platform/timed_id.h"

namespace tavrin::notifications {

namespace {

// The sort is stable, so notifications with equal times keep their incoming order; a new one
// inserted at the front stays ahead of an older one with the same time.
void notificationSortNewestFirst(std::vector<AppNotification>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const AppNotification& a, const AppNotification& b) { return a.createdAt > b.createdAt; });
}

Json notificationEncode(const AppNotification& n) { return n.toJson(); }

}  // namespace

NotificationService& NotificationService::instance() {
    static NotificationService service{Options{}};
    return service;
}

// A connection left unset falls back to the shared instance, and the one timeout serves both reads
// and writes.
NotificationService::NotificationService(Options options)
    : options_(options),
      core_({.connection = options.connection ? options.connection : &DadudService::instance(),
             .readTimeout = options.timeout,
             .writeTimeout = options.timeout,
             .database = options.database}) {}

IsarDatabaseService& NotificationService::database() const {
    return options_.database ? *options_.database : IsarDatabaseService::instance();
}

// An endpoint always wins; the local database is used only when there is none and the database is
// both initialized and open.
bool NotificationService::useRemote() const {
    if (core_.connection().endpoint()) return true;
    // Without an open database there is no local collection: the LAN write
    // then fails as not connected instead of vanishing.
    const IsarDatabaseService& db = database();
    return !(db.isInitialized() && db.hasDatabase());
}

void NotificationService::setList(std::vector<AppNotification> list) {
    std::lock_guard lock(listMutex_);
    list_ = std::move(list);
}

// Returns a copy, so the caller can walk it without holding the lock while the list changes.
std::vector<AppNotification> NotificationService::notifications() const {
    std::lock_guard lock(listMutex_);
    return list_;
}

// Takes listMutex_ through notifications(), so callers must have released it first.
void NotificationService::publishList() { stream_.publish(notifications()); }

void NotificationService::loadNotifications() {
    std::lock_guard serial(operations_);
    try {
        std::vector<AppNotification> loaded;
        if (useRemote()) {
            const std::optional<Json> doc = core_.readFresh(kFile);
            if (!doc) {
                // No document yet: start it empty, so that the next writes
                // have a revision to name.
                try {
                    // A failure here is only logged; the load goes on and ends with an empty list.
                    core_.putRecords(kFile, kKey, Json::array(), {});
                } catch (const std::exception& e) {
                    log::warning(std::string("Création du document des notifications impossible: ") + e.what());
                }
            } else {
                const Json* array = json::find(*doc, kKey);
                if (array && !array->is_null()) {
                    // A value of another kind leaves the held list as it was and publishes
                    // nothing, whereas a missing or null key counts as an empty list.
                    if (!array->is_array()) return;
                    loaded.reserve(array->size());
                    for (const Json& element : *array) {
                        // Caught per element, so one unreadable record is dropped and the others
                        // still load.
                        try {
                            loaded.push_back(AppNotification::fromJson(element));
                        } catch (const std::exception& e) {
                            log::warning(std::string("Notification illisible ignorée: ") + e.what());
                        }
                    }
                }
            }
        } else {
            loaded = database().getNotifications();
        }
        notificationSortNewestFirst(loaded);
        setList(std::move(loaded));
    } catch (const std::exception&) {
        // The bell keeps what it showed: a failed read must not empty it.
        return;
    }
    publishList();
}

// Applies the change to the document's list and adopts the outcome, including what other machines
// wrote there. It does not publish; the caller does that afterwards. If modifyList throws, the
// held list is not replaced and the exception reaches the caller.
void NotificationService::writeRemote(const std::function<bool(std::vector<AppNotification>&)>& change) {
    std::vector<AppNotification> written;
    core_.modifyList<AppNotification>(kFile, kKey, &AppNotification::fromJson, &notificationEncode,
                                      [&](std::vector<AppNotification>& list) {
                                          const bool changed = change(list);
                                          // Copied whether or not anything changed, so the held
                                          // list is refreshed even when the change reports false.
                                          // Assigning, not appending, means a repeated call would
                                          // leave just the last version.
                                          written = list;
                                          return changed;
                                      });
    notificationSortNewestFirst(written);
    setList(std::move(written));
}

AppNotification NotificationService::createNotification(const NewNotification& in) {
    std::lock_guard serial(operations_);
    // One reading of the clock serves both the id and createdAt.
    const DateTime now = DateTime::now();
    AppNotification n{.id = timedId("notif", now),
                      .type = in.type,
                      .title = in.title,
                      .message = in.message,
                      .targetId = in.targetId,
                      .userId = in.userId,
                      .isRead = false,
                      .createdAt = now,
                      .metadata = in.metadata};
    {
        // The inner scope ends the lock before the store is touched: writeRemote locks the same
        // mutex again in setList.
        std::lock_guard lock(listMutex_);
        list_.insert(list_.begin(), n);
    }
    if (useRemote()) {
        writeRemote([&](std::vector<AppNotification>& list) {
            // Keeps the insertion from adding a second copy if the list already holds this id.
            for (const auto& held : list)
                if (held.id == n.id) return false;
            list.insert(list.begin(), n);
            return true;
        });
    } else {
        database().addNotification(n);
    }
    publishList();
    return n;
}

void NotificationService::markAsRead(const std::string& id) {
    std::lock_guard serial(operations_);
    std::optional<AppNotification> read;
    {
        std::lock_guard lock(listMutex_);
        const auto it = std::find_if(list_.begin(), list_.end(), [&](const AppNotification& n) { return n.id == id; });
        // An id not in the held list ends the call with nothing written or published.
        if (it == list_.end()) return;
        *it = it->copyWith();
        read = *it;
    }
    if (useRemote()) {
        writeRemote([&](std::vector<AppNotification>& list) {
            for (auto& n : list) {
                if (n.id != id) continue;
                if (n.isRead) return false;
                n = n.copyWith();
                return true;
            }
            // The notification is no longer in the document, so there is nothing to mark and it is
            // not put back.
            return false;
        });
    } else {
        // On the row as stored now: one deleted meanwhile stays deleted.
        IsarDatabaseService& db = database();
        db.runBatchedSyncEvents([&] {
            for (const auto& n : db.getNotifications())
                if (n.id == id) {
                    if (!n.isRead) db.updateNotification(n.copyWith());
                    return;
                }
        });
    }
    publishList();
}

void NotificationService::markAllAsReadForUser(const std::string& userId) {
    std::lock_guard serial(operations_);
    std::vector<AppNotification> ofUser;
    {
        std::lock_guard lock(listMutex_);
        bool changed = false;
        for (auto& n : list_) {
            if (n.userId != userId) continue;
            if (!n.isRead) {
                n = n.copyWith();
                changed = true;
            }
            ofUser.push_back(n);
        }
        // With no unread notification of this user in the held list, the store is not contacted
        // and nothing is published.
        if (!changed) return;
    }
    if (useRemote()) {
        // One change: every unread notification of the user in the fresh copy.
        writeRemote([&](std::vector<AppNotification>& list) {
            // Separate from the outer flag: this one is judged on the document's list, which may
            // differ from the held one.
            bool changed = false;
            for (auto& n : list) {
                if (n.userId == userId && !n.isRead) {
                    n = n.copyWith();
                    changed = true;
                }
            }
            return changed;
        });
    } else {
        // The user's unread rows as stored now, not the copies held here.
        IsarDatabaseService& db = database();
        db.runBatchedSyncEvents([&] {
            for (const auto& n : db.getNotifications())
                if (n.userId == userId && !n.isRead) db.updateNotification(n.copyWith());
        });
    }
    publishList();
}

// Unlike markAsRead, it does not stop when the id is absent from the held list, so a notification
// known only to the store is deleted too.
void NotificationService::deleteNotification(const std::string& id) {
    std::lock_guard serial(operations_);
    {
        std::lock_guard lock(listMutex_);
        std::erase_if(list_, [&](const AppNotification& n) { return n.id == id; });
    }
    if (useRemote()) {
        writeRemote([&](std::vector<AppNotification>& list) {
            std::erase_if(list, [&](const AppNotification& n) { return n.id == id; });
            return true;
        });
    } else {
        database().deleteNotification(id);
    }
    publishList();
}

// Keeps the held list's order, so the user's notifications come out in the sequence the whole list
// has.
std::vector<AppNotification> NotificationService::getNotificationsForUser(const std::string& userId) const {
    std::lock_guard lock(listMutex_);
    std::vector<AppNotification> out;
    for (const auto& n : list_)
        if (n.userId == userId) out.push_back(n);
    return out;
}

// Counts on the held list alone, without reading a store: three notifications of the user with one
// read give 2.
int NotificationService::getUnreadCountForUser(const std::string& userId) const {
    std::lock_guard lock(listMutex_);
    return static_cast<int>(
        std::count_if(list_.begin(), list_.end(), [&](const AppNotification& n) { return n.userId == userId && !n.isRead; }));
}

}  // namespace tavrin::notifications
