#pragma once

#include <QDialog>

class QLabel;

namespace tavrin {

// The answer of the close confirmation.
enum class CloseAction { cancel, closeNow, syncAndClose };

// "Fermer Tavrin ERP ?": asks whether to synchronise before closing. A click
// beside it does not dismiss it; Escape answers "Annuler".
class CloseConfirmDialog : public QDialog {
    Q_OBJECT
public:
    explicit CloseConfirmDialog(QWidget* parent = nullptr);
    CloseAction action() const { return action_; }

private:
    void answer(CloseAction action);
    CloseAction action_ = CloseAction::cancel;
};

// The wait while the cloud synchronisation runs before closing; no buttons,
// closed by its opener.
class SyncProgressDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr const char* kWaiting = "Synchronisation en cours…\nVeuillez patienter.";
    static constexpr const char* kInterrupted =
        "Synchronisation interrompue : les modifications restantes partiront au prochain démarrage.";

    explicit SyncProgressDialog(QWidget* parent = nullptr);
    void showInterrupted();
    QString text() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLabel* text_;
};

}  // namespace tavrin
