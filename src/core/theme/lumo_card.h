#pragma once

#include <QMargins>
#include <QWidget>

#include <functional>
#include <optional>

namespace tavrin {

class LumoLookAnimator;

// What a LumoCard takes from its caller; every field is optional.
struct LumoCardOptions {
    std::optional<QMargins> padding{};  // 16 on every side when absent
    QMargins margin{};
    std::function<void()> onTap{};
};

// The interactive card of the business screens: white, rounded 12 px, a thin
// border, a small shadow that grows on hover, a grey shade while pressed.
// Hover and press show with or without a tap action; the action runs on a
// completed click.
class LumoCard : public QWidget {
    Q_OBJECT
public:
    using Options = LumoCardOptions;

    explicit LumoCard(QWidget* child, Options options = {}, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }
    bool isHovered() const { return hovered_; }
    bool isPressed() const { return pressed_; }
    // The box inside the margin and the shadow's room: what the border frames.
    QRect boxRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void updateLook();
    QMargins outer() const;

    QWidget* child_;
    Options options_;
    LumoLookAnimator* look_;
    bool hovered_ = false;
    bool pressed_ = false;
};

namespace settings {

// The plain card that frames the sections of the settings screens: no
// interaction, 20 px inside, one soft shadow whose strength the caller may
// set (black at e %, blur e, e / 2 down).
class LumoCard : public QWidget {
    Q_OBJECT
public:
    explicit LumoCard(QWidget* child, std::optional<qreal> elevation = std::nullopt, QWidget* parent = nullptr);

    QWidget* child() const { return child_; }
    QRect boxRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* child_;
    std::optional<qreal> elevation_;
};

}  // namespace settings

}  // namespace tavrin
