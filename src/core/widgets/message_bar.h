#pragma once

#include <QString>
#include <QWidget>

#include <chrono>
#include <exception>

class QLabel;
class QTimer;

namespace tavrin {

// What a transient message reports: a neutral notice on the theme's dark
// bar, or an outcome in its colour (green success, red failure, orange
// warning or deactivation).
enum class MessageKind { info, success, failure, warning };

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
    void dismiss();

    QString text() const;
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
    QTimer* timer_;
    MessageKind kind_ = MessageKind::info;
};

// The house forms of a message.
void showMessage(QWidget* context, const QString& text, MessageKind kind = MessageKind::info,
                 std::chrono::milliseconds duration = MessageBar::kDefaultDuration);
// "Erreur: " followed by the message, on the failure colour.
void showError(QWidget* context, const QString& message);
void showError(QWidget* context, const std::exception& error);

}  // namespace tavrin
