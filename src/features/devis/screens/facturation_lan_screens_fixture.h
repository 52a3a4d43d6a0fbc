#pragma once

// The invoicing and quote screens of client machines, driven offscreen over
// the real data repository and the site's real LAN server on loopback, all
// through one proxy that loses the answers it is told to.
#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/repository/posted_value_notifier.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/journal_operation_service.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_load.h"
#include "features/devis/screens/devis_screen_support.h"
#include "features/devis/services/devis_service.h"
#include "features/facturation/screens/facturation_screen_support.h"
#include "features/facturation/services/facturation_service_fixture.h"
#include "lan_lossy_proxy.h"
#include "lan_site_machines.h"

namespace tavrin::facturation::testing {

// A client machine with the invoicing and quote services of its screens,
// someone signed in.
struct FacturationPosteLan : tavrin::testing::LanClientMachineInTempDir<> {
    FacturationPosteLan(const std::string& url, const std::pair<std::string, std::string>& credential,
                        users::User signe)
        : LanClientMachineInTempDir(url, credential) {
        users.setCurrentUser(std::move(signe));
    }
    comptabilite::ComptabiliteService compta{db};
    users::UserService users{users::UserService::Options{.database = &db}};
    FacturationService fs{FacturationService::Options{.database = &db, .compta = &compta, .users = &users}};
    devis::DevisService devis{devis::DevisService::Options{.database = &db, .facturation = &fs}};
    JournalOperationService journal{dir.file("journal_operations.json")};
    PostedValueNotifier<int> refresh{0};

    FacturationScreenServices ecrans() {
        return {.database = &db, .facturation = &fs, .users = &users, .refreshCounter = &refresh};
    }
    devis::DevisScreenServices ecransDevis() {
        return {.database = &db, .devis = &devis, .facturation = &fs, .users = &users, .journal = &journal,
                .refreshCounter = &refresh};
    }
};

// The server machine's LAN server over the fixture's database, the proxy in
// front of it, and one window the screens open in.
class FacturationLanScreensTest : public FacturationServiceTest {
protected:
    void SetUp() override {
        FacturationServiceTest::SetUp();
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        ASSERT_TRUE(server->start(false));
        proxy = std::make_unique<tavrin::testing::LanLossyProxy>(server->port());
        window.resize(1280, 800);
    }
    void TearDown() override {
        window.close();
        settleLan();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        postes_.clear();
        proxy.reset();
        server.reset();
        FacturationServiceTest::TearDown();
    }
    // A client machine joined through the proxy; kept until the test ends.
    FacturationPosteLan& rejoindre(users::User signe) {
        postes_.push_back(
            std::make_unique<FacturationPosteLan>(proxy->url(), server->localCredential(), std::move(signe)));
        EXPECT_TRUE(postes_.back()->connected);
        return *postes_.back();
    }
    // Shows the screen in the window and waits for its first load.
    template <class Screen>
    Screen* montrer(Screen* s) {
        s->setParent(&window);
        s->resize(window.size());
        window.show();
        s->show();
        settleLan();
        return s;
    }
    static void settleLan() {
        for (int i = 0; i < 3; ++i) {
            ScreenLoad::waitForTests();
            QCoreApplication::processEvents();
        }
    }
    // Runs answer on the dialog named name once it shows (dialogs run their own loop).
    static void quandDialogue(const char* name, std::function<void(QDialog*)> answer) {
        auto* timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, name = std::string(name), answer = std::move(answer)] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == name.c_str()) {
                    timer->stop();
                    timer->deleteLater();
                    answer(d);
                    return;
                }
        });
        timer->start();
    }
    static QString messageLan(QWidget* w) { return MessageBar::of(w)->text(); }

    QWidget window;
    std::unique_ptr<EmbeddedCouchServer> server;
    std::unique_ptr<tavrin::testing::LanLossyProxy> proxy;

private:
    std::vector<std::unique_ptr<FacturationPosteLan>> postes_;
};

}  // namespace tavrin::facturation::testing
