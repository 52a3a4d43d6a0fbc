#pragma once

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/repository/data_repository_core.h"
#include "core/repository/list_channel.h"
#include "features/notifications/models/app_notification.h"
#include "platform/json.h"

namespace tavrin {
class DadudService;
class IsarDatabaseService;
}  // namespace tavrin

namespace tavrin::notifications {

// What a module gives to raise a notification for one user.
struct NewNotification {
    std::string userId;
    NotificationType type = NotificationType::ticketAssigned;
    std::string title;
    std::string message;
    std::string targetId;
    std::optional<Json> metadata{};
};

// The in-app notifications of every user of the site. The store is chosen
// at each operation: the LAN server's document whenever this machine holds a
// LAN connection (the server machine is connected to itself) or has no
// database open yet, the local collection only with an open database and no
// connection. Operations block and run one at a time, so callers call them
// from workers; the two reads answer from memory at once, from any thread;
// the stream notifies on the main thread.
class NotificationService {
public:
    static constexpr const char* kFile = "notifications.json";
    static constexpr const char* kKey = "notifications";

    struct Options {
        DadudService* connection = nullptr;     // null: the process-wide one
        IsarDatabaseService* database = nullptr;  // null: the process-wide one
        std::chrono::milliseconds timeout{8000};
    };

    static NotificationService& instance();
    explicit NotificationService(Options options);
    NotificationService(const NotificationService&) = delete;
    NotificationService& operator=(const NotificationService&) = delete;

    // Each event is the whole current list, newest first.
    ListChannel<AppNotification>& notificationsStream() { return stream_; }

    // Replaces the list from the store and emits it; never fails (a failed
    // read leaves the list and the stream as they were).
    void loadNotifications();
    // The new notification, put at the head of the list, written and emitted.
    // A failed write raises (the caller drops it).
    AppNotification createNotification(const NewNotification& n);
    // Nothing at all for an unknown id.
    void markAsRead(const std::string& id);
    // Nothing at all when the user has nothing unread.
    void markAllAsReadForUser(const std::string& userId);
    // Writes and emits even when the id is unknown.
    void deleteNotification(const std::string& id);

    std::vector<AppNotification> getNotificationsForUser(const std::string& userId) const;
    int getUnreadCountForUser(const std::string& userId) const;
    std::vector<AppNotification> notifications() const;

private:
    bool useRemote() const;
    IsarDatabaseService& database() const;
    // Re-reads the server's document at its revision, applies change to it
    // and writes it back at that revision, again on a conflict; the list
    // becomes what was written.
    void writeRemote(const std::function<bool(std::vector<AppNotification>&)>& change);
    void setList(std::vector<AppNotification> list);
    void publishList();

    Options options_;
    DataRepositoryCore core_;
    std::mutex operations_;
    mutable std::mutex listMutex_;
    std::vector<AppNotification> list_;
    ListChannel<AppNotification> stream_;
};

}  // namespace tavrin::notifications
