#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace tavrin {

// Shows the desktop content on a desktop-wide window and the mobile content
// on tablet and mobile widths. It watches its window: crossing 1024 logical
// pixels throws the shown content away and builds the other one from
// scratch, so neither keeps state across the swap.
class ResponsiveBuilder : public QWidget {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*()>;

    ResponsiveBuilder(Builder desktop, Builder mobile, QWidget* parent = nullptr);

    // The content built last (owned by this widget; none before the first
    // show), and which builder made it.
    QWidget* content() const { return content_; }
    bool showsDesktop() const { return showsDesktop_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void watchWindow();
    void rebuildIfNeeded();

    Builder desktop_;
    Builder mobile_;
    QPointer<QWidget> watchedWindow_;
    QWidget* content_ = nullptr;
    bool showsDesktop_ = false;
    bool built_ = false;
};

}  // namespace tavrin
