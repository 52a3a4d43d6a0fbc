#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QDialog;
class QStackedLayout;

namespace tavrin {

// A page that wants to know when another page covers it and when it shows
// again (to reload what the covering page may have changed). Dialogs do not
// count: the page stays on display under them.
class PageStackAware {
public:
    virtual ~PageStackAware() = default;
    virtual void pageCovered() {}
    virtual void pageShownAgain() {}
};

// Pages shown one over the other, the top one on display, with modal dialogs
// above every page. The first page is never popped: a back attempt on it
// runs the exit action instead (the shells return home or ask to leave).
// The stack owns its pages and deletes a page once it leaves.
class PageStack : public QWidget {
    Q_OBJECT
public:
    explicit PageStack(QWidget* firstPage, std::function<void()> exitAction = {}, QWidget* parent = nullptr);

    void push(QWidget* page);
    // Closes the topmost dialog if one is open, else removes the top page;
    // on the first page runs the exit action and returns false.
    bool pop();
    // Puts `page` in place of the top page (the first page too) without
    // telling the page below.
    void replace(QWidget* page);
    // Whether pop would close a dialog or a page.
    bool canGoBack() const;

    // Opens `dialog` window-modal above every page; the stack keeps it
    // until it is finished, then deletes it.
    void openDialog(QDialog* dialog);

    int depth() const { return pages_.size(); }
    QWidget* top() const { return pages_.isEmpty() ? nullptr : pages_.back(); }
    QWidget* pageAt(int index) const { return pages_.value(index); }
    QDialog* topDialog() const;

signals:
    void pageCovered(QWidget* page);
    void pageShownAgain(QWidget* page);

private:
    void notifyCovered(QWidget* page);
    void notifyShownAgain(QWidget* page);

    QStackedLayout* layout_;
    QList<QWidget*> pages_;
    QList<QPointer<QDialog>> dialogs_;
    std::function<void()> exitAction_;
};

}  // namespace tavrin
