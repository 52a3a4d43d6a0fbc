#pragma once

#include <QDialog>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>

#include "features/personnel/models/conge.h"
#include "features/personnel/models/personnel.h"
#include "features/personnel/screens/conges_screen.h"
#include "features/personnel/services/notification_service.h"

class QFrame;
class QLabel;
class QPlainTextEdit;
class QRadioButton;

namespace tavrin {
class LumoButton;
namespace ventes {
class LatestLoad;
}
}  // namespace tavrin

namespace tavrin::personnel {

// The notice of one leave to its staff member: the channel, an optional
// personal message, the preview, and the send, which runs on a worker. Once
// the gateway answered, the dialog closes and the result dialog tells how it
// went. It cannot be closed while a send runs, so an answer is never lost.
class NotificationDialog : public QDialog {
    Q_OBJECT
public:
    NotificationDialog(Personnel personnel, Conge conge, std::shared_ptr<NotificationService> service,
                       QWidget* parent = nullptr);
    ~NotificationDialog() override;

    void selectChannel(NotificationChannel channel);
    void setCustomMessage(const QString& text);
    void send();

    NotificationChannel selectedChannel() const { return channel_; }
    bool isSending() const { return sending_; }
    // Empty field: none.
    std::optional<std::string> customMessage() const;
    QString previewText() const;
    LumoButton* sendButton() const { return sendButton_; }
    // The result dialog once a send ended, null before.
    QDialog* resultDialog() const { return result_; }

    void reject() override;

private:
    void refresh();
    void finishSend(const NotificationLog& entry);

    Personnel personnel_;
    Conge conge_;
    std::shared_ptr<NotificationService> service_;
    std::unique_ptr<ventes::LatestLoad> sends_;
    NotificationChannel channel_ = NotificationChannel::email;
    bool sending_ = false;

    QFrame* emailCard_ = nullptr;
    QFrame* whatsAppCard_ = nullptr;
    QRadioButton* emailRadio_ = nullptr;
    QRadioButton* whatsAppRadio_ = nullptr;
    QPlainTextEdit* message_ = nullptr;
    QPlainTextEdit* preview_ = nullptr;
    QFrame* warning_ = nullptr;
    QLabel* warningText_ = nullptr;
    LumoButton* sendButton_ = nullptr;
    QPointer<QDialog> result_;
};

// "Notification envoyée" or "Erreur d'envoi" for one attempt, opened
// without waiting; it deletes itself once closed.
QDialog* showNotificationResult(QWidget* parent, const NotificationLog& entry);

// The leave screen's notice flow over one service: the dialog, then, once it
// closed, the channel of the leave's last logged attempt when that one went
// out. The service (and its log) lives as long as the runner.
CongeNoticeRunner congeNoticeRunner(std::shared_ptr<NotificationService> service);

}  // namespace tavrin::personnel
