/*
 * Registers the counter as a module screen and builds each one from the process-wide services. The
 * registry calls the factory, which wires the services into a new PosScreen and then gives it its
 * closing page, since that callback needs the screen's own pointer. The closing page runs in a
 * nested event loop, so its caller gets control back only once the page is gone. Leaving takes the
 * opposite way: it is posted to the event loop, then looks for the page stack that holds the
 * counter.
 */
#include "features/ventes/screens/pos_screen_registration.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <memory>

#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_feed.h"
#include "core/screens/module_screen_registry.h"
#include "core/services/print_preferences_service.h"
#include "core/widgets/page_stack.h"
#include "features/catalogue/services/promotion_service.h"
#include "features/parametres/services/parametres_service.h"
#include "features/stocks/services/article_entrepot_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/stocks/services/entrepot_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/fermeture_caisse_screen.h"
#include "features/ventes/screens/pos_screen.h"
#include "features/ventes/services/caisse_service.h"
#include "features/ventes/services/commandes_service.h"
#include "features/ventes/services/pass_entree_pdf_service.h"
#include "features/ventes/services/ticket_pdf_service.h"
#include "features/ventes/services/ventes_service.h"
#include "features/ventes/widgets/ouverture_caisse_modal.h"

namespace tavrin::ventes::pos {

namespace {

// The closing page over the counter's window; returns once it is left.
void ouvrirFermeture(QWidget* parent) {
    // The page has no parent and deletes itself on close, so nothing here frees it. Being a window
    // of its own, it takes its size from the counter's window.
    auto* page = new FermetureCaisseScreen({}, nullptr);
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->setWindowTitle("Fermeture de caisse");
    page->setWindowModality(Qt::ApplicationModal);
    if (parent) page->resize(parent->window()->size());
    QEventLoop boucle;
    // The loop is the connection's context object: once this function returns and the loop is
    // destroyed, a late signal from the page can no longer reach it.
    QObject::connect(page, &FermetureCaisseScreen::left, &boucle, [&boucle, page](bool) {
        page->close();
        boucle.quit();
    });
    // Covers a page destroyed without emitting left, which would otherwise keep the nested loop
    // running.
    QObject::connect(page, &QObject::destroyed, &boucle, &QEventLoop::quit);
    page->show();
    boucle.exec();
}

// The quit callback is built before the screen exists, so it shares a pointer cell that is filled
// after construction. The cell holds a QPointer and reads null once the counter is destroyed.
PosScreen* nouveauComptoir(const OpenModuleAction& open) {
    // Static because the services keep its address: it has to outlive each counter built here.
    static const PrintPreferencesService impression;
    // The cart waits here while the cashier is on another screen.
    static PosPanierGarde garde;
    // The counter leaves itself; it exists only once the services are built.
    auto moi = std::make_shared<QPointer<QWidget>>();
    auto& db = IsarDatabaseService::instance();
    PosScreen::Services s{
        .state = {.db = db,
                  .ventes = VentesService::instance(),
                  .caisse = CaisseService::instance(),
                  .emplacementSession = EmplacementSessionService::instance(),
                  .parametres = parametres::ParametresService::instance(),
                  .promotions = catalogue::PromotionService::instance(),
                  .articleEntrepot = stocks::ArticleEntrepotService::instance(),
                  .entrepots = stocks::EntrepotService::instance(),
                  .emplacements = stocks::EmplacementService::instance(),
                  .preferences = db.machinePreferences(),
                  .currentUser = [] { return users::UserService::instance().signedInUser(); },
                  .worker = nullptr,
                  .main = nullptr,
                  .commandes = &CommandesService::instance(),
                  .tickets = &TicketPdfService::instance(),
                  .passes = &PassEntreePdfService::instance(),
                  .impression = &impression,
                  .printContext = nullptr,
                  .donneesChangees = [] { DataRepositoryFeed::instance().notifyRefresh(); },
                  .refreshCounter = &DataRepositoryFeed::instance().refreshCounter(),
                  .articleStream = &DataRepository::instance().channels().articles,
                  .lanOnline = &DataRepositoryFeed::instance().lanOnline(),
                  .posteRetire = [] { return DadudService::instance().removedFromServer(); },
                  .garde = &garde},
        .clients = {.clients = [] { return IsarDatabaseService::instance().getClientsModel(); },
                    .tiersPayants = [] { return IsarDatabaseService::instance().getTiersPayants(); },
                    .clientParId = [](const std::string& id) { return IsarDatabaseService::instance().getClientModelById(id); }},
        .fermerCaisse = nullptr,
        .warmUp = [] { TicketPdfService::instance().warmUp(); },
        .ouvertureCaisse = [](QWidget* parent) {
            OuvertureCaisseModal modal({}, parent);
            return modal.exec() == QDialog::Accepted;
        },
        .ouvrirPage = [open](QWidget* page, const QString& titre) {
            // The page's ownership comes with the call: it goes to the opener, or is deleted when
            // there is none.
            if (open) open(page, titre);
            else delete page;
        },
        .quitter = [moi] { quitterComptoir(*moi); },
        .commandes = CashScreenServices{}};
    auto* screen = new PosScreen(std::move(s));
    *moi = screen;
    return screen;
}

}  // namespace

void quitterComptoir(QWidget* comptoir) {
    // Deferred: the stack deletes the page it removes, and the counter is
    // still inside the action that asked to leave.
    QTimer::singleShot(0, [page = QPointer<QWidget>(comptoir)] {
        // The counter may have been destroyed between the request and this turn of the event loop.
        if (!page) return;
        for (QWidget* w = page->parentWidget(); w; w = w->parentWidget())
            if (auto* stack = qobject_cast<PageStack*>(w)) {
                // The counter can be the stack's top page or sit inside it. With another page on
                // top, pop would remove that one instead. The search ends at the first stack
                // found, so an outer stack is never popped.
                QWidget* top = stack->top();
                if (top == page || (top && top->isAncestorOf(page))) stack->pop();
                return;
            }
    });
}

void registerPosScreens(ModuleScreenRegistry& registry) {
    registry.add({.screenId = "PosScreen",
                  .factory = [](const OpenModuleAction& open) -> QWidget* {
                      PosScreen* screen = nouveauComptoir(open);
                      // The raw pointer is enough here: the callback is stored in the screen it
                      // points to.
                      screen->setFermerCaisse([screen] { ouvrirFermeture(screen); });
                      return screen;
                  },
                  .settingsModuleCode = "pos",
                  .handlesEscape = true});
}

}  // namespace tavrin::ventes::pos
