// Development tool, never shipped: starts the application as its own
// executable does, offscreen at 1280x800 over the data folder given, signs
// in with the first-start administrator and saves a picture of the sign-in,
// the home and the main module screens, for a look at their layout.
//
//   tavrin_screen_shots <output-folder> <data-folder>
//
// The data folder should be new (or empty): the run is a first start.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPixmap>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "app_main.h"
#include "core/database/isar_database_service_native.h"
#include "core/deployment_settings.h"
#include "core/screens/login_screen.h"
#include "core/services/mongo_sync_service.h"
#include "core/widgets/screen_load.h"
#include "features/catalogue/models/article.h"
#include "features/clients/models/client.h"
#include "features/home/widgets/erp_layout.h"
#include "features/ventes/screens/pos_screen.h"
#include "features/ventes/screens/pos_state.h"
#include "platform/date_time.h"
#include "host/app_delegate.h"
#include "host/main_window.h"
#include "platform/dispatcher.h"

namespace {

using tavrin::MainWindow;

// Runs the event loop by hand until the condition holds or the time is up. The condition is tested
// after events are handled, so it sees their effect. A modal loop opened by one of those events
// holds up this one, and the wait may then last longer than ms.
bool waitFor(const std::function<bool()>& cond, int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (cond()) return true;
        QThread::msleep(10);
    }
    // A last look, for a change made during the final sleep or a limit of zero.
    return cond();
}

// The condition is never true, so the full time passes with events handled. The closing 200 ms let
// what the finished loads have queued reach the widgets before a picture: settle(300) takes at
// least half a second.
void settle(int ms) {
    waitFor([] { return false; }, ms);
    tavrin::ScreenLoad::waitForTests();
    waitFor([] { return false; }, 200);
}

// The grab draws the window and its child widgets, not other top-level windows, which is why
// dialogs go through snapModalIn. A failed save is printed and the run goes on, with its exit code
// unchanged.
void shoot(MainWindow* window, const QString& folder, const QString& name) {
    const QString path = QDir(folder).filePath(name + ".png");
    const bool ok = window->grab().save(path);
    std::printf("%s %s\n", ok ? "saved" : "FAILED", qPrintable(path));
}

// A modal window a step opens runs a loop of its own: a timer saves it and
// closes it, so that the run goes on.
void snapModalIn(int ms, const QString& folder, const QString& name) {
    // Must be armed before the call that opens the window, since that call may not return until
    // the window closes. The names are captured by value because the timer fires after this
    // function has returned.
    QTimer::singleShot(ms, [folder, name] {
        QWidget* modal = QApplication::activeModalWidget();
        // With no modal window at that moment nothing is saved or printed, and one that opens
        // later is not closed by this timer. The delay must exceed the time the window takes to
        // appear.
        if (!modal) return;
        const QString path = QDir(folder).filePath(name + ".png");
        std::printf("%s %s\n", modal->grab().save(path) ? "saved" : "FAILED", qPrintable(path));
        modal->close();
    });
}

// Writes to the running application's own database, so it is called once the shell has loaded. The
// articles are returned for the till to put in its basket.
std::vector<tavrin::catalogue::Article> seed() {
    auto& db = tavrin::IsarDatabaseService::instance();
    const tavrin::DateTime now = tavrin::DateTime::now();
    std::vector<tavrin::catalogue::Article> articles;
    const struct {
        const char* nom;
        double achat;
        double vente;
    } rows[] = {{"Riz parfumé 5 kg", 3200, 4500},
                {"Huile d'arachide 1 L", 950, 1350},
                {"Savon de Marseille", 250, 400},
                {"Lait concentré sucré 397 g", 525, 750}};
    // One counter serves both lists and is not reset: the articles are A001 to A004, the clients
    // CL5 and CL6.
    int n = 0;
    for (const auto& r : rows) {
        ++n;
        tavrin::catalogue::Article a{.id = "art_shot_" + std::to_string(n),
                                     .categorieId = "",
                                     .code = "A00" + std::to_string(n),
                                     .nom = r.nom,
                                     .prixAchat = r.achat,
                                     .prixVente = r.vente,
                                     .createdAt = now,
                                     .updatedAt = now,
                                     .createdBy = "admin",
                                     .createdByName = "Admin Administrateur"};
        // No opening stock: stock enters through its own movements, booked.
        db.addArticle(a);
        articles.push_back(a);
    }
    for (const char* nom : {"Aminata Diallo", "Boutique Keur Serigne"}) {
        tavrin::clients::Client c;
        c.id = std::string("cli-shot-") + std::to_string(++n);
        c.code = "CL" + std::to_string(n);
        c.nom = nom;
        db.addClientModel(c);
    }
    return articles;
}

// Runs as one long step inside the event loop, each stage relying on the screen the one before
// left. Every way out calls exit, without which the loop in main would go on.
void run(MainWindow* window, const QString& folder) {
    auto* login = static_cast<tavrin::LoginScreen*>(nullptr);
    // The assignment inside the condition leaves the page in login even when it is found but not
    // yet visible. Only a page that was never found stops the run, after a picture of what was
    // there instead.
    waitFor([&] { return (login = window->findChild<tavrin::LoginScreen*>()) && login->isVisible(); }, 60000);
    settle(3000);  // the start page hands over with an animation
    shoot(window, folder, "01-connexion");
    if (!login) {
        std::printf("no sign-in page\n");
        QCoreApplication::exit(1);
        return;
    }
    // The fields are found by object name and used without a null check, so these names must stay
    // in step with those the login page sets.
    login->findChild<QLineEdit*>("usernameController")->setText("admin");
    login->findChild<QLineEdit*>("passwordController")
        ->setText(QString::fromStdString(tavrin::DeploymentSettings::adminInitialPassword()));
    login->login();
    tavrin::home::ErpShell* shell = nullptr;
    // As for the login page, a shell that is found but not loaded within the minute is still used;
    // only a missing one ends the run with code 1.
    waitFor([&] { return (shell = window->findChild<tavrin::home::ErpShell*>()) && shell->loaded(); }, 60000);
    if (!shell) {
        settle(500);
        shoot(window, folder, "02-apres-connexion");
        QCoreApplication::exit(1);
        return;
    }
    settle(1500);
    shoot(window, folder, "02-accueil");
    // Seeded after the home picture, which therefore shows the first start without the sample
    // articles and clients.
    const auto articles = seed();
    settle(1500);

    shell->switchToScreen("PosScreen", QStringLiteral("Point de vente"));
    settle(2000);
    shoot(window, folder, "03a-caisse");
    if (auto* pos = window->findChild<tavrin::ventes::pos::PosScreen*>()) {
        // The 2500 ms delay is shorter than the settle(3000) that follows, so the timer fires
        // before the next step even if ouvrirCaisse returns at once. The closing of the till below
        // keeps the same order and the same margin.
        snapModalIn(2500, folder, "03b-caisse-ouverture");
        pos->ouvrirCaisse();
        settle(3000);
        // Takes three of the four seeded articles; the second bound covers a shorter list.
        for (std::size_t i = 0; i < 3 && i < articles.size(); ++i) pos->state().ajouterArticle(articles[i]);
        settle(1500);
        shoot(window, folder, "03c-caisse-panier");
        snapModalIn(2500, folder, "03d-cloture-dialogue");
        pos->fermerCaisse();
        settle(3000);
        shoot(window, folder, "03e-cloture");
    }
    shell->goHome();
    settle(300);
    const struct {
        const char* id;
        const char* title;
        const char* file;
    } screens[] = {
        {"FacturationScreen", "Facturation", "04-factures"},
        {"StockScreen", "Stock", "05-stock"},
        {"ClientScreen", "Clients", "06-clients"},
        {"TresorerieScreen", "Trésorerie", "07-tresorerie"},
        {"ComptabiliteHomeScreen", "Comptabilité", "08-comptabilite"},
        {"AnalytiquesScreen", "Analytiques", "09-analytiques"},
        {"CatalogueScreen", "Catalogue", "10-catalogue"},
    };
    // Each screen is opened from home and left again. With the 200 ms that settle adds, one takes
    // at least 2.2 s, the seven about 15 s.
    for (const auto& s : screens) {
        shell->switchToScreen(s.id, QString::fromUtf8(s.title));
        settle(1500);
        shoot(window, folder, QString::fromUtf8(s.file));
        shell->goHome();
        settle(300);
    }
    QCoreApplication::exit(0);
}

}  // namespace

// Returns 2 for missing arguments, 1 when the login page or the shell was not found, otherwise 0.
int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "tavrin_screen_shots <output-folder> <data-folder>\n");
        return 2;
    }
    ::setenv("TAVRIN_DATA_DIR", argv[2], 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    // Qt chooses its platform here, so the environment is set first. The 0 passed with
    // QT_QPA_PLATFORM keeps a value the caller has already set.
    QApplication app(argc, argv);
    const tavrin::AppDelegate delegate;
    delegate.applyTo(app);
    tavrin::Dispatcher::setMain(std::make_shared<tavrin::QtMainDispatcher>());
    tavrin::startApplication();
    // On the heap because WA_DeleteOnClose makes the window delete itself when closed, which a
    // local variable would not survive.
    auto* window = new MainWindow();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->resize(1280, 800);
    window->show();
    // Deferred until exec is running: an exit called before the loop starts would have no effect.
    QTimer::singleShot(0, [window, folder] { run(window, folder); });
    const int code = app.exec();
    tavrin::MongoSyncService::instance().shutdown();
    return code;
}
