/*
 * Keeps a list of pages in step with a stacked layout, the last in the list being the one on
 * display, and a second list of dialogs opened above them. push and pop change the list and the
 * layout first and send the notice last, so a listener already sees the new depth and top; replace
 * sends none. A page or dialog that leaves goes through deleteLater, so the code that asked for
 * the change can still be running inside it.
 */
#include "core/widgets/page_stack.h"

#include <QDialog>
#include <QStackedLayout>

namespace tavrin {

PageStack::PageStack(QWidget* firstPage, std::function<void()> exitAction, QWidget* parent)
    : QWidget(parent), layout_(new QStackedLayout(this)), exitAction_(std::move(exitAction)) {
    layout_->setContentsMargins(0, 0, 0, 0);
    if (firstPage) {
        pages_.push_back(firstPage);
        layout_->addWidget(firstPage);
        layout_->setCurrentWidget(firstPage);
    }
}

void PageStack::notifyCovered(QWidget* page) {
    if (auto* aware = dynamic_cast<PageStackAware*>(page)) aware->pageCovered();
    emit pageCovered(page);
}

void PageStack::notifyShownAgain(QWidget* page) {
    if (auto* aware = dynamic_cast<PageStackAware*>(page)) aware->pageShownAgain();
    emit pageShownAgain(page);
}

void PageStack::push(QWidget* page) {
    // Read before the append: afterwards top() is already the new page.
    QWidget* below = top();
    pages_.push_back(page);
    layout_->addWidget(page);
    layout_->setCurrentWidget(page);
    if (below) notifyCovered(below);
}

bool PageStack::pop() {
    if (QDialog* dialog = topDialog()) {
        // reject() emits finished, and the handler set in openDialog then drops the dialog from
        // the list.
        dialog->reject();
        return true;
    }
    if (pages_.size() <= 1) {
        if (exitAction_) exitAction_();
        return false;
    }
    QWidget* leaving = pages_.takeLast();
    layout_->removeWidget(leaving);
    // removeWidget leaves the page a child of the stack until the deferred delete runs, so it is
    // hidden by hand.
    leaving->hide();
    leaving->deleteLater();
    layout_->setCurrentWidget(top());
    notifyShownAgain(top());
    return true;
}

void PageStack::replace(QWidget* page) {
    if (pages_.isEmpty()) return push(page);
    QWidget* leaving = pages_.takeLast();
    pages_.push_back(page);
    layout_->addWidget(page);
    layout_->setCurrentWidget(page);
    // Removed only once the new page is current; the other way round the layout would switch to
    // the page below for a moment.
    layout_->removeWidget(leaving);
    leaving->hide();
    leaving->deleteLater();
}

bool PageStack::canGoBack() const { return topDialog() != nullptr || pages_.size() > 1; }

QDialog* PageStack::topDialog() const {
    // Newest first, passing over dialogs that are hidden or already destroyed.
    for (auto it = dialogs_.rbegin(); it != dialogs_.rend(); ++it)
        if (*it && (*it)->isVisible()) return *it;
    return nullptr;
}

void PageStack::openDialog(QDialog* dialog) {
    dialog->setParent(window(), dialog->windowFlags() | Qt::Dialog);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    // Clears the entries of dialogs destroyed without ever emitting finished.
    dialogs_.removeAll(nullptr);
    dialogs_.push_back(dialog);
    connect(dialog, &QDialog::finished, this, [this, dialog] {
        dialogs_.removeAll(dialog);
        dialog->deleteLater();
    });
    dialog->open();
}

}  // namespace tavrin
