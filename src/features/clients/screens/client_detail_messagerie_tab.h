#pragma once

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

#include "features/clients/models/message.h"
#include "features/clients/screens/client_detail_data.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QWidget;

namespace tavrin {
class LanActionEnAttente;
}
namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::clients {

// Records one message addressed to the client on the chosen channel (nothing
// leaves through the gateway from here). "Envoyer" is disabled while the
// recording runs, so a double click records one message.
class ClientDetailMessageDialog : public QDialog {
    Q_OBJECT
public:
    ClientDetailMessageDialog(Client client, ClientDetailServices services, QWidget* parent = nullptr);
    ~ClientDetailMessageDialog() override;

    void choisirType(MessageType t);
    MessageType type() const { return type_; }
    void envoyer();
    bool isSending() const { return sending_; }
    QLineEdit* sujet() const { return sujet_; }
    QPlainTextEdit* texte() const { return texte_; }
    QPushButton* boutonEnvoyer() const { return envoyer_; }

signals:
    // The message is stored; the dialog closes.
    void recorded();
    // A press after lost answers whose text the user had changed: the message
    // stored is the first press's text (the dialog stays open and says so).
    void recordedWithFirstText();

private:
    void premierEnvoiGarde(const QString& raison);

    Client client_;
    ClientDetailServices services_;
    MessageType type_ = MessageType::email;
    bool sending_ = false;
    // The dialog's message: its id and key kept across presses, so that a
    // press after a lost answer records it once.
    std::string messageId_;
    std::shared_ptr<LanActionEnAttente> envoi_;
    std::unique_ptr<ventes::LatestLoad> save_;
    QComboBox* canal_;
    QLabel* sujetLabel_;
    QLineEdit* sujet_;
    QPlainTextEdit* texte_;
    QPushButton* envoyer_;
};

// "Messagerie": every campaign, and for users allowed to, the send-message dialog.
class ClientDetailMessagerieTab : public QWidget {
    Q_OBJECT
public:
    ClientDetailMessagerieTab(Client client, ClientDetailServices services, QWidget* parent = nullptr);
    void setData(const ClientDetailData& data, bool canSendMessage);
    void setOnRecorded(std::function<void()> fn) { onRecorded_ = std::move(fn); }
    void ouvrirEnvoi();
    ClientDetailMessageDialog* envoiOuvert() const { return envoi_.data(); }

private:
    Client client_;
    ClientDetailServices services_;
    std::function<void()> onRecorded_;
    QPointer<ClientDetailMessageDialog> envoi_;
    QScrollArea* scroll_;
};

}  // namespace tavrin::clients
