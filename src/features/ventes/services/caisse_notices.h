#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "features/users/models/user.h"
#include "features/ventes/models/session_caisse.h"
#include "platform/background_threads.h"
#include "platform/date_time.h"

namespace tavrin {

class IsarDatabaseService;
class MessagingService;

namespace ventes {

// The reports of a cash session's opening and closing to every active
// administrator with a phone, by WhatsApp, SMS and phone notification.
// They run on a worker thread of their own so that the cash desk never waits
// for the gateway; each request waits at most the gateway client's time-out
// (10 s); a finished worker is joined when the next one starts, and the destructor waits for the notices in flight, so none
// outlives the service at shutdown. Failures are dropped.
class CaisseNotices {
public:
    CaisseNotices(IsarDatabaseService& db, const MessagingService& messaging) : db_(db), messaging_(messaging) {}
    ~CaisseNotices();
    CaisseNotices(const CaisseNotices&) = delete;
    CaisseNotices& operator=(const CaisseNotices&) = delete;

    // Return at once; the sending goes on in the background.
    void notifierAdminsOuvertureEnArrierePlan(const SessionCaisse& session);
    void notifierAdminsFermetureEnArrierePlan(const SessionCaisse& session);
    // Waits until every notice started so far has been sent.
    void attendre();

    // Sends the text to every recipient, the three channels of all of them
    // at the same time; returns when every request has answered.
    void envoyerNotificationsAdmins(const std::string& texte);

    static bool adminAvecTelephoneValide(const users::User& user);
    static std::string buildOuvertureMessage(const SessionCaisse& s);
    // now stands in for a missing closing date.
    static std::string buildFermetureMessage(const SessionCaisse& s, const DateTime& now);
    // "-" below 0, the rounded absolute value in plain digits, " FCFA": −0.3 gives "-0 FCFA".
    static std::string formatMontant(double montant);
    // dd/MM/yyyy HH:mm from the value's own fields, without conversion.
    static std::string formatDateTime(const DateTime& d);
    static std::optional<std::string> sanitizeNote(const std::optional<std::string>& note);

private:
    void envoyerNotificationsPourAdmin(const users::User& user, const std::string& texte);
    void demarrer(std::string texte);

    IsarDatabaseService& db_;
    const MessagingService& messaging_;
    BackgroundThreads workers_;
};

}  // namespace ventes
}  // namespace tavrin
