#pragma once

#include <QDialog>

#include <memory>
#include <vector>

#include "features/clients/models/client.h"
#include "features/clients/models/message.h"
#include "platform/date_time.h"

class QStackedWidget;
class QVBoxLayout;

namespace tavrin {
class IsarDatabaseService;
}
namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::clients {

// The messages recorded for one client (WhatsApp, e-mail, SMS and
// notifications), newest first, with their status and when each was sent and
// read. It reads once on opening, on a worker, and changes nothing; a failed
// read shows the empty state.
class MessageHistoryDialog : public QDialog {
    Q_OBJECT
public:
    // `database` is the process-wide service when left out.
    explicit MessageHistoryDialog(Client client, IsarDatabaseService* database = nullptr, QWidget* parent = nullptr);
    ~MessageHistoryDialog() override;

    // "HH:mm" within 24 hours, "Hier", "Il y a N jours" up to six days, else
    // "dd/MM/yyyy"; whole 24-hour days back from `now`, local time. A date
    // still to come reads as its date.
    static QString formatDate(const DateTime& date, const DateTime& now);

    const std::vector<Message>& messages() const { return messages_; }
    bool isLoading() const { return isLoading_; }

private:
    void loadMessages();
    QWidget* buildHeader();
    QWidget* buildEmptyState();
    QWidget* buildMessageCard(const Message& m);
    QWidget* buildTypeIcon(MessageType type);
    QWidget* buildStatusBadge(MessageStatut statut);
    void redraw();

    Client client_;
    IsarDatabaseService* database_;
    std::vector<Message> messages_;
    bool isLoading_ = true;
    std::unique_ptr<ventes::LatestLoad> load_;
    QStackedWidget* content_;
    QVBoxLayout* cards_;
};

}  // namespace tavrin::clients
