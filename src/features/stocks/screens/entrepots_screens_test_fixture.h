/*
 * Gives screen tests working services and a way to watch what the screens do. The service bundles
 * it hands out replace confirmations, dialogs and page pushes with callbacks that record into the
 * fixture's own fields, so a test drives a screen, calls settle() and then reads those fields or
 * the database. The bundles hold plain pointers to the fixture's members, so a screen built from
 * them must not use its services once TearDown() has reset them.
 */
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <memory>
#include <string>
#include <vector>

#include "core/repository/posted_value_notifier.h"
#include "core/widgets/message_bar.h"
#include "database_service_fixture.h"
#include "features/stocks/screens/entrepots_screen.h"
#include "features/stocks/screens/stock_emplacement_screen.h"
#include "features/stocks/services/entrepot_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/dispatcher.h"

namespace tavrin::stocks::entrepots_testing {

// The warehouse and location screens over a real database file, with their
// own services, a signed-in user, a refresh counter of the test's own and the
// counters posted to the Qt main loop as in the application.
class EntrepotsScreensTest : public tavrin::testing::DatabaseServiceTest {
protected:
    void SetUp() override {
        // The dispatcher is set before the base SetUp so that it is in place for any work started
        // there. The services follow the base SetUp because they are built on its database
        // service.
        Dispatcher::setMain(std::make_shared<QtMainDispatcher>());
        DatabaseServiceTest::SetUp();
        entrepots = std::make_unique<EntrepotService>(*service);
        emplacements = std::make_unique<EmplacementService>(*service);
        users = std::make_unique<users::UserService>(users::UserService::Options{.database = service.get()});
        users->setCurrentUser(moi);
    }
    void TearDown() override {
        // Pending loads are drained while the services still exist, and the services then go
        // before the database they were built on.
        settle();
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(w)) d->deleteLater();
        settle();
        users.reset();
        emplacements.reset();
        entrepots.reset();
        DatabaseServiceTest::TearDown();
        Dispatcher::setMain(nullptr);
    }
    // A result delivered in one round can start further loading, which the next round picks up.
    // Work chained through more than three rounds is not waited for.
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            ventes::LatestLoad::waitForTests();
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }
    // The callbacks read the fixture when they are called, so a test may flip answerYes after
    // building the screen. openForm shows the dialog without blocking the test, and pushPage takes
    // ownership of the page and deletes the one pushed before.
    EntrepotsScreenServices screenServices() {
        return {.entrepots = entrepots.get(),
                .emplacements = emplacements.get(),
                .comments = {.database = service.get(), .users = users.get()},
                .refreshCounter = &refresh,
                .confirmDelete = [this](const Entrepot&) { return answerYes; },
                .openForm = [this](AddEditEntrepotDialog* d) { form = d; d->show(); },
                .pushPage = [this](QWidget* p) { pushed.reset(p); }};
    }
    StockEmplacementServices treeServices() {
        return {.emplacements = emplacements.get(),
                .entrepots = entrepots.get(),
                .database = service.get(),
                .refreshCounter = &refresh,
                .openDialog = [this](QDialog* d) { dialogs.push_back(d); d->show(); }};
    }
    Entrepot entrepot(const std::string& id, const std::string& nom, const std::string& code,
                      TypeEmplacement type = TypeEmplacement::entrepot, bool actif = true) {
        Entrepot e{.id = id, .nom = nom, .code = code, .type = type, .actif = actif, .createdAt = DateTime::now()};
        // Goes straight to the database service and not through EntrepotService, so the row is
        // there without any screen or service action.
        service->addEntrepot(e);
        return e;
    }
    Emplacement lieu(const std::string& id, const std::string& entrepotId, const std::string& nom,
                     std::optional<std::string> parent = std::nullopt, bool actif = true) {
        Emplacement e{.id = id, .entrepotId = entrepotId, .code = id, .nom = nom,
                      .parentEmplacementId = std::move(parent), .actif = actif, .createdAt = DateTime::now()};
        service->addEmplacement(e);
        return e;
    }
    StockEmplacement ligne(const std::string& articleId, const std::string& emplacementId, double quantite,
                           std::optional<double> seuil = std::nullopt, std::optional<std::string> varianteId = {}) {
        // The id is built from the variant when one is given and from the article otherwise. Pass
        // the returned id to stored() to read the row back.
        StockEmplacement s{.id = varianteId ? StockEmplacement::buildVarianteId(*varianteId, emplacementId)
                                            : StockEmplacement::buildId(articleId, emplacementId),
                           .articleId = articleId,
                           .varianteId = varianteId,
                           .emplacementId = emplacementId,
                           .quantite = quantite,
                           .seuilAlerte = seuil,
                           .createdAt = DateTime::now()};
        service->addStockEmplacement(s);
        return s;
    }
    std::optional<StockEmplacement> stored(const std::string& id) {
        for (const auto& s : service->getAllStocksEmplacement())
            if (s.id == id) return s;
        return std::nullopt;
    }
    std::optional<Entrepot> storedEntrepot(const std::string& id) {
        for (const auto& e : service->getEntrepots())
            if (e.id == id) return e;
        return std::nullopt;
    }
    static QString messageText(QWidget* w) { return MessageBar::of(w)->text(); }
    // A missing widget gives a text with its name, so a failed comparison tells which one was
    // absent where a null pointer would have crashed the test.
    template <class W>
    static QString textOf(QWidget* root, const char* name) {
        auto* w = root->findChild<W*>(name);
        return w ? w->text() : QString("<absent %1>").arg(name);
    }
    // Searches from the newest dialog back. An entry whose dialog has been destroyed reads as null
    // and is skipped.
    QDialog* lastDialog(const char* name) {
        for (auto it = dialogs.rbegin(); it != dialogs.rend(); ++it)
            if (*it && (*it)->objectName() == name) return *it;
        return nullptr;
    }

    users::User moi{.id = "u_moi", .username = "moi", .firstName = "Jean", .lastName = "Dupont"};
    std::unique_ptr<EntrepotService> entrepots;
    std::unique_ptr<EmplacementService> emplacements;
    std::unique_ptr<users::UserService> users;
    PostedValueNotifier<int> refresh{0};
    bool answerYes = true;
    QPointer<AddEditEntrepotDialog> form;
    std::unique_ptr<QWidget> pushed;
    std::vector<QPointer<QDialog>> dialogs;
};

}  // namespace tavrin::stocks::entrepots_testing
