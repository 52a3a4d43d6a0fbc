#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "core/repository/data_repository.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/journal_operation_service.h"
#include "core/widgets/message_bar.h"
#include "database_service_fixture.h"
#include "features/catalogue/screens/gestion_familles_categories_screen.h"
#include "features/catalogue/services/catalogue_lan_operations.h"
#include "features/users/services/user_service.h"
#include "server_journal_since.h"
#include "lan_served_database_fixture.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/json.h"

namespace tavrin::catalogue::famcat_testing {

// The families and categories page and dialogs over a real database file:
// the dialogs write through a data repository whose database branch is
// that file, deletions are journalled in a journal of the test's own, an
// administrator is signed in and the refresh counter is the test's.
class FamillesCategoriesTest : public tavrin::testing::DatabaseServiceTest {
protected:
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        core = std::make_unique<DataRepositoryCore>(DataRepositoryCore::Options{.database = service.get()});
        repository = std::make_unique<DataRepository>(*core, channels);
        users = std::make_unique<users::UserService>(users::UserService::Options{.database = service.get()});
        users->setCurrentUser(admin);
        serverJournal = std::make_unique<tavrin::testing::ServerJournalSince>();
    }
    void TearDown() override {
        windows.clear();
        settle();
        users.reset();
        repository.reset();
        core.reset();
        DatabaseServiceTest::TearDown();
    }

    static void settle() {
        ventes::LatestLoad::waitForTests();
        QCoreApplication::processEvents();
        ventes::LatestLoad::waitForTests();
    }
    CatalogueFormServices dialogServices() {
        return {.repository = repository.get(), .users = users.get(), .database = service.get()};
    }
    FamillesCategoriesServices screenServices() {
        return {.database = service.get(), .repository = repository.get(), .users = users.get(), .journal = &journal,
                .refreshCounter = &refresh};
    }
    GestionFamillesCategoriesScreen* screen(bool familles = true, bool categories = true, int width = 1280,
                                            int height = 800, FamillesCategoriesServices s = {}) {
        if (!s.database) s = screenServices();
        auto* w = new GestionFamillesCategoriesScreen(familles, categories, s);
        w->resize(width, height);
        w->show();
        windows.emplace_back(w);
        settle();
        return w;
    }
    void bumpRefresh() {
        refresh.set(refresh.value() + 1);
        settle();
    }

    Famille famille(const std::string& id, const std::string& nom, std::int64_t ordre = 0) {
        Famille f{.id = id, .code = "F" + id, .nom = nom, .ordre = ordre, .createdAt = DateTime::now(), .updatedAt = DateTime::now()};
        service->addFamille(f);
        return f;
    }
    Categorie categorie(const std::string& id, const std::string& nom, const std::string& familleId = "",
                        bool actif = true, bool visibleAuPos = true) {
        Categorie c{.id = id, .familleId = familleId, .code = "C" + id, .nom = nom, .actif = actif,
                    .visibleAuPos = visibleAuPos, .createdAt = DateTime::now(), .updatedAt = DateTime::now()};
        service->addCategorie(c);
        return c;
    }
    void article(const std::string& id, const std::string& categorieId) {
        service->addArticle(Article{.id = id, .categorieId = categorieId, .code = id, .nom = "Article " + id});
    }
    static Json journalEntriesIn(const std::filesystem::path& file) {
        std::ifstream in(file);
        if (!in) return Json::array();
        std::stringstream s;
        s << in.rdbuf();
        return Json::parse(s.str());
    }
    Json journalEntries() { return journalEntriesIn(journal.file()); }
    // The server machine's own journal, where the deletions a client machine
    // asks for are journalled: the entries of one record since the test began.
    std::vector<Json> serverJournalFor(const std::string& recordId) const { return serverJournal->entries(recordId); }

    // Runs answer on the next modal dialog of that name once it is the one
    // on top (modal dialogs run their own loop).
    static void whenDialog(const QString& name, std::function<void(QDialog*)> answer) {
        auto* timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, name, answer] {
            // The dialog on top: earlier ones of the same name may still show.
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (d && d->isVisible() && d->objectName() == name) {
                timer->stop();
                timer->deleteLater();
                answer(d);
            }
        });
        timer->start();
    }
    static void click(QWidget* root, const char* button) {
        auto* b = root->findChild<QPushButton*>(button);
        ASSERT_NE(b, nullptr) << button;
        b->click();
    }
    static QString bar(QWidget* w) { return MessageBar::of(w)->text(); }

    users::User admin{.id = "u-admin", .username = "awa", .firstName = "Awa", .lastName = "Diallo", .isAdmin = true};
    DataRepositoryChannels channels;
    std::unique_ptr<DataRepositoryCore> core;
    std::unique_ptr<DataRepository> repository;
    std::unique_ptr<users::UserService> users;
    std::unique_ptr<tavrin::testing::ServerJournalSince> serverJournal;
    JournalOperationService journal{dir.file("journal_operations.json")};
    PostedValueNotifier<int> refresh{0};
    std::vector<std::unique_ptr<QWidget>> windows;
};

// The same file served by the site's real LAN server on loopback, behind the
// lossy proxy, to the client machines a test asks for (Poste: a LAN client
// machine of its own folder); saves made of patches are served as the
// application registers them.
template <typename Poste>
class FamillesCategoriesServedTest : public FamillesCategoriesTest {
protected:
    void SetUp() override {
        FamillesCategoriesTest::SetUp();
        tavrin::testing::serveOnLoopback(*service, prefs, server, proxy);
        registerCatalogueLanOperations(LanOperationRegistry::instance());
    }
    // The windows, then the machines, then the server.
    void TearDown() override {
        windows.clear();
        settle();
        postes.clear();
        proxy.reset();
        server.reset();
        FamillesCategoriesTest::TearDown();
    }
    Poste& poste() {
        const auto folder = dir.path() / ("poste" + std::to_string(postes.size()));
        std::filesystem::create_directories(folder);
        postes.push_back(std::make_unique<Poste>(proxy->url(), server->localCredential(), folder));
        EXPECT_TRUE(postes.back()->connected);
        return *postes.back();
    }

    std::unique_ptr<EmbeddedCouchServer> server;
    std::unique_ptr<tavrin::testing::LanLossyProxy> proxy;
    std::vector<std::unique_ptr<Poste>> postes;
};

}  // namespace tavrin::catalogue::famcat_testing
