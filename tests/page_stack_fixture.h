#pragma once

// A screen test's page stack, shown at a desktop size, and the rounds that
// let the screens' workers hand their results back: the latest loads
// awaited, the test's manual dispatcher (when it runs one) drained, the Qt
// loop turned. A fixture derives from it beside its services' fixture, opens
// the stack in its SetUp and closes it in its TearDown before the services go.

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/dispatcher.h"

namespace tavrin::testing {

class PageStackFixture {
protected:
    void ouvrirPile(std::shared_ptr<ManualDispatcher> dispatcher = nullptr) {
        pileDispatcher_ = std::move(dispatcher);
        pile = std::make_unique<PageStack>(new QWidget);
        pile->resize(1280, 800);
        pile->show();
    }
    // The pages closed once what they started has landed; again harmless.
    void fermerPile() {
        attendre();
        pile.reset();
        attendre();
    }
    void attendre() {
        for (int i = 0; i < 6; ++i) {
            ventes::LatestLoad::waitForTests();
            if (pileDispatcher_) pileDispatcher_->drain();
            QCoreApplication::processEvents();
        }
    }
    QString message() const { return MessageBar::of(pile.get())->text(); }
    // Runs f on the next modal dialog once it is shown.
    static void quandModal(std::function<void(QWidget*)> f) {
        auto* t = new QTimer;
        t->setInterval(5);
        QObject::connect(t, &QTimer::timeout, [t, f] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                t->stop();
                t->deleteLater();
                f(w);
            }
        });
        t->start();
    }

    std::unique_ptr<PageStack> pile;

private:
    std::shared_ptr<ManualDispatcher> pileDispatcher_;
};

}  // namespace tavrin::testing
