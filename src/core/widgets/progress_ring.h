#pragma once

#include <QColor>
#include <QWidget>

namespace tavrin {

// An endless turning ring: what a screen shows while its data loads, and
// what a busy button shows in place of its icon. It turns only while shown.
class ProgressRing : public QWidget {
    Q_OBJECT
public:
    explicit ProgressRing(QColor color, int size = 32, QWidget* parent = nullptr);
    // Whether it is turning now (shown, its timer running).
    bool turning() const { return timer_ != 0; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void timerEvent(QTimerEvent* e) override;

private:
    QColor color_;
    int angle_ = 0;
    int timer_ = 0;
};

}  // namespace tavrin
