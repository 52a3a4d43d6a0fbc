#pragma once

#include <QAbstractButton>

#include <functional>
#include <string>

namespace tavrin {

class LumoLookAnimator;

// What a LumoButton takes from its caller; every field is optional.
struct LumoButtonOptions {
    std::string icon{};               // Material icon name, before the caption
    std::function<void()> onPressed{};  // absent: disabled
    bool isPrimary = false;
    bool compact = false;
    bool fullWidth = false;
};

// The theme's button: plain (white, thin border), primary (filled accent
// with the accent shadow) or, without an action, disabled (grey in every
// state, no shadow, deaf to clicks).
class LumoButton : public QAbstractButton {
    Q_OBJECT
public:
    using Options = LumoButtonOptions;

    explicit LumoButton(const QString& label, Options options = {}, QWidget* parent = nullptr);

    void setOnPressed(std::function<void()> onPressed);
    // The Material icon drawn before the caption; empty: none.
    void setIconName(std::string icon) {
        options_.icon = std::move(icon);
        updateGeometry();
        update();
    }
    bool isHovered() const { return hovered_; }
    // The colour the caption and icon are drawn in, for the current style.
    QColor foreground() const;
    QRect boxRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateLook();
    QSize contentSize() const;

    Options options_;
    LumoLookAnimator* look_;
    bool hovered_ = false;
};

}  // namespace tavrin
