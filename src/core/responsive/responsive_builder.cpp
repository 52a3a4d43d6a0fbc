/*
 * Keeps one of two contents on show, chosen by the width of the enclosing window. Show and resize
 * events first make sure the right window is watched, then rebuild if needed; the event filter
 * catches window resizes that leave this widget's own size unchanged.
 */
#include "core/responsive/responsive_builder.h"

#include <QEvent>
#include <QVBoxLayout>

#include "core/responsive/device_type.h"

namespace tavrin {

ResponsiveBuilder::ResponsiveBuilder(Builder desktop, Builder mobile, QWidget* parent)
    : QWidget(parent), desktop_(std::move(desktop)), mobile_(std::move(mobile)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Built when first shown: only then is the window's width known.
}

void ResponsiveBuilder::watchWindow() {
    QWidget* w = window();
    if (w == watchedWindow_) return;
    // After a move to another window the old one must stop triggering rebuilds. The widget never
    // filters itself, since resizeEvent already covers that case.
    if (watchedWindow_ && watchedWindow_ != this) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = w;
    if (w != this) w->installEventFilter(this);
}

void ResponsiveBuilder::rebuildIfNeeded() {
    const bool desktop = isDesktop(this);
    // built_ forces the first build: showsDesktop_ starts false, so a narrow window would
    // otherwise look already served.
    if (built_ && desktop == showsDesktop_) return;
    if (content_) {
        content_->hide();
        // Deletion is deferred because the resize may have started in code of the content itself.
        content_->deleteLater();
        content_ = nullptr;
    }
    showsDesktop_ = desktop;
    built_ = true;
    const Builder& build = desktop ? desktop_ : mobile_;
    if (build) content_ = build();
    if (content_) {
        content_->setParent(this);
        layout()->addWidget(content_);
        content_->show();
    }
}

bool ResponsiveBuilder::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_ && event->type() == QEvent::Resize) rebuildIfNeeded();
    return QWidget::eventFilter(watched, event);
}

void ResponsiveBuilder::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    watchWindow();
    rebuildIfNeeded();
}

void ResponsiveBuilder::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    watchWindow();
    rebuildIfNeeded();
}

}  // namespace tavrin
