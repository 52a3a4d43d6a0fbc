#pragma once

#include <QString>
#include <QWidget>

#include <chrono>
#include <exception>
#include <functional>

class QLabel;
class QPushButton;
class QTimer;

namespace tavrin {

// What a transient message reports: a neutral notice on the theme's dark
// bar, or an outcome in its colour (green success, red failure, orange
// warning or deactivation).
enum class MessageKind { info, success, failure, warning };

// A button at the message's right end ("Voir"): using it runs `run` and
// takes the message away.
struct MessageAction {
    QString label;
    std::function<void()> run;
};

// The window's one transient message bar: it floats above the content near
// the bottom edge, centred, and goes away after its duration. A new message
// replaces the one shown.
class MessageBar : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kDefaultDuration{4000};

    // The bar of the window that holds `context`, made on first use.
    static MessageBar* of(QWidget* context);

    void showMessage(const QString& text, MessageKind kind = MessageKind::info,
                     std::chrono::milliseconds duration = kDefaultDuration);
    // The same with an action button; a later message without one hides it.
    void showMessage(const QString& text, MessageKind kind, std::chrono::milliseconds duration, MessageAction action);
    void dismiss();

    QString text() const;
    // The action button, or null while the message shown has none.
    QPushButton* actionButton() const;
    MessageKind kind() const { return kind_; }
    bool isShowing() const { return isVisible(); }
    // The bar's background for a kind.
    static QColor colorFor(MessageKind kind);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    explicit MessageBar(QWidget* window);
    void place();

    QLabel* label_;
    QPushButton* action_;
    std::function<void()> run_;
    QTimer* timer_;
    MessageKind kind_ = MessageKind::info;
};

// The house forms of a message.
void showMessage(QWidget* context, const QString& text, MessageKind kind = MessageKind::info,
                 std::chrono::milliseconds duration = MessageBar::kDefaultDuration);
void showMessage(QWidget* context, const QString& text, MessageKind kind, std::chrono::milliseconds duration,
                 MessageAction action);
// "Erreur: " followed by the message, on the failure colour.
void showError(QWidget* context, const QString& message);
void showError(QWidget* context, const std::exception& error);

}  // namespace tavrin
