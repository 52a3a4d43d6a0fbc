#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "features/personnel/models/conge.h"
#include "features/personnel/models/personnel.h"
#include "platform/date_time.h"
#include "platform/enum_table.h"
#include "platform/json.h"

namespace tavrin {
class MessagingService;
}

namespace tavrin::personnel {

enum class NotificationChannel { email, whatsapp };
constexpr auto enumTable(NotificationChannel) {
    return EnumTable<NotificationChannel, 2>{"NotificationChannel", {"email", "whatsapp"}};
}

// One attempt to tell a staff member about a leave.
struct NotificationLog {
    std::int64_t congeId = 0;
    NotificationChannel channel = NotificationChannel::email;
    DateTime sentAt{};  // the application clock when the attempt started
    bool success = false;
    std::optional<std::string> errorMessage{};  // "Exception: " + the reason, on failure only
    std::string recipientInfo{};                // the address or number used, maybe empty

    Json toJson() const;
};

// The leave notices of the staff module (the in-app notifications are
// another service): composes the e-mail and WhatsApp texts, sends them
// through the messaging gateway and keeps every attempt in memory. A send
// counts only when the gateway accepted it. Sends block for the gateway's
// time-out at most: callers run them off the main thread. Thread-safe.
class NotificationService {
public:
    // Over the given gateway client; null: the process-wide one.
    explicit NotificationService(const MessagingService* gateway = nullptr) : gateway_(gateway) {}

    static std::string emailSubject(const Conge& conge);
    static std::string emailText(const Conge& conge, const std::optional<std::string>& customMessage,
                                 const Personnel& personnel);
    static std::string whatsAppText(const Conge& conge, const Personnel& personnel);
    // The personal number when it is set, even empty; else the main one.
    static std::string phoneOf(const Personnel& personnel);
    // E-mail: an address; WhatsApp: a main number, or a personal one set and not empty.
    static bool canSend(NotificationChannel channel, const Personnel& personnel);

    // WhatsApp previews the composed message, whatever the custom one.
    std::string getMessagePreview(NotificationChannel channel, const Conge& conge,
                                  const std::optional<std::string>& customMessage, const Personnel& personnel) const;

    // Each attempt is appended to the log and returned; nothing throws.
    NotificationLog sendEmailNotification(const Conge& conge, const std::optional<std::string>& customMessage,
                                          const Personnel& personnel);
    // The custom message, when given, goes alone in place of the composed one.
    NotificationLog sendWhatsAppNotification(const Conge& conge, const std::optional<std::string>& customMessage,
                                             const Personnel& personnel);

    // In the order they were made.
    std::vector<NotificationLog> getLogsForConge(std::int64_t congeId) const;
    std::vector<NotificationLog> logs() const;

private:
    const MessagingService& gateway() const;
    NotificationLog record(NotificationLog entry);

    const MessagingService* gateway_;
    mutable std::mutex mutex_;
    std::vector<NotificationLog> logs_;
};

}  // namespace tavrin::personnel
