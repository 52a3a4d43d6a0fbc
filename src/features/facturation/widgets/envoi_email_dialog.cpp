/*
 * Takes a document e-mail from the question to the outcome without blocking the window.
 * envoyerParEmail opens the dialog and returns at once; accepting it starts the send on a pool
 * thread, and the result is queued back to the main thread to be shown. `send` must therefore not
 * touch widgets, while `finished` may. The context widget is held through a guarded pointer, since
 * it can disappear while the send runs.
 */
#include "features/facturation/widgets/envoi_email_dialog.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QThreadPool>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

#include "core/widgets/message_bar.h"

namespace tavrin::facturation {

EnvoiEmailDialog::EnvoiEmailDialog(const QString& title, const std::optional<std::string>& clientEmail,
                                   QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    setObjectName(QStringLiteral("envoiEmailDialog"));
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(title, this);
    QFont hf = heading->font();
    hf.setBold(true);
    hf.setPointSizeF(hf.pointSizeF() * 1.2);
    heading->setFont(hf);
    layout->addWidget(heading);

    // A missing address and an empty one are treated alike: the label then says that the client's
    // address will be looked up.
    const QString to = clientEmail && !clientEmail->empty() ? QString::fromStdString(*clientEmail)
                                                            : QStringLiteral("(email sera récupéré depuis le client)");
    recipient_ = new QLabel(QStringLiteral("Envoyer à: ") + to, this);
    recipient_->setObjectName(QStringLiteral("envoiEmailDestinataire"));
    // Shows the address literally, even if it holds characters that would read as markup.
    recipient_->setTextFormat(Qt::PlainText);
    layout->addWidget(recipient_);

    layout->addWidget(new QLabel(QStringLiteral("Message personnalisé (optionnel)"), this));
    message_ = new QPlainTextEdit(this);
    message_->setObjectName(QStringLiteral("envoiEmailMessage"));
    message_->setPlaceholderText(QStringLiteral("Ajoutez un message personnalisé..."));
    // Tab leads on to the buttons instead of typing a tab into the message.
    message_->setTabChangesFocus(true);
    const QFontMetrics fm(message_->font());
    // Room for four lines of text, plus the document margin and the frame, each at top and bottom.
    // With a line of 16, a margin of 4 and a frame of 1, that is 64 + 8 + 2 = 74.
    message_->setFixedHeight(fm.lineSpacing() * 4 + 2 * static_cast<int>(message_->document()->documentMargin()) +
                             2 * message_->frameWidth());
    layout->addWidget(message_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    cancel_ = new QPushButton(QStringLiteral("Annuler"), this);
    send_ = new QPushButton(QStringLiteral("Envoyer"), this);
    send_->setIcon(QIcon::fromTheme(QStringLiteral("mail-send")));
    send_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(send_);
    layout->addLayout(buttons);

    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(send_, &QPushButton::clicked, this, &QDialog::accept);
    setMinimumWidth(420);
    message_->setFocus();
}

// Hides QDialog::result(), which returns the accept code. The "message" key is present even when
// nothing was typed, so at("message") finds it. The text is not trimmed: a single space counts as
// a message.
std::map<std::string, std::string> EnvoiEmailDialog::result() const {
    return {{"message", message_->toPlainText().toStdString()}};
}

EnvoiEmailTexts envoiEmailFactureTexts() {
    return {QStringLiteral("Envoyer la facture par email"), QStringLiteral("Envoi de la facture en cours...")};
}

EnvoiEmailTexts envoiEmailDevisTexts() {
    return {QStringLiteral("Envoyer le devis par email"), QStringLiteral("Envoi du devis en cours...")};
}

void envoyerParEmail(QWidget* context, const EnvoiEmailTexts& texts, const std::optional<std::string>& clientEmail,
                     std::function<EmailResult(const std::optional<std::string>&)> send,
                     std::function<void(const EmailResult&)> finished) {
    auto* dialog = new EnvoiEmailDialog(texts.dialogTitle, clientEmail, context);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QWidget> guard(context);
    // The dialog can still be read here, because delete-on-close only takes effect once control is
    // back in the event loop. The callbacks are copied, as this runs after envoyerParEmail has
    // returned.
    QObject::connect(dialog, &QDialog::accepted, context, [guard, dialog, texts, send, finished] {
        const std::string typed = dialog->result().at("message");
        const std::optional<std::string> message = typed.empty() ? std::nullopt : std::optional<std::string>(typed);
        // The send waits on the mail API for up to its 30 s time-out; the
        // waiting message lasts as long at most.
        showMessage(guard, texts.waiting, MessageKind::info, std::chrono::seconds(30));
        QThreadPool::globalInstance()->start([guard, message, send, finished] {
            auto result = std::make_shared<EmailResult>(send(message));
            // Handed to the application object, which outlives the sheet;
            // the guard is only read back on the main thread.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [guard, result, finished] {
                    // A context that is merely hidden counts as gone too: no message is shown and
                    // `finished` is not called.
                    if (!guard || !guard->isVisible()) return;
                    // The waiting message is removed first, so the outcome does not have to wait
                    // behind it.
                    MessageBar::of(guard)->dismiss();
                    showMessage(guard, QString::fromStdString(result->message),
                                result->success ? MessageKind::success : MessageKind::failure);
                    if (finished) finished(*result);
                },
                Qt::QueuedConnection);
        });
    });
    // Modal to its window, but unlike exec() it returns immediately.
    dialog->open();
}

}  // namespace tavrin::facturation
