#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "features/fournisseurs/services/email_service.h"

class QPlainTextEdit;
class QPushButton;
class QLabel;

namespace tavrin::facturation {

// Asks for the optional personal message of a document e-mail. The
// recipient is shown, never edited: the service takes it from the document
// or the client card.
class EnvoiEmailDialog : public QDialog {
    Q_OBJECT
public:
    // title: "Envoyer la facture par email"...; clientEmail: the document's own address.
    EnvoiEmailDialog(const QString& title, const std::optional<std::string>& clientEmail, QWidget* parent = nullptr);

    // {"message": the typed text}, once "Envoyer" closed the dialog.
    std::map<std::string, std::string> result() const;

    QLabel* recipientLabel() const { return recipient_; }
    QPlainTextEdit* messageEdit() const { return message_; }
    QPushButton* sendButton() const { return send_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    QLabel* recipient_;
    QPlainTextEdit* message_;
    QPushButton* send_;
    QPushButton* cancel_;
};

// What the sheet's e-mail action says for its kind of document.
struct EnvoiEmailTexts {
    QString dialogTitle;  // "Envoyer la facture par email"
    QString waiting;      // "Envoi de la facture en cours..."
};

// The sheet's e-mail flow: the dialog, then, with a result, the waiting
// message (30 s at most) while `send` runs on a worker with the typed
// message (none when empty), then the result's message, green or red. A
// result arriving after `context` is gone is dropped. `finished` (optional)
// runs on the main thread after the outcome is shown; nothing runs when
// the dialog is cancelled.
void envoyerParEmail(QWidget* context, const EnvoiEmailTexts& texts, const std::optional<std::string>& clientEmail,
                     std::function<EmailResult(const std::optional<std::string>&)> send,
                     std::function<void(const EmailResult&)> finished = {});

// The texts of an invoice and of a quote.
EnvoiEmailTexts envoiEmailFactureTexts();
EnvoiEmailTexts envoiEmailDevisTexts();

}  // namespace tavrin::facturation
