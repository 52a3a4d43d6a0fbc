#include "features/crm/leads/screens/lead_notification_openers.h"

#include <QPointer>

#include <map>
#include <memory>
#include <mutex>

#include "core/widgets/message_bar.h"
#include "features/crm/leads/screens/lead_detail_screen.h"
#include "features/crm/leads/screens/lead_screen_support.h"
#include "features/crm/leads/services/lead_service.h"
#include "features/crm/tickets/screens/ticket_notification_openers.h"
#include "features/notifications/widgets/notification_center.h"
#include "features/users/services/user_service.h"

namespace tavrin::crm {

namespace {

// What a look-up found, kept for the opening that follows it.
struct LeadNotifFound {
    std::mutex mutex;
    std::map<std::string, Lead> leads;
};

// The detail page's owner: stores its changes one at a time, over the
// leads the look-up loaded, and dies with the page.
class LeadNotifOwner : public QObject {
public:
    LeadNotifOwner(QObject* parent, std::vector<Lead> loaded, LeadService::Options options)
        : QObject(parent), jobs_(this), service_(std::make_shared<LeadService>(std::move(options))) {
        service_->setLeads(std::move(loaded));
    }
    // Once the page is gone: the writes still queued land, then the owner goes.
    void finishThenDelete() {
        jobs_.run([this]() -> std::function<void()> {
            return [this] { deleteLater(); };
        });
    }
    void store(std::function<void(LeadService&)> change, QWidget* context, QString success, QString failurePrefix) {
        auto service = service_;
        QPointer<QWidget> where(context);
        jobs_.run(
            [service, change, where, success]() -> std::function<void()> {
                change(*service);
                return [where, success] {
                    if (where) showMessage(where, success, MessageKind::success);
                };
            },
            [where, failurePrefix](const QString& e) {
                if (where) showMessage(where, failurePrefix + e, MessageKind::failure);
            });
    }

private:
    LeadJobQueue jobs_;
    std::shared_ptr<LeadService> service_;  // touched by the jobs alone
};

}  // namespace

void installCrmLeadNotificationOpeners(LeadService::Options options) {
    auto found = std::make_shared<LeadNotifFound>();
    notifications::NotificationCrmOpeners openers;
    // One installation holds both roads: each call replaces the centre's openers.
    openers.findTicket = &findTicketForNotification;
    openers.openTicket = &openTicketFromNotification;
    openers.findLead = [found, options](const std::string& id) {
        LeadService leads(options);
        leads.loadLeads();
        const auto lead = leads.getLeadById(id);
        std::lock_guard lock(found->mutex);
        found->leads.erase(id);
        if (lead) found->leads.emplace(id, *lead);
        return lead.has_value();
    };
    openers.openLead = [found, options](QWidget* context, const std::string& id) {
        std::optional<Lead> lead;
        {
            std::lock_guard lock(found->mutex);
            if (auto it = found->leads.find(id); it != found->leads.end()) lead = it->second;
        }
        if (!lead || !context) return;
        // The user at hand, read here on the main thread, is the one every write checks.
        const auto user = options.currentUser ? options.currentUser() : users::UserService::instance().signedInUser();
        LeadService::Options mine = options;
        mine.currentUser = [user] { return user; };
        const bool mayDelete = crmUserHolds(user, crmLeadRight("supprimer"));
        auto holder = std::make_shared<QPointer<LeadNotifOwner>>();
        QPointer<QWidget> where(context);
        LeadDetailServices pageServices{.pipeline = {.database = mine.database,
                                                     .notifications = mine.notifications,
                                                     .currentUser = mine.currentUser,
                                                     .appClock = mine.appClock}};
        auto* page = new LeadDetailScreen(
            *lead,
            [where](const Lead&) {
                // The page stored its change itself, on the lead as stored.
                if (where) showMessage(where, QStringLiteral("Lead mis à jour avec succès"), MessageKind::success);
            },
            [holder, where, mayDelete, id] {
                if (*holder && mayDelete)
                    (*holder)->store([id](LeadService& s) { s.deleteLead(id); }, where,
                                     QStringLiteral("Lead supprimé avec succès"),
                                     QStringLiteral("Erreur lors de la suppression: "));
            },
            pageServices);
        // Owned by the window's widget: a deletion outlives the page it was confirmed on.
        *holder = new LeadNotifOwner(context, {*lead}, mine);
        QObject::connect(page, &QObject::destroyed, *holder, [holder] {
            if (*holder) (*holder)->finishThenDelete();
        });
        leadOpenPage(context, page);
    };
    notifications::setNotificationCrmOpeners(std::move(openers));
}

}  // namespace tavrin::crm
