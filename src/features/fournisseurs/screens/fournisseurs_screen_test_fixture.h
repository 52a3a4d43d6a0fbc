/*
 * Builds a shown page stack on top of the LAN fixture's server machine and gives tests the means
 * to drive it. annuaire() pushes a page wired through services(), attendre() lets its background
 * loads finish and their results arrive, and dialogue() and message() read what the user would
 * see. Nothing is up to date after an asynchronous action until attendre() has run.
 */
#pragma once

// The supplier screens on a page stack over the server machine of the
// supplier LAN fixture (a real file and its LAN server on loopback), the
// change counters posted to the Qt loop as in the application.

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QTimer>

#include <memory>

#include "core/repository/posted_value_notifier.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "features/fournisseurs/screens/fournisseurs_screen.h"
#include "features/fournisseurs/services/fournisseurs_test_fixture.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/dispatcher.h"

namespace tavrin::testing::fournisseurs_lan {

class FournisseursEcransTest : public FournisseursLanTest {
protected:
    void SetUp() override {
        FournisseursLanTest::SetUp();
        Dispatcher::setMain(std::make_shared<QtMainDispatcher>());
        pile = std::make_unique<PageStack>(new QWidget);
        pile->resize(1280, 800);
        pile->show();
    }
    // The order matters: loads end while their pages exist, the pages go, what they posted is
    // drained, and only then do the dispatcher and the base fixture's services disappear.
    void TearDown() override {
        attendre();
        pile.reset();
        attendre();
        Dispatcher::setMain(nullptr);
        FournisseursLanTest::TearDown();
    }
    void attendre() {
        // A delivered result may start another load, hence several rounds of waiting and
        // delivering.
        for (int i = 0; i < 5; ++i) {
            ventes::LatestLoad::waitForTests();
            QCoreApplication::processEvents();
        }
    }
    fournisseurs::FournisseursScreenServices services(FournPoste& p) {
        return {.fournisseurs = p.fournisseurs.get(),
                .categories = p.categories.get(),
                .acteur = [&p] { return p.user; },
                .refreshCounter = &refresh};
    }
    fournisseurs::FournisseursScreen* annuaire(FournPoste* p = nullptr) {
        auto* s = new fournisseurs::FournisseursScreen(services(p ? *p : *serveur));
        pile->push(s);
        attendre();
        return s;
    }
    template <class T = QDialog>
    T* dialogue(const char* name) {
        // Hidden dialogs are passed over; a dialog of another type gives null.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible()) return dynamic_cast<T*>(w);
        return nullptr;
    }
    QString message() { return MessageBar::of(pile.get())->text(); }

    PostedValueNotifier<int> refresh{0};
    std::unique_ptr<PageStack> pile;
};

}  // namespace tavrin::testing::fournisseurs_lan
