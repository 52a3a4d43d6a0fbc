/*
 * Gives screen tests a real database, a held clock and services wired to each other, then helpers
 * to open a screen, answer its dialogs and read its messages. The services are built from the
 * database upwards and released in the opposite order, because each holds pointers to those before
 * it. Screens do their reading and writing in the background, so a test triggers an action, calls
 * settle(), and then checks the result.
 */
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <QTabBar>

#include <functional>
#include <memory>
#include <string>

#include "core/currency/app_constants.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/journal_operation_service.h"
#include "core/widgets/message_bar.h"
#include "database_service_fixture.h"
#include "features/catalogue/screens/promotions_screen.h"
#include "features/catalogue/services/promotion_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/clock.h"
#include "scoped_time_zone.h"

namespace tavrin::testing {

using namespace std::chrono_literals;

// The promotion and price-grid screens over a real database file, with the
// device clock held at a local time, a signed-in administrator, a deletion
// journal and a refresh counter of the test's own.
class PromotionScreensTest : public DatabaseServiceTest {
protected:
    void SetUp() override {
        // Installed before the base set-up, so whatever reads the clock while the database opens
        // already gets the held time.
        Clock::setInstance(clock);
        AppConstants::resetToDefaults();
        DatabaseServiceTest::SetUp();
        users = std::make_unique<users::UserService>(users::UserService::Options{.database = service.get()});
        users->setCurrentUser(admin);
        promotions = std::make_unique<catalogue::PromotionService>(*service, users.get());
        journal = std::make_unique<JournalOperationService>(dir.file("journal_operations.json"));
    }
    void TearDown() override {
        // Background work uses plain pointers to the services, so it has to finish before they are
        // released below.
        settle();
        journal.reset();
        promotions.reset();
        users.reset();
        DatabaseServiceTest::TearDown();
        Clock::setInstance(nullptr);
    }
    catalogue::PromotionScreenServices services() {
        return {.database = service.get(), .promotions = promotions.get(), .users = users.get(),
                .journal = journal.get(), .refreshCounter = &refresh};
    }
    // services() is passed after the caller's arguments, so S needs a constructor that takes it in
    // that place and can do without a parent. The first load is over when this returns.
    template <class S, class... A>
    std::unique_ptr<S> open(A&&... args) {
        auto s = std::make_unique<S>(std::forward<A>(args)..., services());
        s->resize(1280, 800);
        s->show();
        settle();
        return s;
    }
    // Waiting for the worker is not enough: its results reach the screen through the event loop,
    // which the second call runs.
    static void settle() {
        ventes::LatestLoad::waitForTests();
        QCoreApplication::processEvents();
    }
    void bumpRefresh() {
        refresh.set(refresh.value() + 1);
        // Delivers the posted counter change, which makes the screens start their reload; only
        // then is there something for settle() to wait for.
        QCoreApplication::processEvents();
        settle();
    }
    DateTime now() const { return DateTime::now(); }

    // Both stamps equal the start date, so a later change of updatedAt is easy to tell apart.
    catalogue::Promotion promo(const std::string& id, DateTime debut, DateTime fin, bool actif = true) {
        return catalogue::Promotion{.id = id, .nom = "Promo " + id, .dateDebut = debut, .dateFin = fin, .actif = actif,
                                    .valeurRemise = 10, .articleIds = {"art-1"}, .createdAt = debut,
                                    .updatedAt = debut, .createdBy = "u-admin", .createdByName = "Ada Admin"};
    }

    // Runs answer on the next modal dialog of that name once it shows.
    static void whenDialog(const QString& name, std::function<void(QDialog*)> answer) {
        // Call this before the action that opens the dialog: exec() blocks the test, but its own
        // event loop keeps this timer firing.
        auto* timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, name, answer] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* d = qobject_cast<QDialog*>(w);
                if (d && d->isVisible() && d->objectName() == name) {
                    // Stopped before answering, as the answer may run events itself and would
                    // otherwise be called twice. The timer is deleted later because this code runs
                    // inside its own signal.
                    timer->stop();
                    timer->deleteLater();
                    answer(d);
                    return;
                }
            }
        });
        timer->start();
    }
    static void clickIn(QWidget* d, const char* button) {
        auto* b = d->findChild<QAbstractButton*>(button);
        ASSERT_NE(b, nullptr) << button;
        b->click();
    }
    static QString bar(QWidget* w) { return MessageBar::of(w)->text(); }
    static QString q(const char* s) { return QString::fromUtf8(s); }
    std::size_t journalEntries() {
        QFile f(QString::fromStdString(journal->file().string()));
        if (!f.open(QIODevice::ReadOnly)) return 0;
        // Counts the quoted key in the raw text without parsing it; a file that cannot be opened
        // counts as 0.
        return static_cast<std::size_t>(QString::fromUtf8(f.readAll()).count("\"collection\""));
    }
    static void shot(QWidget* w, const char* name) {
        QDir().mkpath("/work/shots");
        QCoreApplication::processEvents();
        w->grab().save(QString("/work/shots/%1.png").arg(name));
    }

    // Declared before the clock, whose initial local time is worked out in this zone.
    ScopedTimeZone tz{"Africa/Brazzaville"};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(DateTime::local(2026, 3, 10, 14, 30));
    users::User admin{.id = "u-admin", .username = "ada", .firstName = "Ada", .lastName = "Admin", .isAdmin = true};
    PostedValueNotifier<int> refresh{0};
    std::unique_ptr<users::UserService> users;
    std::unique_ptr<catalogue::PromotionService> promotions;
    std::unique_ptr<JournalOperationService> journal;
};

}  // namespace tavrin::testing
